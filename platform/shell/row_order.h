// An order of rows, as a tree control shows them: a balanced binary tree of the rows (a treap,
// shaped by a priority each row draws from its own number), in which each node also knows,
// for the rows under it, how many they are, the largest end of their labels and the least
// depth among them. So the place of a row, the row at a place, the end of an item's branch
// (the next row no deeper than the item) and cutting out or putting in a run of rows each cost
// the logarithm of the rows, whatever the shape of the items they show, and the order's count
// and width are known at once.
//
// The recursions below go down the balanced tree, a few dozen levels at most, never down the
// items' own levels.
#pragma once

#include <algorithm>
#include <cstdint>

namespace shell {
namespace rows {

struct RowNode {
    RowNode *left = nullptr, *right = nullptr, *up = nullptr;
    uint32_t priority = 0;
    int depth = 0; // the row's own
    int end = 0;   // where the row's label ends
    // over this node and those under it
    int count = 1, widest = 0, shallowest = 0;
};

inline int Count(const RowNode* n) { return n ? n->count : 0; }
inline int Widest(const RowNode* n) { return n ? n->widest : 0; }

// A priority from a row's number, spread so that rows numbered in turn shape a balanced tree.
inline uint32_t PriorityOf(uint64_t number) {
    uint64_t z = number + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (uint32_t)(z ^ (z >> 31));
}

// A row on its own, its sums its own values.
inline void Reset(RowNode* n, uint32_t priority, int depth, int end) {
    *n = RowNode{nullptr, nullptr, nullptr, priority, depth, end, 1, end, depth};
}

inline void Sum(RowNode* n) {
    n->count = 1 + Count(n->left) + Count(n->right);
    n->widest = std::max({n->end, Widest(n->left), Widest(n->right)});
    n->shallowest = n->depth;
    for (const RowNode* c : {n->left, n->right})
        if (c) n->shallowest = std::min(n->shallowest, c->shallowest);
}

inline void SetLeft(RowNode* n, RowNode* c) {
    n->left = c;
    if (c) c->up = n;
    Sum(n);
}

inline void SetRight(RowNode* n, RowNode* c) {
    n->right = c;
    if (c) c->up = n;
    Sum(n);
}

// The rows of `a`, then those of `b`, as one order.
inline RowNode* Join(RowNode* a, RowNode* b) {
    if (!a || !b) return a ? a : b;
    if (a->priority > b->priority) {
        SetRight(a, Join(a->right, b));
        a->up = nullptr;
        return a;
    }
    SetLeft(b, Join(a, b->left));
    b->up = nullptr;
    return b;
}

// The first `k` rows of an order into `first`, the rest into `rest`.
inline void Split(RowNode* top, int k, RowNode** first, RowNode** rest) {
    if (!top) {
        *first = *rest = nullptr;
        return;
    }
    RowNode* part;
    if (Count(top->left) < k) {
        Split(top->right, k - Count(top->left) - 1, &part, rest);
        SetRight(top, part);
        *first = top;
    } else {
        Split(top->left, k, first, &part);
        SetLeft(top, part);
        *rest = top;
    }
    top->up = nullptr;
}

// The order with the rows of `run` (one row, or an order of them) put in at place `k`.
inline RowNode* PutAt(RowNode* top, int k, RowNode* run) {
    RowNode *first, *rest;
    Split(top, k, &first, &rest);
    return Join(Join(first, run), rest);
}

// The order with rows `from` to `to` (left out) taken out, into `cut`.
inline RowNode* CutOut(RowNode* top, int from, int to, RowNode** cut) {
    RowNode *first, *rest, *after;
    Split(top, from, &first, &rest);
    Split(rest, to - from, cut, &after);
    return Join(first, after);
}

// The top of the order a row lies in.
inline RowNode* TopOf(RowNode* n) {
    while (n->up) n = n->up;
    return n;
}

// A row's place in its order.
inline int PlaceOf(const RowNode* n) {
    int place = Count(n->left);
    for (; n->up; n = n->up)
        if (n == n->up->right) place += Count(n->up->left) + 1;
    return place;
}

// The row at place `k` (within the order).
inline RowNode* RowAt(RowNode* n, int k) {
    while (n) {
        const int left = Count(n->left);
        if (k == left) return n;
        if (k < left) {
            n = n->left;
        } else {
            k -= left + 1;
            n = n->right;
        }
    }
    return nullptr;
}

// The row after `n` in its order; nullptr after the last.
inline RowNode* After(RowNode* n) {
    if (n->right) {
        for (n = n->right; n->left;) n = n->left;
        return n;
    }
    while (n->up && n == n->up->right) n = n->up;
    return n->up;
}

// The place of the first row from place `from` on that is no deeper than `depth`; -1 for
// none.
inline int FirstNoDeeper(const RowNode* n, int from, int depth) {
    if (!n || from >= n->count || n->shallowest > depth) return -1;
    const int left = Count(n->left);
    if (from < left) {
        const int found = FirstNoDeeper(n->left, from, depth);
        if (found >= 0) return found;
    }
    if (from <= left && n->depth <= depth) return left;
    const int found = FirstNoDeeper(n->right, std::max(0, from - left - 1), depth);
    return found < 0 ? -1 : left + 1 + found;
}

// Sums every node again, those below first (after the rows' own values changed).
inline void SumAll(RowNode* n) {
    if (!n) return;
    SumAll(n->left);
    SumAll(n->right);
    Sum(n);
}

} // namespace rows
} // namespace shell
