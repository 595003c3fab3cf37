// COMCTL32's tree view on a window of the simulated machine, its items as the status page
// makes them: headings at the root with items under them, each heading opened once it has an
// item. A cost per item or per call that grows with the tree shows as a ratio above 1:
// - filling: one tree of 1,600 items in turns with eight trees of 200, the same number of
//   items (building the rows again at every message gave 15, and 1.1 s for the large tree);
// - single calls on a tree of 40,000 items in turns with the same calls on one of 5,000: an
//   insert and a select of the new item, a delete of an item, a heading closed and opened
//   again (counting or building the rows again at these calls gave about 7, near the ratio
//   of the sizes), and an insert and select at the end of a chain 40,000 deep against one
//   5,000 deep.
// The program ends with the table of ratios (bench/ratios.h).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "machine/machine.h"
#include "plat/user.h"
#include "ratios.h"
#include "win32/commctrl.h"
#include "win32/user.h"

namespace {

constexpr int kItems = 1600, kSmallTrees = 8;

class Rig {
public:
    Rig() : machine_(sim::MachineConfig{}) {
        PlatUserReset();
        PlatUserSetScreenSize(640, 480);
        InitCommonControls();
        WNDCLASSA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "TreeBenchParent";
        RegisterClassA(&cls);
        parent_ = CreateWindowExA(0, "TreeBenchParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
    }

    HWND NewTree() {
        return CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS |
                                                    TVS_LINESATROOT,
                               10, 10, 260, 160, parent_, 0, 0, nullptr);
    }

    // A tree of `count` items, every eighth a heading; its middle heading.
    HWND Make(int count, HTREEITEM* middle) {
        HWND tree = NewTree();
        HTREEITEM heading = 0;
        for (int i = 0; i < count; ++i) {
            HTREEITEM item = Insert(tree, i % 8 ? heading : TVI_ROOT, (i % 8 ? "Item " : "Heading ") + std::to_string(i));
            if (i % 8 == 0) heading = item;
            if (i % 8 == 1) SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)heading);
            if (middle && i / 8 == count / 16) *middle = heading;
        }
        return tree;
    }

    // A chain of `count` items, each the only child of the one before, with an item under the
    // last, all open; the last of the chain.
    HWND MakeChain(int count, HTREEITEM* last) {
        HWND tree = NewTree();
        std::vector<HTREEITEM> chain;
        for (int i = 0; i <= count; ++i)
            chain.push_back(Insert(tree, i ? chain.back() : TVI_ROOT, "Level " + std::to_string(i)));
        for (int i = count - 1; i >= 0; --i) SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)chain[(size_t)i]);
        *last = chain[(size_t)count - 1];
        return tree;
    }

    // A tree of `count` items made and destroyed.
    void Fill(int count) { DestroyWindow(Make(count, nullptr)); }

    static HTREEITEM Insert(HWND tree, HTREEITEM parent, const std::string& text) {
        TVINSERTSTRUCTA in{};
        in.hParent = parent;
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT;
        in.item.pszText = const_cast<char*>(text.c_str());
        return (HTREEITEM)SendMessageA(tree, TVM_INSERTITEMA, 0, (LPARAM)&in);
    }

private:
    sim::Machine machine_;
    HWND parent_ = 0;
};

void BM_TreeFill(benchmark::State& state) {
    Rig rig;
    bench::Pair(
        state, 1, [&] { rig.Fill(kItems); },
        [&] {
            for (int i = 0; i < kSmallTrees; ++i) rig.Fill(kItems / kSmallTrees);
        });
}
BENCHMARK(BM_TreeFill)->Unit(benchmark::kMillisecond);

// A large and a small tree side by side, each with its middle heading (or the last item of its
// chain) and the items the calls put in under it.
constexpr int kLarge = 40000, kSmall = 5000, kCalls = 50;

struct Side {
    Side(Rig& rig, int count, bool chain) { tree = chain ? rig.MakeChain(count, &heading) : rig.Make(count, &heading); }
    ~Side() { DestroyWindow(tree); }
    void Add() { added.push_back(Rig::Insert(tree, heading, "Added item")); }
    void Select() { SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)added.back()); }
    void DeleteOne() {
        SendMessageA(tree, TVM_DELETEITEM, 0, (LPARAM)added.back());
        added.pop_back();
    }
    void CloseAndOpen() {
        SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)heading);
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)heading);
    }
    HWND tree = 0;
    HTREEITEM heading = 0;
    std::vector<HTREEITEM> added;
};

struct Sides {
    explicit Sides(bool chain = false) : large(rig, kLarge, chain), small(rig, kSmall, chain) {}
    Rig rig;
    Side large, small;
};

void InsertSelect(benchmark::State& state, bool chain) {
    Sides s(chain);
    const auto insertSelect = [](Side& side) {
        side.Add();
        side.Select();
    };
    bench::Pair(
        state, kCalls, [&] { insertSelect(s.large); }, [&] { insertSelect(s.small); },
        [&] {
            while (!s.large.added.empty()) s.large.DeleteOne();
            while (!s.small.added.empty()) s.small.DeleteOne();
        });
}

void BM_TreeInsertSelect(benchmark::State& state) { InsertSelect(state, false); }
BENCHMARK(BM_TreeInsertSelect)->Unit(benchmark::kMillisecond);

// The same at the end of a chain 40,000 deep and one 5,000 deep.
void BM_ChainInsertSelect(benchmark::State& state) { InsertSelect(state, true); }
BENCHMARK(BM_ChainInsertSelect)->Unit(benchmark::kMillisecond);

void BM_TreeDelete(benchmark::State& state) {
    Sides s;
    const auto refill = [&] {
        for (int i = 0; i < kCalls; ++i) {
            s.large.Add();
            s.small.Add();
        }
    };
    refill();
    bench::Pair(state, kCalls, [&] { s.large.DeleteOne(); }, [&] { s.small.DeleteOne(); }, refill);
}
BENCHMARK(BM_TreeDelete)->Unit(benchmark::kMillisecond);

void BM_TreeCollapseExpand(benchmark::State& state) {
    Sides s;
    bench::Pair(state, kCalls, [&] { s.large.CloseAndOpen(); }, [&] { s.small.CloseAndOpen(); });
}
BENCHMARK(BM_TreeCollapseExpand)->Unit(benchmark::kMillisecond);

const std::vector<bench::Ratio> kRatios = {
    {"tree view: 1,600 items / 8 trees of 200 (aim <= 1.3)", {"BM_TreeFill", "a/b"}},
    {"tree view: insert + select, 40,000 items / 5,000 (aim <= 1.3)", {"BM_TreeInsertSelect", "a/b"}},
    {"tree view: delete, 40,000 items / 5,000 (aim <= 1.3)", {"BM_TreeDelete", "a/b"}},
    {"tree view: collapse + expand, 40,000 items / 5,000 (aim <= 1.3)", {"BM_TreeCollapseExpand", "a/b"}},
    {"tree view: insert + select, chain 40,000 deep / 5,000 (aim <= 1.3)", {"BM_ChainInsertSelect", "a/b"}},
};

} // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, kRatios); }
