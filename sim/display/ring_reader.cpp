// Reading the display-list ring for where its lists draw (ring_reader.h).
//
// The registers a draw takes are carried from packet to packet. Within a buffer the packets
// run in the order they lie, up to where the last list handed over in it ended; past that
// lie packets of an earlier turn, which ran long ago (reading them only widens the answer)
// but which may leave the carried registers other than the chip found them at the next
// buffer's start. So at a buffer's end the carried registers become every value they may
// have had where its lists ended: the values at the first end-of-list words in it (every
// list but the buffer's last has its end-of-list words overwritten by the next) and every
// value written after them, or, without such words or after a DirectDraw-form packet
// (whose end words differ), the values carried in and every value written in the buffer.
#include "display/ring_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drv/vx4_regs.h"
#include "drv/vx4_ring.h"

namespace sim {

namespace {
namespace ringread {

// ---- what the reading knows of a register ---------------------------------------------------------
// The values a register may hold, up to kChoices of them; none known (n = 0) before the
// reading sees it written, or once it may hold more.
constexpr uint32_t kChoices = 8;
struct Word {
    uint32_t v[kChoices]{};
    uint32_t n = 0;

    void Set(uint32_t x) {
        v[0] = x;
        n = 1;
    }
    void Add(uint32_t x) {
        if (n == 0 || std::find(v, v + n, x) != v + n) return;
        if (n == kChoices) n = 0;
        else v[n++] = x;
    }
};

// The range a coordinate may lie in (infinite once a vertex is not a finite number).
struct Span {
    double lo = 0, hi = 0;
    bool known = false;

    void Set(double l, double h) { lo = l, hi = h, known = true; }
    void Add(double l, double h) {
        if (known) lo = std::min(lo, l), hi = std::max(hi, h);
    }
};

enum WordId { kDest, kDestPitch, kSrc, kSrcPitch, kCmd2D, kDirection, kWords };
enum SpanId { kVertexXY, kSrcX = kVertexXY + 6, kSrcY, kWidth, kHeight, kPointX, kPointY, kSpans };

struct Registers {
    Word words[kWords];
    Span spans[kSpans];
};

// A write as it changes what is known: the register's value (`replace`), or one more value
// it may hold.
struct Change {
    Registers& r;
    bool replace;

    void SetWord(WordId id, uint32_t v) { replace ? r.words[id].Set(v) : r.words[id].Add(v); }
    void SetSpan(int id, double lo, double hi) { replace ? r.spans[id].Set(lo, hi) : r.spans[id].Add(lo, hi); }
    void SetSpan(int id, double v) { SetSpan(id, v, v); }
    // A vertex coordinate: a float, any value once it is not finite.
    void SetCoordinate(int id, uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (std::isfinite(f)) SetSpan(id, f);
        else SetSpan(id, -INFINITY, INFINITY);
    }
    // Two 16-bit halves: x in the high one.
    void SetPair(int id, uint32_t v) {
        SetSpan(id, v >> 16);
        SetSpan(id + 1, v & 0xFFFF);
    }
};

void Apply(Change c, uint32_t reg, uint32_t v) {
    switch (reg) {
    case REG_DEST_OFFSET: return c.SetWord(kDest, v);
    case REG_DEST_PITCH: return c.SetWord(kDestPitch, v);
    case REG_SRC_OFFSET: return c.SetWord(kSrc, v);
    case REG_SRC_PITCH: return c.SetWord(kSrcPitch, v);
    case REG_CMD_2D: return c.SetWord(kCmd2D, v);
    case REG_2D_DIRECTION: return c.SetWord(kDirection, v);
    case REG_2D_SRC_XY: return c.SetPair(kSrcX, v);
    case REG_2D_SIZE: return c.SetPair(kWidth, v);
    default: break;
    }
    const uint32_t at = reg - REG_VERTEX0;
    if (reg < REG_VERTEX0 || at >= 3 * sizeof(VertexSlot)) return;
    const uint32_t field = at % sizeof(VertexSlot), group = at / sizeof(VertexSlot);
    if (field == VS_X || field == VS_Y) c.SetCoordinate(kVertexXY + 2 * group + (field == VS_Y), v);
}

// ---- rectangles -------------------------------------------------------------------------------------------
// Pixels from (left, top) to (right, bottom), right and bottom excluded.
struct Box {
    int64_t left, top, right, bottom;
};

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Farther than this from a destination, a coordinate is not bounded (the arithmetic below stays exact).
constexpr double kFar = 1 << 24;

class Reader {
public:
    Reader(const RingScreen& screen, const RECT& area) : screen_(screen), area_(area) {}

    // Reads the packets in [from, to) of the ring, a buffer or the start of one. Draws
    // count when `counting`; true once one may meet the area.
    bool Buffer(uint32_t from, uint32_t to, bool counting);
    // The buffer read is over: the next starts with what its lists may have left.
    void EndBuffer() { now_ = ended_ && !otherForm_ ? atEnd_ : seen_; }
    // Whether box `b` of the screen meets the area.
    bool MeetsPixels(const Box& b) const;

private:
    bool EndOfList(uint64_t at) const;
    bool Packet(const uint32_t w[4], bool counting);
    bool Write(uint32_t reg, uint32_t v, bool counting);
    bool Draw() const;
    bool Start2D(uint32_t v) const;
    bool Blit(uint32_t cmd, uint32_t v) const;
    bool Line(uint32_t code, uint32_t v) const;
    void MovePoint(uint32_t v);
    bool Anywhere(const Box& b, WordId offsets, WordId pitches) const;
    bool Meets(uint32_t offset, uint32_t pitch, const Box& b) const;
    bool MeetsRows(int64_t first, int64_t last) const;

    const RingScreen& screen_;
    const RECT area_;
    Registers now_;    // as the packets read so far leave them
    Registers seen_;   // the buffer's carried-in values and every value written in it
    Registers atEnd_;  // from the first end-of-list words on
    bool ended_ = false, otherForm_ = false;
};

bool Reader::Buffer(uint32_t from, uint32_t to, bool counting) {
    seen_ = now_;
    ended_ = otherForm_ = false;
    for (uint64_t at = from; at + sizeof(DlpPacket) <= to && at + sizeof(DlpPacket) <= screen_.ringBytes;
         at += sizeof(DlpPacket)) {
        if (!ended_ && EndOfList(at)) {
            atEnd_ = now_;
            ended_ = true;
        }
        uint32_t w[4];
        std::memcpy(w, screen_.ring + at, sizeof w);
        if (Packet(w, counting)) return true;
    }
    return false;
}

bool Reader::EndOfList(uint64_t at) const {
    if (at + kDlpTailBytes > screen_.ringBytes) return false;
    for (const DlpTailWord& t : kDlpEndOfList) {
        uint32_t word;
        std::memcpy(&word, screen_.ring + at + t.at, sizeof word);
        if (word != t.value) return false;
    }
    return true;
}

// The chip's decoding (DlpSlotCount, DlpSlotRegister). The server's packets name three slots
// with the top byte's low bits clear; the DirectDraw driver's set the count, and their draws
// answer the whole screen.
bool Reader::Packet(const uint32_t w[4], bool counting) {
    const uint32_t top = w[0] >> 24;
    if (top & 0x0F) {
        otherForm_ = true;
        if (counting) return true;
    }
    for (uint32_t k = 0; k < DlpSlotCount(w[0]); ++k)
        if (Write(DlpSlotRegister(w[0], k), w[1 + k], counting)) return true;
    return false;
}

bool Reader::Write(uint32_t reg, uint32_t v, bool counting) {
    if (reg == REG_DRAW && counting && Draw()) return true;
    if (reg == REG_2D_DST_XY) {
        if (counting && Start2D(v)) return true;
        MovePoint(v);
    }
    Apply(Change{now_, true}, reg, v);
    Apply(Change{seen_, false}, reg, v);
    if (ended_) Apply(Change{atEnd_, false}, reg, v);
    return false;
}

// A triangle or line of the vertex groups: their X and Y bounds, a pixel wider each way.
bool Reader::Draw() const {
    double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
    for (int k = 0; k < 3; ++k) {
        const Span& x = now_.spans[kVertexXY + 2 * k];
        const Span& y = now_.spans[kVertexXY + 2 * k + 1];
        if (!x.known || !y.known) return true;
        l = std::min(l, x.lo), r = std::max(r, x.hi), t = std::min(t, y.lo), b = std::max(b, y.hi);
    }
    if (!(l > -kFar && t > -kFar && r < kFar && b < kFar)) return true;
    const Box box{int64_t(std::floor(l)) - 1, int64_t(std::floor(t)) - 1, int64_t(std::ceil(r)) + 2,
                  int64_t(std::ceil(b)) + 2};
    return Anywhere(box, kDest, kDestPitch);
}

// A 2D operation REG_2D_DST_XY = v starts, by each command REG_CMD_2D may hold.
bool Reader::Start2D(uint32_t v) const {
    const Word& cmd = now_.words[kCmd2D];
    if (cmd.n == 0) return true;
    for (uint32_t i = 0; i < cmd.n; ++i) {
        const uint32_t code = cmd.v[i] & CMD_2D_CODE_MASK;
        if (code == CMD_2D_OPERATION ? Blit(cmd.v[i], v)
            : code == CMD_2D_CODE_LINE || code == CMD_2D_CODE_POLYLINE ? Line(code, v)
                                                                          : true)
            return true;
    }
    return false;
}

// A fill or copy of REG_2D_SIZE at v, and the copy's source, each way REG_2D_DIRECTION may
// run (bit 0: up from the last row, bit 1: left from the last column).
bool Reader::Blit(uint32_t cmd, uint32_t v) const {
    const Span &w = now_.spans[kWidth], &h = now_.spans[kHeight];
    if (!w.known || !h.known) return true;
    if (w.hi < 1 || h.hi < 1) return false;
    const Word& dir = now_.words[kDirection];
    bool leftward = dir.n == 0, upward = dir.n == 0;
    for (uint32_t i = 0; i < dir.n; ++i) leftward |= (dir.v[i] & 2) != 0, upward |= (dir.v[i] & 1) != 0;
    const int64_t wide = int64_t(w.hi), high = int64_t(h.hi);
    const auto reach = [&](double lo, double hi, bool back, int64_t n) {
        return std::pair<int64_t, int64_t>{int64_t(lo) - (back ? n - 1 : 0), int64_t(hi) + n};
    };
    const auto [dl, dr] = reach(v >> 16, v >> 16, leftward, wide);
    const auto [dt, db] = reach(v & 0xFFFF, v & 0xFFFF, upward, high);
    if (Anywhere(Box{dl, dt, dr, db}, kDest, kDestPitch)) return true;
    if (cmd & CMD_2D_SOLID) return false;
    const Span &sx = now_.spans[kSrcX], &sy = now_.spans[kSrcY];
    if (!sx.known || !sy.known) return true;
    const auto [sl, sr] = reach(sx.lo, sx.hi, leftward, wide);
    const auto [st, sb] = reach(sy.lo, sy.hi, upward, high);
    return Anywhere(Box{sl, st, sr, sb}, kSrc, kSrcPitch);
}

// A line to v from REG_2D_SRC_XY or from where the last one stopped; the chip takes 12 bits
// of each coordinate.
bool Reader::Line(uint32_t code, uint32_t v) const {
    const bool on = code == CMD_2D_CODE_POLYLINE;
    const Span &fx = now_.spans[on ? kPointX : kSrcX], &fy = now_.spans[on ? kPointY : kSrcY];
    if (!fx.known || !fy.known) return true;
    const auto field = [](const Span& s, double* lo, double* hi) {
        *lo = s.hi > POINT_2D_FIELD ? 0 : s.lo;
        *hi = std::min<double>(s.hi, POINT_2D_FIELD);
    };
    double xl, xh, yl, yh;
    field(fx, &xl, &xh);
    field(fy, &yl, &yh);
    const double x = (v >> 16) & POINT_2D_FIELD, y = v & POINT_2D_FIELD;
    const Box box{int64_t(std::min(xl, x)) - 1, int64_t(std::min(yl, y)) - 1, int64_t(std::max(xh, x)) + 2,
                  int64_t(std::max(yh, y)) + 2};
    return Anywhere(box, kDest, kDestPitch);
}

// Where the next polyline goes on from: v after a line, unchanged after anything else.
void Reader::MovePoint(uint32_t v) {
    const Word& cmd = now_.words[kCmd2D];
    uint32_t lines = 0;
    for (uint32_t i = 0; i < cmd.n; ++i) {
        const uint32_t code = cmd.v[i] & CMD_2D_CODE_MASK;
        lines += code == CMD_2D_CODE_LINE || code == CMD_2D_CODE_POLYLINE;
    }
    if (cmd.n != 0 && lines == 0) return;
    const double x = (v >> 16) & POINT_2D_FIELD, y = v & POINT_2D_FIELD;
    for (Registers* r : {&now_, &seen_, &atEnd_}) {
        if (r == &atEnd_ && !ended_) continue;
        Change c{*r, r == &now_ && cmd.n != 0 && lines == cmd.n};
        c.SetSpan(kPointX, x);
        c.SetSpan(kPointY, y);
    }
}

bool Reader::Anywhere(const Box& b, WordId offsets, WordId pitches) const {
    const Word &o = now_.words[offsets], &p = now_.words[pitches];
    if (o.n == 0 || p.n == 0) return true;
    for (uint32_t i = 0; i < o.n; ++i)
        for (uint32_t j = 0; j < p.n; ++j)
            if (Meets(o.v[i], p.v[j], b)) return true;
    return false;
}

// Box `b` of a destination at board offset `offset`, `pitch` bytes a row: its pixels on the
// screen, or, where its rows are not the screen's, the screen rows its bytes span.
bool Reader::Meets(uint32_t offset, uint32_t pitch, const Box& b) const {
    if (b.left >= b.right || b.top >= b.bottom) return false;
    const int64_t rel = int64_t(offset) - screen_.offset, bpp = screen_.bytesPerPixel, row = screen_.pitch;
    if (pitch == screen_.pitch && rel % bpp == 0) {
        const int64_t dy = FloorDiv(rel, row), dx = (rel - dy * row) / bpp;
        if (b.left + dx >= 0 && b.right + dx <= row / bpp)
            return MeetsPixels(Box{b.left + dx, b.top + dy, b.right + dx, b.bottom + dy});
    }
    const int64_t first = rel + b.top * int64_t(pitch) + b.left * bpp;
    const int64_t last = rel + (b.bottom - 1) * int64_t(pitch) + b.right * bpp - 1;
    return MeetsRows(FloorDiv(first, row), FloorDiv(last, row));
}

bool Reader::MeetsRows(int64_t first, int64_t last) const {
    return MeetsPixels(Box{0, first, screen_.width, last + 1});
}

bool Reader::MeetsPixels(const Box& b) const {
    const int64_t l = std::max<int64_t>({b.left, area_.left, 0}), r = std::min<int64_t>({b.right, area_.right, screen_.width});
    const int64_t t = std::max<int64_t>({b.top, area_.top, 0}), d = std::min<int64_t>({b.bottom, area_.bottom, screen_.height});
    return l < r && t < d;
}

// ---- the ring -------------------------------------------------------------------------------------------
uint32_t BufferEnd(const DlpControl& ring, uint32_t k) { return ring.bufferStart[k] + ring.bufferSize + kDlpTailBytes; }

// Reads buffer after buffer from `first` on, each whole (with the slack its end-of-list
// words may lie in), the current one up to the write offset.
bool ReadFrom(Reader& reader, const DlpControl& ring, uint32_t first, uint32_t from) {
    const uint32_t current = ring.currentBuffer & 3;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t k = (first + i) & 3, start = i == 0 ? from : ring.bufferStart[k];
        const bool inside = ring.writeOffset >= start && ring.writeOffset <= BufferEnd(ring, k);
        if (k == current && inside) return reader.Buffer(start, ring.writeOffset, true);
        if (reader.Buffer(start, BufferEnd(ring, k), true)) return true;
        reader.EndBuffer();
    }
    return false;
}

bool Readable(const DlpControl& ring, const RingScreen& screen) {
    if (ring.bufferSize == 0) return false;
    for (uint32_t k = 0; k < 4; ++k)
        if (uint64_t(ring.bufferStart[k]) + ring.bufferSize + kDlpTailBytes > screen.ringBytes) return false;
    return true;
}

} // namespace ringread
} // namespace

bool RingMayDrawOn(const DlpControl& ring, uint32_t lastStart, const RingScreen& screen, const RECT& area) {
    using namespace ringread;
    Reader reader(screen, area);
    if (!reader.MeetsPixels(Box{0, 0, screen.width, screen.height})) return false;
    if (!Readable(ring, screen) || screen.pitch == 0 || screen.bytesPerPixel == 0) return true;
    const uint32_t start = lastStart & DLP_OFFSET_MASK;
    const uint32_t* given = std::find(ring.bufferStart, ring.bufferStart + 4, start);
    if (lastStart & DLP_START_BUSY || given == ring.bufferStart + 4) {
        const uint32_t oldest = (ring.currentBuffer + 1) & 3;
        return ReadFrom(reader, ring, oldest, ring.bufferStart[oldest]);
    }
    // The chip has taken the last start: every list before it has run. The buffer before
    // it only gives the registers its lists left.
    const uint32_t k = uint32_t(given - ring.bufferStart), before = (k + 3) & 3;
    reader.Buffer(ring.bufferStart[before], BufferEnd(ring, before), false);
    reader.EndBuffer();
    return ReadFrom(reader, ring, k, start);
}

} // namespace sim
