// Pixel rectangles moved row by row between an image and the back buffer's memory, for the
// common case: RGBA, BGRA or RGB bytes, zoom 1, no texturing or fog, a fragment store with
// no test, blend, logic operation or colour mask before it, a 16- or 32-bit buffer. The
// picker installs these procedures when the state allows; each call still falls back to
// the general procedure for another format, or for a rectangle whose cells or buffer
// positions the rows cannot take whole.
//
// The transfer stage, the conversions and the packing treat each component alone, so what
// the general path makes of an element depends on the element's value, its place in the
// group and (dithered) the pixel's place in the 4 × 4 pattern alone. The tables below are
// filled by running the general path's own pieces over every byte value, once for a state
// and format, and the rows then go through them (large rectangles through tables of two
// values at once, or rules that the tables follow, made from them): the result is the
// general path's, bit for bit.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "icd/gl_enums.h"
#include "soft/color_rgb_impl.h"
#include "soft/image.h"
#include "soft/lanes.h"
#include "soft/pixel.h"

using namespace rgb;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "groups are read as little-endian words");

namespace {

// The first `sizeof(Word)` elements of a group in one load, the first element in the low byte.
template <typename Word>
Word GroupWord(const uint8_t* in) {
    Word w;
    memcpy(&w, in, sizeof w);
    return w;
}

// Elements of a group for the formats taken here, 0 for any other.
int32_t DirectGroupSize(uint32_t format, uint32_t type) {
    if (type != GL_UNSIGNED_BYTE) return 0;
    switch (format) {
    case GL_RGBA:
    case GL_BGRA_EXT: return 4;
    case GL_RGB: return 3;
    default: return 0;
    }
}

// The pixel field of the channel an element slot holds.
uint32_t FieldOf(const DDContext* dd, const IcdColorBuffer* cb, pixelcodec::Slot slot) {
    switch (slot) {
    case pixelcodec::Slot::kRed: return (uint32_t)cb->redMax << dd->pixelShift[0];
    case pixelcodec::Slot::kGreen: return (uint32_t)cb->greenMax << dd->pixelShift[1];
    case pixelcodec::Slot::kBlue: return (uint32_t)cb->blueMax << dd->pixelShift[2];
    case pixelcodec::Slot::kAlpha: return dd->hasAlpha ? (uint32_t)cb->alphaMax << dd->pixelShift[3] : 0u;
    default: return 0u;
    }
}

// The cells of zoom 1 at a raster coordinate: the first pixel of each column (row) one
// after the other, as the general path finds them; false when rounding of a far raster
// position makes any cell other than one pixel.
bool UnitCells(float raster, int32_t count, int32_t* first) {
    int32_t edge = __glDDPixelCell(raster);
    *first = edge;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t next = __glDDPixelCell((float)(i + 1) + raster);
        if (next != edge + 1) return false;
        edge = next;
    }
    return true;
}

// The row procedures that take most of a large rectangle's time each sit in a function of its
// own that starts a 64-byte line: where a loop falls against the lines the processor fetches
// otherwise moves with every change around it, and with it as much as a quarter of the time.
#define ROW_PROCEDURE [[gnu::noinline, gnu::aligned(64)]]

// ---- tables kept by the thread -------------------------------------------------------------------
// A table of every value of two bytes (or more), made from the small per-byte tables and kept
// while they stay the same: large rectangles then take fewer lookups a pixel. Making one
// costs about what a rectangle of kWorthKeptTable pixels saves.
constexpr int64_t kWorthKeptTable = 1 << 16;

template <typename Word>
class KeptTable {
public:
    // The table made by `make` from the `keyBytes` bytes at `key`, of `size` words.
    template <typename Make>
    const Word* For(const void* key, size_t keyBytes, size_t size, Make make) {
        if (words_.size() != size || key_.size() != keyBytes || memcmp(key_.data(), key, keyBytes) != 0) {
            key_.assign(static_cast<const uint8_t*>(key), static_cast<const uint8_t*>(key) + keyBytes);
            words_.resize(size);
            make(words_.data());
        }
        return words_.data();
    }

private:
    std::vector<uint8_t> key_;
    std::vector<Word> words_;
};

// ---- drawing --------------------------------------------------------------------------------------
// Pixel words by dither position, element slot and element value; each word holds the
// slot's field, the first slot's also the fields the format leaves constant.
struct DrawTables {
    int32_t positions; // 1, or 16 when dithered: (y & 3) × 4 + (x & 3)
    std::vector<uint32_t> words;
    const uint32_t* Of(int32_t position, int32_t slot) const { return &words[Index(position, slot)]; }
    uint32_t* At(int32_t position, int32_t slot) { return &words[Index(position, slot)]; }
    static size_t Index(int32_t position, int32_t slot) { return ((size_t)position * 4 + (size_t)slot) * 256; }
};

// Whether every position's tables are the first's (dithering leaves whole values alone):
// then one set serves every pixel.
void MergePositions(DrawTables* t) {
    for (int32_t p = 1; p < t->positions; ++p)
        if (!std::equal(t->Of(p, 0), t->Of(p, 0) + 4 * 256, t->Of(0, 0))) return;
    t->positions = 1;
}

// What the general path stores for a group of equal elements `value` at dither position p.
template <bool Dithered>
uint32_t GeneralWord(DDContext* dd, IcdColorBuffer* cb, const pixelcodec::PixelCodec& codec, uint8_t value,
                     int32_t position) {
    const uint8_t group[4] = {value, value, value, value};
    IcdPixel pixel{};
    codec.Extract(group, 0, 0, &pixel);
    __glDDModifyPixel(dd, &pixel);
    IcdFragment frag;
    __glDDPixelFragmentColor(dd, &pixel, frag.color);
    return PackColor<Dithered>(Packer(dd, cb), LoadChannels(frag.color), position & 3, position >> 2);
}

template <bool Dithered>
void FillDrawTables(DDContext* dd, IcdColorBuffer* cb, uint32_t format, DrawTables* t) {
    const pixelcodec::PixelCodec codec(GL_UNSIGNED_BYTE, format, 1);
    uint32_t fields[4], all = 0;
    for (int32_t s = 0; s < 4; ++s) all |= fields[s] = s < codec.n ? FieldOf(dd, cb, codec.layout->slots[s]) : 0u;
    t->positions = Dithered ? 16 : 1;
    t->words.assign((size_t)t->positions * 4 * 256, 0u);
    for (int32_t p = 0; p < t->positions; ++p)
        for (int32_t v = 0; v < 256; ++v) {
            const uint32_t word = GeneralWord<Dithered>(dd, cb, codec, (uint8_t)v, p);
            for (int32_t s = 0; s < 4; ++s)
                t->At(p, s)[v] = (word & fields[s]) | (s == 0 ? word & ~all : 0u);
        }
    MergePositions(t);
}

// The table of each slot for the four x positions of a row (all one set undithered).
struct RowTables {
    const uint32_t* slot[4][4]; // [x & 3][slot]
    RowTables(const DrawTables& t, int32_t y) {
        for (int32_t x = 0; x < 4; ++x)
            for (int32_t s = 0; s < 4; ++s) slot[x][s] = t.Of(t.positions == 16 ? (y & 3) * 4 + x : 0, s);
    }
};

// One row of `n` groups into pixel words of `Px`; x0 the window x of the first. Undithered
// every x takes the tables of position 0.
// The loops of table lookups stay scalar: vectorised, each lookup becomes an emulated
// gather, slower than the loads it replaces.
// (Clang has no options by function; its build is only compiled.)
#if defined(__clang__)
#define SCALAR_LOOKUPS
#else
#define SCALAR_LOOKUPS [[gnu::optimize("no-tree-vectorize")]]
#endif

template <typename Px, int32_t N, bool Dithered, bool Fourth>
SCALAR_LOOKUPS void DrawRow(const RowTables& t, const uint8_t* in, Px* out, int32_t n, int32_t x0) {
    const uint32_t *t0 = t.slot[0][0], *t1 = t.slot[0][1], *t2 = t.slot[0][2], *t3 = t.slot[0][3];
    for (int32_t i = 0; i < n; ++i, in += N) {
        if (Dithered) {
            const uint32_t* const* slot = t.slot[(x0 + i) & 3];
            t0 = slot[0];
            t1 = slot[1];
            t2 = slot[2];
            t3 = slot[3];
        }
        uint32_t w;
        if (N == 4) {
            const uint32_t g = GroupWord<uint32_t>(in);
            w = t0[g & 0xFF] | t1[g >> 8 & 0xFF] | t2[g >> 16 & 0xFF];
            if (Fourth) w |= t3[g >> 24];
        } else {
            w = t0[in[0]] | t1[in[1]] | t2[in[2]];
        }
        out[i] = (Px)w;
    }
}

// Whether a slot's tables put nothing into the pixel (alpha into a buffer without it).
bool SlotIsEmpty(const DrawTables& t, int32_t slot) {
    for (int32_t p = 0; p < t.positions; ++p)
        for (int32_t v = 0; v < 256; ++v)
            if (t.Of(p, slot)[v]) return false;
    return true;
}

template <typename Px, int32_t N>
void DrawRow(const DrawTables& tables, bool fourth, const RowTables& t, const uint8_t* in, Px* out, int32_t n,
             int32_t x0) {
    const bool dithered = tables.positions == 16;
    if (dithered && fourth)
        DrawRow<Px, N, true, true>(t, in, out, n, x0);
    else if (dithered)
        DrawRow<Px, N, true, false>(t, in, out, n, x0);
    else if (fourth)
        DrawRow<Px, N, false, true>(t, in, out, n, x0);
    else
        DrawRow<Px, N, false, false>(t, in, out, n, x0);
}

// Where the tables place each element's byte unchanged (32-bit words undithered): the
// shift of each slot and the constant bits; false when they do anything else.
struct Placement {
    uint32_t shift[4], fixed;
};
bool PlacesBytes(const DrawTables& t, int32_t n, Placement* p) {
    if (t.positions != 1) return false;
    p->fixed = 0;
    for (int32_t s = 0; s < n; ++s) {
        const uint32_t* table = t.Of(0, s);
        const uint32_t c = table[0], one = table[1] ^ c;
        if (one == 0 || (one & (one - 1)) != 0) return false;
        p->shift[s] = (uint32_t)__builtin_ctz(one);
        for (uint32_t v = 0; v < 256; ++v)
            if (table[v] != (c | v << p->shift[s])) return false;
        p->fixed |= c;
    }
    return true;
}

template <int32_t N>
ROW_PROCEDURE void DrawRowPlaced(const Placement& p, const uint8_t* in, uint32_t* out, int32_t n) {
    const uint32_t s0 = p.shift[0], s1 = p.shift[1], s2 = p.shift[2], s3 = N == 4 ? p.shift[3] : 0, fixed = p.fixed;
    for (int32_t i = 0; i < n; ++i, in += N) {
        uint32_t w;
        if (N == 4) {
            const uint32_t g = GroupWord<uint32_t>(in); // the loop maps words to words
            w = fixed | (g & 0xFF) << s0 | (g >> 8 & 0xFF) << s1 | (g >> 16 & 0xFF) << s2 | (g >> 24) << s3;
        } else {
            w = fixed | (uint32_t)in[0] << s0 | (uint32_t)in[1] << s1 | (uint32_t)in[2] << s2;
        }
        out[i] = w;
    }
}

// Large undithered draws into a 16-bit buffer look the first two elements of a group up at
// once: one word for every pair of their values (128 KB), made from their two tables.
const uint16_t* Pairs16(const DrawTables& t) {
    uint32_t key[2 * 256];
    memcpy(key, t.Of(0, 0), 256 * 4);
    memcpy(key + 256, t.Of(0, 1), 256 * 4);
    thread_local KeptTable<uint16_t> kept;
    return kept.For(key, sizeof key, 1u << 16, [&key](uint16_t* pairs) {
        for (uint32_t second = 0; second < 256; ++second)
            for (uint32_t first = 0; first < 256; ++first)
                pairs[second << 8 | first] = (uint16_t)(key[first] | key[256 + second]);
    });
}

template <int32_t N>
SCALAR_LOOKUPS void DrawRowPairs(const uint16_t* pairs, const uint32_t* third, const uint8_t* in, uint16_t* out,
                                 int32_t n) {
    for (int32_t i = 0; i < n; ++i, in += N) {
        out[i] = (uint16_t)(pairs[GroupWord<uint16_t>(in)] | third[in[2]]);
    }
}

// ---- reading ---------------------------------------------------------------------------------------
// Bytes by element slot and channel value; the shift and mask that take the slot's
// channel out of a pixel word (mask 0: a channel the buffer lacks, read as a constant).
struct ReadTables {
    uint8_t bytes[4][256];
    uint32_t words[4][256]; // four slots: each byte in its place in the group's word
    uint32_t shift[4], mask[4];
};

void FillReadTables(DDContext* dd, IcdColorBuffer* cb, uint32_t format, ReadTables* t) {
    const pixelcodec::PixelCodec codec(GL_UNSIGNED_BYTE, format, 1);
    for (int32_t s = 0; s < codec.n; ++s) {
        const int32_t channel = (int32_t)codec.layout->slots[s] - (int32_t)pixelcodec::Slot::kRed;
        t->shift[s] = dd->pixelShift[channel];
        t->mask[s] = FieldOf(dd, cb, codec.layout->slots[s]) >> t->shift[s];
    }
    for (int32_t v = 0; v < 256; ++v) {
        const float value = (float)v;
        // A buffer without alpha bits reads alpha at its scale, as the fetch does.
        const float color[4] = {value, value, value, dd->hasAlpha ? value : cb->alphaScale};
        IcdPixel pixel{};
        __glDDColorPixel(dd, color, &pixel);
        __glDDModifyReadPixel(dd, &pixel, format);
        uint8_t group[4] = {};
        codec.Insert(group, 0, 0, &pixel);
        for (int32_t s = 0; s < codec.n; ++s) {
            t->bytes[s][v] = group[s];
            t->words[s][v] = (uint32_t)group[s] << (8 * s);
        }
    }
}

template <typename Px, int32_t N>
SCALAR_LOOKUPS void ReadRow(const ReadTables& t, const Px* in, uint8_t* out, int32_t n) {
    // Local copies: the byte stores below could otherwise be the tables' words.
    uint32_t shift[N], mask[N];
    const uint8_t* bytes[N];
    for (int32_t s = 0; s < N; ++s) {
        shift[s] = t.shift[s];
        mask[s] = t.mask[s];
        bytes[s] = t.bytes[s];
    }
    for (int32_t i = 0; i < n; ++i, out += N) {
        const uint32_t w = in[i];
        for (int32_t s = 0; s < N; ++s) out[s] = bytes[s][(w >> shift[s]) & mask[s]];
    }
}

// Four bytes a pixel as one word: each slot's byte from a table of words holding it in
// its place.
template <typename Px>
SCALAR_LOOKUPS void ReadRow4(const ReadTables& t, const Px* in, uint8_t* out, int32_t n) {
    uint32_t shift[4], mask[4];
    const uint32_t* words[4];
    for (int32_t s = 0; s < 4; ++s) {
        shift[s] = t.shift[s];
        mask[s] = t.mask[s];
        words[s] = t.words[s];
    }
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t w = in[i];
        const uint32_t v = words[0][(w >> shift[0]) & mask[0]] | words[1][(w >> shift[1]) & mask[1]] |
                           words[2][(w >> shift[2]) & mask[2]] | words[3][(w >> shift[3]) & mask[3]];
        memcpy(out + 4 * (size_t)i, &v, 4);
    }
}

// ReadRow4 for the 5-6-5 layout without alpha bits: the shifts and masks are constants.
SCALAR_LOOKUPS void ReadRow565(const ReadTables& t, const uint16_t* in, uint8_t* out, int32_t n) {
    const uint32_t *red = t.words[0], *green = t.words[1], *blue = t.words[2], fixed = t.words[3][0];
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t w = in[i];
        const uint32_t v = red[w >> 11] | green[(w >> 5) & 63] | blue[w & 31] | fixed;
        memcpy(out + 4 * (size_t)i, &v, 4);
    }
}
#undef SCALAR_LOOKUPS

// Large 5-6-5 reads go through one word for every pixel value (256 KB), made from the three
// channel tables: a row then costs one lookup a pixel instead of three.
const uint32_t* Words565(const ReadTables& t) {
    uint32_t key[32 + 64 + 32 + 1];
    memcpy(key, t.words[0], 32 * 4);
    memcpy(key + 32, t.words[1], 64 * 4);
    memcpy(key + 96, t.words[2], 32 * 4);
    key[128] = t.words[3][0];
    thread_local KeptTable<uint32_t> kept;
    return kept.For(key, sizeof key, 1u << 16, [&key](uint32_t* words) {
        for (uint32_t redGreen = 0; redGreen < 2048; ++redGreen) {
            const uint32_t high = key[redGreen >> 6] | key[32 + (redGreen & 63)] | key[128];
            uint32_t* out = &words[redGreen << 5];
            for (uint32_t blue = 0; blue < 32; ++blue) out[blue] = high | key[96 + blue];
        }
    });
}

void ReadRowWords565(const uint32_t* words, const uint16_t* in, uint8_t* out, int32_t n) {
    for (int32_t i = 0; i < n; ++i) memcpy(out + 4 * (size_t)i, &words[in[i]], 4);
}

// Whether the tables read RGBA bytes (slot s, channel s) from 5-6-5 pixels without alpha.
bool Is565(const ReadTables& t, int32_t n) {
    const uint32_t shift[3] = {11, 5, 0}, mask[4] = {31, 63, 31, 0};
    if (n != 4 || t.mask[3] != mask[3]) return false;
    for (int32_t s = 0; s < 3; ++s)
        if (t.shift[s] != shift[s] || t.mask[s] != mask[s]) return false;
    return true;
}

// Four bytes a pixel whose tables give each channel's byte unchanged (or a constant):
// the row moves bytes within words.
void ReadRowMoved(const ReadTables& t, const uint32_t* in, uint8_t* out, int32_t n) {
    uint32_t shift[4], mask[4], fixed = 0;
    for (int32_t s = 0; s < 4; ++s) {
        shift[s] = t.shift[s];
        mask[s] = t.mask[s];
        if (!mask[s]) fixed |= (uint32_t)t.bytes[s][0] << (8 * s);
    }
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t w = in[i];
        const uint32_t v = ((w >> shift[0]) & mask[0]) | ((w >> shift[1]) & mask[1]) << 8 |
                           ((w >> shift[2]) & mask[2]) << 16 | ((w >> shift[3]) & mask[3]) << 24 | fixed;
        memcpy(out + 4 * (size_t)i, &v, 4);
    }
}

// A move of bytes within words as at most three terms: the bytes that go down by one
// distance, those that go up by one distance and those that stay (the common layouts:
// red and blue swapped, or nothing moved). False for any other move.
struct ByteMove {
    uint32_t down, downMask, up, upMask, stayMask, fixed;
};
bool AsByteMove(const ReadTables& t, ByteMove* m) {
    *m = ByteMove{};
    for (int32_t s = 0; s < 4; ++s) {
        if (!t.mask[s]) {
            m->fixed |= (uint32_t)t.bytes[s][0] << (8 * s);
            continue;
        }
        const int32_t d = (int32_t)t.shift[s] - 8 * s;
        const uint32_t byte = 0xFFu << (8 * s);
        uint32_t& distance = d > 0 ? m->down : m->up;
        uint32_t& mask = d > 0 ? m->downMask : d < 0 ? m->upMask : m->stayMask;
        if (d != 0 && mask && distance != (uint32_t)std::abs(d)) return false;
        if (d != 0) distance = (uint32_t)std::abs(d);
        mask |= byte;
    }
    return true;
}

ROW_PROCEDURE void ReadRowByteMove(const ByteMove& m, const uint32_t* in, uint8_t* out, int32_t n) {
    const uint32_t down = m.down, downMask = m.downMask, up = m.up, upMask = m.upMask, stay = m.stayMask,
                   fixed = m.fixed;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t w = in[i];
        const uint32_t v = (w >> down & downMask) | (w << up & upMask) | (w & stay) | fixed;
        memcpy(out + 4 * (size_t)i, &v, 4);
    }
}

// Whether each of four slots reads its byte unchanged from an 8-bit channel or is constant.
bool BytesMove(const ReadTables& t, int32_t n) {
    if (n != 4) return false;
    for (int32_t s = 0; s < 4; ++s) {
        if (t.mask[s] == 0) continue;
        if (t.mask[s] != 0xFF) return false;
        for (int32_t v = 0; v < 256; ++v)
            if (t.bytes[s][v] != v) return false;
    }
    return true;
}

// ---- rows in lanes ----------------------------------------------------------------------------------
// Where each slot's table follows one linear rule in 16-bit arithmetic, v → (v × M + A) >> S
// with v × M + A below 2^16 for every value (the rule holding for every value the table has,
// checked when it is found), the rows of a 16-bit buffer take the rules a group of pixels at a
// time, in 16-bit lanes: eight to a vector with SSE2, sixteen with AVX2, as the textured spans'
// members (soft/lanes.h). Every pixel and byte is the table's, so the general path's.

struct LinearRule {
    uint32_t multiplier, addend, shift;
    uint32_t Of(uint32_t v) const { return (v * multiplier + addend) >> shift; }
};

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// What the values allow at one shift: a rule; rules whose terms pass 16 bits only (a narrower
// shift may hold them); or none, and then none at a narrower shift either (a narrower shift's
// rule, its multiplier and addend doubled, is a wider one's).
enum class Fit { kRule, kTooWide, kNone };

// The rule of shift `shift` giving y[x] for every x below n: the least multiplier every pair of
// values allows, and the least addend every value allows with it.
Fit SolveRule(const uint32_t* y, int32_t n, uint32_t shift, LinearRule* rule) {
    // The last value's term, the largest, lies in [y << shift, (y + 1) << shift) whatever the rule.
    if (((int64_t)y[n - 1] << shift) > 0xFFFF) return Fit::kTooWide;
    auto low = [&](int32_t x) { return (int64_t)y[x] << shift; };
    auto high = [&](int32_t x) { return (((int64_t)y[x] + 1) << shift) - 1; };
    int64_t least = 0, most = INT64_MAX;
    for (int32_t x2 = 1; x2 < n; ++x2)
        for (int32_t x1 = 0; x1 < x2; ++x1) {
            least = std::max(least, CeilDiv(low(x2) - high(x1), x2 - x1));
            most = std::min(most, FloorDiv(high(x2) - low(x1), x2 - x1));
        }
    if (least > most) return Fit::kNone;
    int64_t addend = 0, addendMost = INT64_MAX;
    for (int32_t x = 0; x < n; ++x) {
        addend = std::max(addend, low(x) - x * least);
        addendMost = std::min(addendMost, high(x) - x * least);
    }
    if (addend > addendMost) return Fit::kNone;
    if ((n - 1) * least + addend > 0xFFFF) return Fit::kTooWide;
    *rule = {(uint32_t)least, (uint32_t)addend, shift};
    for (int32_t x = 0; x < n; ++x)
        if (rule->Of((uint32_t)x) != y[x]) return Fit::kNone;
    return Fit::kRule;
}

// A 16-bit pixel from a group of four bytes, in 16-bit lanes: the group's bytes 0 and 2 (slots 0
// and 2) as the low bytes of its two lanes, bytes 1 and 3 as their high bytes (the two halves).
// Each byte goes through its slot's rule, the two slots of a half with one shift; then one
// multiply-add of each half places its two results (times 2^place) and adds them as a 32-bit
// lane: the fields lie apart, so the sum of the halves is the pixel. A constant slot gives 1 and
// brings the bits every slot leaves constant less 2^15, so that the sums pack to 16 bits in the
// signed range; the packed pixels' top bit is flipped back.
struct LaneDraw {
    uint16_t multiplier[2][2], addend[2][2]; // [half][lane of the pair]
    uint32_t shift[2];
    int16_t place[2][2];

    // The same for one group (the end of a row).
    uint16_t Pixel(uint32_t group) const {
        int32_t sum = 0;
        for (int32_t half = 0; half < 2; ++half)
            for (int32_t lane = 0; lane < 2; ++lane) {
                const uint32_t v = group >> (8 * (2 * lane + half)) & 0xFFu;
                sum += (int32_t)((v * multiplier[half][lane] + addend[half][lane]) >> shift[half]) * place[half][lane];
            }
        return (uint16_t)(sum + 0x8000);
    }
};

// A slot's table as a field's values: the bits its values change, the bits they keep (false when
// some value changes those), and each value's field.
bool FieldValues(const uint32_t* table, uint32_t* varying, uint32_t* constant, uint32_t* y) {
    *varying = 0;
    for (int32_t v = 0; v < 256; ++v) *varying |= table[v] ^ table[0];
    *constant = table[0] & ~*varying;
    const uint32_t place = *varying ? (uint32_t)__builtin_ctz(*varying) : 0u;
    for (int32_t v = 0; v < 256; ++v) {
        if ((table[v] & ~*varying) != *constant) return false;
        y[v] = (table[v] & *varying) >> place;
    }
    return true;
}

// The rules of one half's two slots at the widest shift where both have one (a constant slot
// gives 0, or 1 where it carries the constant bits).
bool SolveHalf(const uint32_t (*y)[256], const uint32_t* varying, int32_t carrier, int32_t half, LaneDraw* d) {
    for (int32_t shift = 15; shift >= 0; --shift) {
        LinearRule rule[2] = {};
        Fit fit = Fit::kRule;
        for (int32_t lane = 0; lane < 2 && fit == Fit::kRule; ++lane) {
            const int32_t s = 2 * lane + half;
            if (varying[s])
                fit = SolveRule(y[s], 256, (uint32_t)shift, &rule[lane]);
            else
                rule[lane].addend = s == carrier ? 1u << shift : 0u;
        }
        if (fit == Fit::kNone) return false;
        if (fit == Fit::kTooWide) continue;
        d->shift[half] = (uint32_t)shift;
        for (int32_t lane = 0; lane < 2; ++lane) {
            d->multiplier[half][lane] = (uint16_t)rule[lane].multiplier;
            d->addend[half][lane] = (uint16_t)rule[lane].addend;
        }
        return true;
    }
    return false;
}

// The rules of undithered tables of four slots, or false.
bool LaneDrawOf(const DrawTables& t, LaneDraw* d) {
    *d = LaneDraw{};
    uint32_t y[4][256], varying[4], fields = 0, fixed = 0;
    int32_t carrier = -1; // the constant slot that brings the constant bits
    for (int32_t s = 0; s < 4; ++s) {
        uint32_t constant;
        if (!FieldValues(t.Of(0, s), &varying[s], &constant, y[s]) || (varying[s] & fields)) return false;
        fields |= varying[s];
        fixed |= constant;
        if (!varying[s]) {
            if (carrier < 0) carrier = s;
            continue;
        }
        const uint32_t place = (uint32_t)__builtin_ctz(varying[s]);
        // 2^place and the field's values as signed 16-bit factors.
        if (place > 14 || (varying[s] >> place) > 0x7FFF) return false;
        d->place[s & 1][s >> 1] = (int16_t)(1 << place);
    }
    if (carrier < 0 || (fixed & fields) || (fixed | fields) > 0xFFFF) return false;
    d->place[carrier & 1][carrier >> 1] = (int16_t)((int32_t)fixed - 0x8000);
    return SolveHalf(y, varying, carrier, 0, d) && SolveHalf(y, varying, carrier, 1, d);
}

// Four bytes from a 16-bit pixel, in 16-bit lanes, a pixel a lane: each slot's channel through
// its rule of shift 8, whose term then holds the slot's byte in its high half; slots 0 and 2 take
// it down into the low byte, and each pixel's two lanes, interleaved, are its four bytes. A slot
// without a channel takes a rule of multiplier 0 (slot 3's byte is or-ed in alone).
struct LaneRead {
    uint16_t shift[4], mask[4], multiplier[4], addend[4];
    bool fourth;    // slot 3 has a channel
    uint16_t fixed; // else its byte, in the high half

    static constexpr uint32_t kShift = 8, kHigh = 0xFF00;

    uint32_t Term(int32_t slot, uint32_t pixel) const {
        return ((pixel >> shift[slot]) & mask[slot]) * multiplier[slot] + addend[slot];
    }
    // The same for one pixel (the end of a row).
    uint32_t Bytes(uint32_t pixel) const {
        const uint32_t high = fourth ? Term(3, pixel) & kHigh : fixed;
        return (Term(0, pixel) >> kShift | (Term(1, pixel) & kHigh)) | (Term(2, pixel) >> kShift | high) << 16;
    }
};

bool LaneReadOf(const ReadTables& t, LaneRead* r) {
    *r = LaneRead{};
    for (int32_t s = 0; s < 4; ++s) {
        if (!t.mask[s]) {
            r->addend[s] = (uint16_t)(t.bytes[s][0] << LaneRead::kShift);
            if (s == 3) r->fixed = r->addend[s];
            continue;
        }
        uint32_t y[256];
        const int32_t n = (int32_t)t.mask[s] + 1;
        if (n > 256) return false;
        for (int32_t x = 0; x < n; ++x) y[x] = t.bytes[s][x];
        LinearRule rule;
        if (SolveRule(y, n, LaneRead::kShift, &rule) != Fit::kRule) return false;
        r->shift[s] = (uint16_t)t.shift[s];
        r->mask[s] = (uint16_t)t.mask[s];
        r->multiplier[s] = (uint16_t)rule.multiplier;
        r->addend[s] = (uint16_t)rule.addend;
        r->fourth |= s == 3;
    }
    return true;
}

#define LANES_INLINE [[gnu::always_inline]] inline

// The loops take their rules into locals: with every store able to alias them, they would
// otherwise be read again for every group.
template <int N>
LANES_INLINE void DrawRowLanes(const LaneDraw& d, const uint8_t* in, uint16_t* out, int32_t count) {
    using lanes::W;
    W<N> multiplier[2], addend[2], place[2];
    for (int32_t half = 0; half < 2; ++half)
        for (int32_t j = 0; j < 2 * N; ++j) {
            multiplier[half][j] = d.multiplier[half][j & 1];
            addend[half][j] = d.addend[half][j & 1];
            place[half][j] = (uint16_t)d.place[half][j & 1];
        }
    const uint32_t shift0 = d.shift[0], shift1 = d.shift[1];
    auto group = [&](const uint8_t* from) __attribute__((always_inline)) {
        W<N> w;
        memcpy(&w, from, sizeof w);
        const W<N> low = ((w & 0xFF) * multiplier[0] + addend[0]) >> shift0;
        const W<N> high = ((w >> 8) * multiplier[1] + addend[1]) >> shift1;
        return lanes::Isa<N>::MultiplyAddPairs(low, place[0]) + lanes::Isa<N>::MultiplyAddPairs(high, place[1]);
    };
    // Two groups a step, packed together into one store.
    int32_t i = 0;
    for (; i + 2 * N <= count; i += 2 * N) {
        const W<N> pixels =
            lanes::Isa<N>::PackSigned(group(in + 4 * (size_t)i), group(in + 4 * (size_t)(i + N))) ^ 0x8000;
        memcpy(out + i, &pixels, sizeof pixels);
    }
    for (; i < count; ++i) out[i] = d.Pixel(GroupWord<uint32_t>(in + 4 * (size_t)i));
}

template <int N, bool Fourth>
LANES_INLINE void ReadRowLanes(const LaneRead& r, const uint16_t* in, uint8_t* out, int32_t count) {
    using lanes::W;
    W<N> mask[4], multiplier[4], addend[4];
    uint32_t shift[4];
    for (int32_t k = 0; k < 4; ++k) {
        mask[k] = W<N>{} + r.mask[k];
        multiplier[k] = W<N>{} + r.multiplier[k];
        addend[k] = W<N>{} + r.addend[k];
        shift[k] = r.shift[k];
    }
    const W<N> fixed = W<N>{} + r.fixed;
    int32_t i = 0;
    for (; i + 2 * N <= count; i += 2 * N) {
        W<N> pixels;
        memcpy(&pixels, in + i, sizeof pixels);
        auto term = [&](int32_t k) __attribute__((always_inline)) {
            return ((pixels >> shift[k]) & mask[k]) * multiplier[k] + addend[k];
        };
        const W<N> low = term(0) >> LaneRead::kShift | (term(1) & LaneRead::kHigh);
        const W<N> high = term(2) >> LaneRead::kShift | (Fourth ? term(3) & LaneRead::kHigh : fixed);
        const W<N> first = lanes::Isa<N>::InterleaveLow(low, high), second = lanes::Isa<N>::InterleaveHigh(low, high);
        memcpy(out + 4 * (size_t)i, &first, sizeof first);
        memcpy(out + 4 * (size_t)i + sizeof first, &second, sizeof second);
    }
    for (; i < count; ++i) {
        const uint32_t bytes = r.Bytes(in[i]);
        memcpy(out + 4 * (size_t)i, &bytes, 4);
    }
}
#undef LANES_INLINE

// The members: four lanes' width for SSE2, eight for AVX2; by the lane set (and for a read,
// whether slot 3 has a channel).
ROW_PROCEDURE void DrawRowFour(const LaneDraw& d, const uint8_t* in, uint16_t* out, int32_t count) {
    DrawRowLanes<4>(d, in, out, count);
}
ROW_PROCEDURE [[gnu::target("avx2")]] void DrawRowEight(const LaneDraw& d, const uint8_t* in, uint16_t* out,
                                                      int32_t count) {
    DrawRowLanes<8>(d, in, out, count);
}
template <bool Fourth>
ROW_PROCEDURE void ReadRowFour(const LaneRead& r, const uint16_t* in, uint8_t* out, int32_t count) {
    ReadRowLanes<4, Fourth>(r, in, out, count);
}
template <bool Fourth>
ROW_PROCEDURE [[gnu::target("avx2")]] void ReadRowEight(const LaneRead& r, const uint16_t* in, uint8_t* out,
                                                      int32_t count) {
    ReadRowLanes<8, Fourth>(r, in, out, count);
}

using LaneDrawRow = void (*)(const LaneDraw&, const uint8_t*, uint16_t*, int32_t);
using LaneReadRow = void (*)(const LaneRead&, const uint16_t*, uint8_t*, int32_t);
constexpr LaneDrawRow kLaneDrawRows[2] = {DrawRowFour, DrawRowEight};
constexpr LaneReadRow kLaneReadRows[2][2] = {{ReadRowFour<false>, ReadRowFour<true>},
                                             {ReadRowEight<false>, ReadRowEight<true>}};

// ---- what a state draws and reads through -----------------------------------------------------------
// The tables follow the state: the transfer stage's scales, biases and maps, the buffer's layout
// and scales, dithering. All of it changes only through validation, which picks the pixel
// procedures again and counts the picks. A thread keeps the tables of its last call (and what it
// found in them) for that call's context, buffer and format until the next pick of any context.
std::atomic<uint64_t> gPixelPicks{0};

struct PlanKey {
    const DDContext* dd;
    const IcdColorBuffer* cb;
    uint32_t format;
    uint64_t picks;
    bool operator==(const PlanKey&) const = default;
};

PlanKey PlanKeyOf(const DDContext* dd, const IcdColorBuffer* cb, uint32_t format) {
    return {dd, cb, format, gPixelPicks.load(std::memory_order_relaxed)};
}

struct DrawPlan {
    PlanKey key{};
    DrawTables tables;
    Placement placement{};
    bool placed = false, fourth = false;
    // The lane rules, sought at the first large undithered draw of four bytes a group.
    bool sought = false, found = false;
    LaneDraw rules{};
};

DrawPlan& DrawPlanFor(DDContext* dd, IcdColorBuffer* cb, uint32_t format, int32_t n, bool dithered) {
    thread_local DrawPlan plan;
    const PlanKey key = PlanKeyOf(dd, cb, format);
    if (plan.key == key) return plan;
    plan.key = key;
    if (dithered)
        FillDrawTables<true>(dd, cb, format, &plan.tables);
    else
        FillDrawTables<false>(dd, cb, format, &plan.tables);
    plan.placed = PixelBytes(dd) == 4 && PlacesBytes(plan.tables, n, &plan.placement);
    plan.fourth = n == 4 && !SlotIsEmpty(plan.tables, 3);
    plan.sought = plan.found = false;
    return plan;
}

const LaneDraw* LaneRulesOf(DrawPlan& plan) {
    if (!plan.sought) {
        plan.sought = true;
        plan.found = LaneDrawOf(plan.tables, &plan.rules);
    }
    return plan.found ? &plan.rules : nullptr;
}

struct ReadPlan {
    PlanKey key{};
    ReadTables tables;
    ByteMove byteMove{};
    bool moved = false, simple = false, is565 = false;
    bool sought = false, found = false;
    LaneRead rules{};
};

ReadPlan& ReadPlanFor(DDContext* dd, IcdColorBuffer* cb, uint32_t format, int32_t n) {
    thread_local ReadPlan plan;
    const PlanKey key = PlanKeyOf(dd, cb, format);
    if (plan.key == key) return plan;
    plan.key = key;
    FillReadTables(dd, cb, format, &plan.tables);
    plan.moved = PixelBytes(dd) == 4 && BytesMove(plan.tables, n);
    plan.simple = plan.moved && AsByteMove(plan.tables, &plan.byteMove);
    plan.is565 = PixelBytes(dd) == 2 && Is565(plan.tables, n);
    plan.sought = plan.found = false;
    return plan;
}

const LaneRead* LaneRulesOf(ReadPlan& plan) {
    if (!plan.sought) {
        plan.sought = true;
        plan.found = LaneReadOf(plan.tables, &plan.rules);
    }
    return plan.found ? &plan.rules : nullptr;
}

template <typename Px>
void DrawRows(DDContext* dd, IcdColorBuffer* cb, DrawPlan& plan, int32_t n, const uint8_t* image, int32_t width,
              int32_t height, int32_t x0, int32_t y0) {
    const int32_t* clip = dd->clipBox;
    const int32_t xa = std::max(x0, clip[0]), xb = (int32_t)std::min((int64_t)x0 + width, (int64_t)clip[2]);
    if (xa >= xb) return;
    WaitForEngineIfBusy(dd->drawable);
    const DrawTables& t = plan.tables;
    const ptrdiff_t pitch = cb->head.outerWidth;
    const bool large = (int64_t)(xb - xa) * height >= kWorthKeptTable;
    const SoftLanes lanes = SoftLanesInForce();
    const bool lanesTake = lanes != SoftLanes::kNone && sizeof(Px) == 2 && t.positions == 1 && n == 4 && large;
    const LaneDraw* rules = lanesTake ? LaneRulesOf(plan) : nullptr;
    const LaneDrawRow laneRow = kLaneDrawRows[lanes == SoftLanes::kEight];
    const uint16_t* pairs =
        sizeof(Px) == 2 && t.positions == 1 && !plan.fourth && large && !rules ? Pairs16(t) : nullptr;
    for (int32_t r = 0; r < height; ++r) {
        const int32_t y = y0 + r;
        if (y < clip[1] || y >= clip[3]) continue;
        const uint8_t* in = image + ((size_t)r * width + (size_t)(xa - x0)) * n;
        Px* out = reinterpret_cast<Px*>(cb->head.base) + MemoryRow(dd, y) * pitch + MemoryColumn(dd, xa);
        if (rules)
            laneRow(*rules, in, reinterpret_cast<uint16_t*>(out), xb - xa);
        else if (pairs && n == 4)
            DrawRowPairs<4>(pairs, t.Of(0, 2), in, reinterpret_cast<uint16_t*>(out), xb - xa);
        else if (pairs)
            DrawRowPairs<3>(pairs, t.Of(0, 2), in, reinterpret_cast<uint16_t*>(out), xb - xa);
        else if (plan.placed && n == 4)
            DrawRowPlaced<4>(plan.placement, in, reinterpret_cast<uint32_t*>(out), xb - xa);
        else if (plan.placed)
            DrawRowPlaced<3>(plan.placement, in, reinterpret_cast<uint32_t*>(out), xb - xa);
        else if (n == 4)
            DrawRow<Px, 4>(t, plan.fourth, RowTables(t, y), in, out, xb - xa, xa);
        else
            DrawRow<Px, 3>(t, false, RowTables(t, y), in, out, xb - xa, xa);
    }
}

template <typename Px>
void ReadRows(DDContext* dd, IcdColorBuffer* cb, ReadPlan& plan, int32_t n, int32_t x, int32_t y, int32_t width,
              int32_t height, uint8_t* image) {
    WaitForEngineIfBusy(dd->drawable);
    const ReadTables& t = plan.tables;
    const ptrdiff_t pitch = cb->head.outerWidth;
    const int32_t bx = x + dd->windowBiasX;
    const bool large = (int64_t)width * height >= kWorthKeptTable;
    const SoftLanes lanes = SoftLanesInForce();
    const bool lanesTake = lanes != SoftLanes::kNone && sizeof(Px) == 2 && n == 4 && large;
    const LaneRead* rules = lanesTake ? LaneRulesOf(plan) : nullptr;
    const LaneReadRow laneRow = kLaneReadRows[lanes == SoftLanes::kEight][rules && rules->fourth];
    const uint32_t* words = plan.is565 && large && !rules ? Words565(t) : nullptr;
    for (int32_t r = 0; r < height; ++r) {
        const Px* in = reinterpret_cast<const Px*>(cb->head.base) + MemoryRow(dd, y + r + dd->windowBiasY) * pitch +
                       MemoryColumn(dd, bx);
        uint8_t* out = image + (size_t)r * width * n;
        if (rules)
            laneRow(*rules, reinterpret_cast<const uint16_t*>(in), out, width);
        else if (plan.simple)
            ReadRowByteMove(plan.byteMove, reinterpret_cast<const uint32_t*>(in), out, width);
        else if (plan.moved)
            ReadRowMoved(t, reinterpret_cast<const uint32_t*>(in), out, width);
        else if (words)
            ReadRowWords565(words, reinterpret_cast<const uint16_t*>(in), out, width);
        else if (plan.is565)
            ReadRow565(t, reinterpret_cast<const uint16_t*>(in), out, width);
        else if (n == 4)
            ReadRow4<Px>(t, in, out, width);
        else
            ReadRow<Px, 3>(t, in, out, width);
    }
}

// Whether every pixel of the rectangle lies in the read buffer.
bool ReadInside(const DDContext* dd, int32_t x, int32_t y, int32_t width, int32_t height) {
    const IcdColorBuffer* cb = dd->readBuffer;
    const int64_t right = (int64_t)x + width, top = (int64_t)y + height;
    return x >= 0 && y >= 0 && right <= std::min(dd->windowWidth, cb->head.width) &&
           top <= std::min(dd->windowHeight, cb->head.height);
}

// Tables cost 256 entries a position: smaller rectangles go the general way.
bool WorthTables(int32_t width, int32_t height, int32_t positions) {
    return (int64_t)width * height >= 256 * (int64_t)positions;
}

} // namespace

// ---- the procedures of the pixel slots ---------------------------------------------------------------

void __glDDDirectDrawPixels(DDContext* dd, int32_t width, int32_t height, uint32_t format, uint32_t type,
                            const void* image) {
    IcdColorBuffer* cb = dd->drawBuffer;
    const int32_t n = DirectGroupSize(format, type);
    const bool dithered = (dd->enableFlags & ENABLE_DITHER) != 0;
    int32_t x0, y0;
    if (!n || !dd->drawable || !cb->head.base || !WorthTables(width, height, dithered ? 16 : 1) ||
        !UnitCells(RasterPosFloat(dd, RASTER_X), width, &x0) || !UnitCells(RasterPosFloat(dd, RASTER_Y), height, &y0))
        return __glDDDoDrawPixels(dd, width, height, format, type, image);
    DrawPlan& plan = DrawPlanFor(dd, cb, format, n, dithered);
    const auto* bytes = static_cast<const uint8_t*>(image);
    if (PixelBytes(dd) == 2)
        DrawRows<uint16_t>(dd, cb, plan, n, bytes, width, height, x0, y0);
    else
        DrawRows<uint32_t>(dd, cb, plan, n, bytes, width, height, x0, y0);
}

void __glDDDirectReadPixels(DDContext* dd, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format,
                            uint32_t type, void* image) {
    IcdColorBuffer* cb = dd->readBuffer;
    const int32_t n = DirectGroupSize(format, type);
    if (!n || !dd->drawable || !cb || !cb->head.base || !WorthTables(width, height, 1) || !ReadInside(dd, x, y, width, height))
        return __glDDDoReadPixels(dd, x, y, width, height, format, type, image);
    ReadPlan& plan = ReadPlanFor(dd, cb, format, n);
    auto* bytes = static_cast<uint8_t*>(image);
    if (PixelBytes(dd) == 2)
        ReadRows<uint16_t>(dd, cb, plan, n, x, y, width, height, bytes);
    else
        ReadRows<uint32_t>(dd, cb, plan, n, x, y, width, height, bytes);
}

// ---- picking ---------------------------------------------------------------------------------------

namespace {

// A back buffer in memory of 16 or 32 bits a pixel, drawn and read through its own
// procedures.
bool DirectBuffer(const DDContext* dd, const IcdColorBuffer* cb) {
    return cb && cb == dd->backBuffer && dd->doubleBuffered && dd->rgbaMode && cb->fetch == FetchRGBDIB &&
           (PixelBytes(dd) == 2 || PixelBytes(dd) == 4);
}

bool DrawsDirect(const DDContext* dd) {
    const IcdColorBuffer* cb = dd->drawBuffer;
    const PixelTransferState& t = dd->pixelTransfer;
    return DirectBuffer(dd, cb) && t.zoomX == 1.0f && t.zoomY == 1.0f && !dd->texturing &&
           !(dd->enableFlags & (ENABLE_FOG | ENABLE_BLEND | ENABLE_COLOR_LOGIC_OP)) && !dd->colorMasking &&
           dd->fragmentStore == cb->store && cb->store == kStoreRGB[0][StoreFlagsOf(dd)];
}

bool ReadsDirect(const DDContext* dd) {
    const IcdColorBuffer* cb = dd->readBuffer;
    return DirectBuffer(dd, cb) && cb->readColor == FetchRGBDIB;
}

} // namespace

void __glDDPickPixelProcs(DDContext* dd) {
    gPixelPicks.fetch_add(1, std::memory_order_relaxed);
    dd->drawPixelsProc = reinterpret_cast<DDGenericProc>(DrawsDirect(dd) ? &__glDDDirectDrawPixels : &__glDDDoDrawPixels);
    dd->readPixelsProc = reinterpret_cast<DDGenericProc>(ReadsDirect(dd) ? &__glDDDirectReadPixels : &__glDDDoReadPixels);
}
