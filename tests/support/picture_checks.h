// What a test can say of a picture on a screen or in a bitmap without knowing how it was
// drawn: whether it is flat, how far its brightness ranges, and the marks (lines, letters)
// it holds. A picture is a grid of 0xRRGGBB values, top row first.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

struct Pixels {
    int w = 0, h = 0;
    std::vector<uint32_t> px;

    Pixels() = default;
    Pixels(int width, int height, uint32_t fill = 0) : w(width), h(height), px((size_t)width * height, fill) {}
    // A picture of the given size read through at(x, y).
    template <class At>
    static Pixels Read(int width, int height, At at) {
        Pixels p(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) p.px[(size_t)y * width + x] = at(x, y);
        return p;
    }
    uint32_t At(int x, int y) const { return px[(size_t)y * w + x]; }
    uint32_t& At(int x, int y) { return px[(size_t)y * w + x]; }
    Pixels Crop(int x0, int y0, int width, int height) const {
        return Read(width, height, [&](int x, int y) { return At(x0 + x, y0 + y); });
    }
    // `picture` copied over this one with its corner at (x0, y0), clipped.
    void Put(const Pixels& picture, int x0, int y0) {
        for (int y = 0; y < picture.h; ++y)
            for (int x = 0; x < picture.w; ++x)
                if (x0 + x >= 0 && y0 + y >= 0 && x0 + x < w && y0 + y < h) At(x0 + x, y0 + y) = picture.At(x, y);
    }
    bool operator==(const Pixels&) const = default;
};

// 0-255, weighted as the eye weighs the channels.
inline int Luminance(uint32_t rgb) {
    return (int)((299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF)) / 1000);
}

inline size_t DistinctColours(const Pixels& p) { return std::set<uint32_t>(p.px.begin(), p.px.end()).size(); }

// The darkest and the lightest pixel's luminance apart.
inline int LuminanceRange(const Pixels& p) {
    int lo = 255, hi = 0;
    for (uint32_t c : p.px) lo = std::min(lo, Luminance(c)), hi = std::max(hi, Luminance(c));
    return hi - lo;
}

// The groups of side-by-side pixels that pass `is`, each of at least `least` pixels: the
// letters of a word, the lines of a drawing.
inline int Marks(const Pixels& p, const std::function<bool(uint32_t)>& is, int least) {
    std::vector<bool> seen(p.px.size(), false);
    int marks = 0;
    for (int start = 0; start < (int)p.px.size(); ++start) {
        if (seen[start] || !is(p.px[start])) continue;
        int size = 0;
        std::vector<int> todo{start};
        seen[start] = true;
        while (!todo.empty()) {
            const int i = todo.back();
            todo.pop_back();
            ++size;
            const int x = i % p.w, y = i / p.w;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= p.w || n[1] >= p.h) continue;
                const int j = n[1] * p.w + n[0];
                if (!seen[j] && is(p.px[j])) seen[j] = true, todo.push_back(j);
            }
        }
        marks += size >= least;
    }
    return marks;
}
