// The exact words the triangle emitters send: every display-list member's packets, header
// and data, for a group that takes its prologue, chunks (or pairs) and tails; the direct
// members' register stores in order; and the vertex and colour conversions.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hw/emitters.h"
#include "tri_fixture.h"

namespace {

using tritest::DirectStores;
using tritest::Groups;
using tritest::kAlphaRefWord;
using tritest::kPlaneMaskWord;
using tritest::kPrimCmdWord;
using tritest::kRenderModeWord;
using tritest::kUnwritten;
using tritest::Packet;
using tritest::Rig;
using tritest::SourceVertex;
using tritest::Store;

// The words of the vertices of one group (window height 100, no bias, back buffer).
class TriangleWords {
public:
    // Keeps a reference to the vertex vector, so that vector must outlive this object; the tests
    // build it inside the same full expression.
    TriangleWords(const std::vector<SourceVertex>& v, bool sixteen) : v_(v), sixteen_(sixteen) {}
    // The float x plus the bias -0.4995, as its bit pattern. x = 10 gives the bits of 9.5005.
    uint32_t X(int i) const { return FloatWord(v_[i].x + (float)-0.4995); }
    // y is flipped against the window height: 99.5002 - y, so y = 0 gives 99.5002 and larger y
    // moves toward the top row.
    uint32_t Y(int i) const { return FloatWord((float)99.5002 - v_[i].y); }
    uint32_t Z(int i) const { return v_[i].z; }
    uint32_t C(int i) const { return v_[i].argb; }
    // Shifting by 16 puts the alpha byte in bits 8-15, and the mask keeps its top five bits. For
    // 0x80FF8040 that is 0x80FF & 0xF800 = 0x8000.
    uint32_t A(int i) const { return kAlphaRefWord | ((v_[i].argb >> 16) & 0xF800); }
    // At 16 bpp this packs RGB565: top 5 red bits to 11-15, top 6 green to 5-10, top 5 blue to
    // 0-4. For 0x80FF8040: 0xF800 | 0x0400 | 0x0008 = 0xFC08. At 32 bpp the colour is unchanged.
    uint32_t F(int i) const {
        const uint32_t c = v_[i].argb;
        return sixteen_ ? ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x1F) : c;
    }
    // Each builder pairs a header with up to three data words. FAD carries the flat colour, then
    // the alpha, then zero.
    Packet XYZ(uint32_t header, int i) const { return {header, {X(i), Y(i), Z(i)}}; }
    Packet XYC(uint32_t header, int i) const { return {header, {X(i), Y(i), C(i)}}; }
    Packet XY(uint32_t header, int i) const { return {header, {X(i), Y(i)}}; }
    Packet FAD(int i) const { return {0x60DC2868, {F(i), A(i), 0}}; }

private:
    const std::vector<SourceVertex>& v_;
    bool sixteen_;
};

// Every group starts with one of these. Gouraud ORs 0xC09 into the primitive command and sets bit
// 24 of the render mode; flat ORs 0x10C09 and clears that bit.
const Packet kGouraudSetUp{0x30707068, {kPrimCmdWord | 0xC09, kRenderModeWord | 0x1000000, kPlaneMaskWord}};
const Packet kFlatSetUp{0x30707068, {kPrimCmdWord | 0x10C09, kRenderModeWord & ~0x1000000u, kPlaneMaskWord}};

// count is the number of records in the group. packets maps that group's vertex words to the
// expected packet list, set-up packet first.
struct TriangleMemberWords {
    const char* name;
    DDRenderProc emit;
    bool z;
    int16_t count;
    std::function<std::vector<Packet>(const TriangleWords&)> packets;
};

// Separate triangles: one triangle. Strips: 7 records, so the prologue, one chunk and both
// tails. Fans: 7 records, so the prologue, two pairs and the odd tail.
const TriangleMemberWords kMemberWords[] = {
    {"ZGouraudTriangles", HwDLPFillZGouraudTriangles, true, 3,
     [](const TriangleWords& w) -> std::vector<Packet> {
         // With Z, the three colours travel together in one packet after the vertices. The alpha
         // of vertex 0 alone follows.
         return {kGouraudSetUp, w.XYZ(0x7084807C, 0), w.XYZ(0x70A4A09C, 1), w.XYZ(0x70C4C0BC, 2),
                 {0x70CCAC8C, {w.C(0), w.C(1), w.C(2)}}, {0x300CDC28, {w.A(0), 0}}};
     }},
    {"GouraudTriangles", HwDLPFillGouraudTriangles, false, 3,
     [](const TriangleWords& w) -> std::vector<Packet> {
         // Without Z, each vertex's colour takes the third data word, so there is no separate
         // colour packet.
         return {kGouraudSetUp, w.XYC(0x708C807C, 0), w.XYC(0x70ACA09C, 1), w.XYC(0x70CCC0BC, 2),
                 {0x300CDC28, {w.A(0), 0}}};
     }},
    {"ZFlatTriangles", HwDLPFillZFlatTriangles, true, 3,
     [](const TriangleWords& w) -> std::vector<Packet> {
         return {kFlatSetUp, w.XYZ(0x7084807C, 0), w.XYZ(0x70A4A09C, 1), w.XYZ(0x70C4C0BC, 2), w.FAD(0)};
     }},
    {"FlatTriangles", HwDLPFillFlatTriangles, false, 3,
     [](const TriangleWords& w) -> std::vector<Packet> {
         // No Z leaves room to fold alpha and flat colour into the first two vertex packets,
         // leaving three packets after set-up.
         return {kFlatSetUp, {0x7028807C, {w.X(0), w.Y(0), w.A(0)}}, {0x3068A09C, {w.X(1), w.Y(1), w.F(0)}},
                 {0x70DCC0BC, {w.X(2), w.Y(2), 0}}};
     }},
    {"ZGouraudStrip", HwDLPFillZGouraudStrip, true, 7,
     [](const TriangleWords& w) -> std::vector<Packet> {
         // The prologue loads records 0 and 1 plus both colours and the alpha. The chunk covers
         // records 2-4. Records 5 and 6 are the two tails, each with its own colour packet.
         return {kGouraudSetUp,
                 w.XYZ(0x70A4A09C, 0), {0x7028CCAC, {w.C(0), w.C(1), w.A(0)}}, w.XYZ(0x70C4C0BC, 1),
                 w.XYZ(0x7084807C, 2), {0x70ACDC8C, {w.C(2), 0, w.C(3)}}, w.XYZ(0x70A4A09C, 3),
                 {0x70CCC4DC, {0, w.Z(4), w.C(4)}}, {0x70DCC0BC, {w.X(4), w.Y(4), 0}},
                 w.XYZ(0x7084807C, 5), {0x300CDC8C, {w.C(5), 0}},
                 w.XYZ(0x70A4A09C, 6), {0x300CDCAC, {w.C(6), 0}}};
     }},
    {"GouraudStrip", HwDLPFillGouraudStrip, false, 7,
     [](const TriangleWords& w) -> std::vector<Packet> {
         return {kGouraudSetUp,
                 w.XYC(0x70ACA09C, 0), {0x300C28CC, {w.C(1), w.A(0)}}, w.XY(0x300CC0BC, 1),
                 w.XYC(0x708C807C, 2), {0x300CACDC, {0, w.C(3)}}, {0x70DCA09C, {w.X(3), w.Y(3), 0}},
                 {0x100C0CCC, {w.C(4)}}, {0x70DCC0BC, {w.X(4), w.Y(4), 0}},
                 w.XYC(0x708C807C, 5), {0x100C0CDC, {0}},
                 w.XYC(0x70ACA09C, 6), {0x100C0CDC, {0}}};
     }},
    {"ZFlatStrip", HwDLPFillZFlatStrip, true, 7,
     [](const TriangleWords& w) -> std::vector<Packet> {
         // The flat Z strip sends no colour in its prologue. Each record from index 2 on is
         // followed by a FAD of its own colour.
         return {kFlatSetUp,
                 w.XYZ(0x70A4A09C, 0), w.XYZ(0x70C4C0BC, 1),
                 w.XYZ(0x7084807C, 2), w.FAD(2), w.XYZ(0x70A4A09C, 3), w.FAD(3), w.XYZ(0x70C4C0BC, 4), w.FAD(4),
                 w.XYZ(0x7084807C, 5), w.FAD(5), w.XYZ(0x70A4A09C, 6), w.FAD(6)};
     }},
    {"FlatStrip", HwDLPFillFlatStrip, false, 7,
     [](const TriangleWords& w) -> std::vector<Packet> {
         std::vector<Packet> p = {kFlatSetUp, w.XY(0x300CA09C, 0), w.XY(0x300CC0BC, 1)};
         // Vertex headers cycle through three slots from the first. Record 5 uses headers[3] =
         // 0x3068807C, the same as record 2.
         const uint32_t headers[] = {0x3068807C, 0x3068A09C, 0x3068C0BC, 0x3068807C, 0x3068A09C};
         for (int i = 2; i < 7; ++i) {
             p.push_back({headers[i - 2], {w.X(i), w.Y(i), w.F(i)}});
             p.push_back({0x300CDC28, {w.A(i), 0}});
         }
         return p;
     }},
    {"ZGouraudFan", HwDLPFillZGouraudFan, true, 7,
     [](const TriangleWords& w) -> std::vector<Packet> {
         // Records 0 and 1 share one colour packet. Each fan pair then alternates the third-slot
         // and second-slot headers, and record 6 is the odd tail.
         std::vector<Packet> p = {kGouraudSetUp, w.XYZ(0x7084807C, 0), w.XYZ(0x70A4A09C, 1),
                                  {0x300CAC8C, {w.C(0), w.C(1)}}};
         // a takes 2 and 4, so the two pairs cover records 2-5.
         for (int a = 2; a < 6; a += 2) {
             p.push_back(w.XYZ(0x70C4C0BC, a));
             p.push_back({0x70DC28CC, {w.C(a), w.A(a), 0}});
             p.push_back(w.XYZ(0x70A4A09C, a + 1));
             p.push_back({0x70DC28AC, {w.C(a + 1), w.A(a + 1), 0}});
         }
         p.push_back(w.XYC(0x70CCC0BC, 6));
         p.push_back({0x300CDCC4, {w.Z(6), 0}});
         return p;
     }},
    {"GouraudFan", HwDLPFillGouraudFan, false, 7,
     [](const TriangleWords& w) -> std::vector<Packet> {
         std::vector<Packet> p = {kGouraudSetUp, w.XYC(0x708C807C, 0), {0x100C0C28, {w.A(0)}}, w.XYC(0x70ACA09C, 1)};
         for (int a = 2; a < 6; a += 2) {
             p.push_back(w.XYC(0x70CCC0BC, a));
             p.push_back({0x300CACDC, {0, w.C(a + 1)}});
             p.push_back({0x70DCA09C, {w.X(a + 1), w.Y(a + 1), 0}});
         }
         p.push_back(w.XYC(0x70CCC0BC, 6));
         p.push_back({0x100C0CDC, {0}});
         return p;
     }},
    {"ZFlatFan", HwDLPFillZFlatFan, true, 7,
     [](const TriangleWords& w) -> std::vector<Packet> {
         std::vector<Packet> p = {kFlatSetUp, w.XYZ(0x7084807C, 0), w.XYZ(0x70A4A09C, 1)};
         for (int a = 2; a < 6; a += 2) {
             p.push_back(w.XYZ(0x70C4C0BC, a));
             p.push_back(w.FAD(a));
             p.push_back(w.XYZ(0x70A4A09C, a + 1));
             p.push_back(w.FAD(a + 1));
         }
         p.push_back(w.XYZ(0x70C4C0BC, 6));
         p.push_back(w.FAD(6));
         return p;
     }},
    {"FlatFan", HwDLPFillFlatFan, false, 7,
     [](const TriangleWords& w) -> std::vector<Packet> {
         std::vector<Packet> p = {kFlatSetUp, w.XY(0x300C807C, 0), w.XY(0x300CA09C, 1)};
         for (int a = 2; a < 6; a += 2) {
             p.push_back(w.XY(0x300CC0BC, a));
             p.push_back(w.FAD(a));
             p.push_back(w.XY(0x300CA09C, a + 1));
             p.push_back(w.FAD(a + 1));
         }
         p.push_back(w.XY(0x300CC0BC, 6));
         p.push_back(w.FAD(6));
         return p;
     }},
};

TEST(DisplayListWords, EveryMemberSendsThePacketsOfItsTable) {
    for (const TriangleMemberWords& m : kMemberWords) {
        SCOPED_TRACE(m.name);
        // Two bytes per pixel, which is why the expected words are built with sixteen set to true.
        Rig rig(0x10000, 2);
        // Mark the ring so that words left unwritten show.
        uint8_t* ring = rig.Board().Memory() + rig.Board().RingBufferOffset(0);
        // Any data word a packet does not list must still read as kUnwritten, so a packet that
        // writes extra words fails.
        for (uint32_t i = 0; i < rig.Board().RingBufferSize(); i += 4) memcpy(ring + i, &kUnwritten, 4);
        Groups groups(m.z);
        groups.Add(m.count);
        m.emit(rig.DD(), groups.Count(), 0, groups.Data());

        const std::vector<Packet> want = m.packets(TriangleWords(groups.Vertices(), true));
        const std::vector<sim::PacketRecord> got = rig.Board().Packets();
        // Stops the loop before indexing past either list when the packet counts differ.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].header, want[i].header) << "packet " << i << std::hex;
            for (size_t k = 0; k < 3; ++k) {
                const uint32_t expected = k < want[i].data.size() ? want[i].data[k] : kUnwritten;
                EXPECT_EQ(got[i].data[k], expected) << "packet " << i << " word " << k + 1 << std::hex;
            }
        }
    }
}

// A strip or fan group of two records writes its prologue (3 packets with Gouraud
// shading, 2 flat) and draws nothing.
TEST(DisplayListWords, TwoRecordGroupsWriteOnlyTheirPrologue) {
    for (const TriangleMemberWords& m : kMemberWords) {
        if (m.count != 7) continue;
        SCOPED_TRACE(m.name);
        // The prologue length is taken from the name: 3 packets for Gouraud members, 2 for flat
        // members.
        const size_t prologue = std::string(m.name).find("Gouraud") != std::string::npos ? 3 : 2;
        Rig rig;
        Groups groups(m.z);
        groups.Add(2);
        m.emit(rig.DD(), groups.Count(), 0, groups.Data());
        const std::vector<sim::PacketRecord> got = rig.Board().Packets();
        EXPECT_TRUE(rig.Board().DrawEvents().empty());
        // The 1 counts the set-up packet that precedes the prologue.
        ASSERT_EQ(got.size(), 1 + prologue);
        Groups seven(m.z); // the table's headers, from a group that has all its records
        seven.Add(7);
        // Only headers are compared, so the sixteen flag here does not affect the result.
        const std::vector<Packet> table = m.packets(TriangleWords(seven.Vertices(), false));
        for (size_t i = 0; i <= prologue; ++i) EXPECT_EQ(got[i].header, table[i].header) << i;
    }
}

// ---- direct stores ------------------------------------------------------------------------------
// Direct primitive alpha: the top five bits of the alpha byte in bits 3-7.
uint32_t DirectAlpha(const SourceVertex& v) { return kAlphaRefWord | ((v.argb >> 24) & 0xF8); }

TEST(DirectWords, StoresFollowTheSlotRotationAndTheDepth) {
    struct Case {
        const char* name;
        DDRenderProc emit;
        bool z;
        int16_t count;
        uint32_t bytesPerPixel;
        std::function<std::vector<Store>(const TriangleWords&, const std::vector<SourceVertex>&)> stores;
    };
    // Stores X and Y for one vertex slot, then Z and colour only when asked, in that order.
    auto load = [](std::vector<Store>& s, const TriangleWords& w, int slot, int i, bool z, bool colour) {
        const uint32_t base = REG_VERTEX(slot);
        s.push_back({base + VS_X, w.X(i)});
        s.push_back({base + VS_Y, w.Y(i)});
        if (z) s.push_back({base + VS_Z, w.Z(i)});
        if (colour) s.push_back({base + VS_ARGB, w.C(i)});
    };
    const Store gouraudSetUp[] = {{REG_PRIM_CMD, kPrimCmdWord | 0xC09},
                                  {REG_RENDER_MODE, kRenderModeWord | 0x1000000},
                                  {REG_PLANE_MASK, kPlaneMaskWord}};
    // Flat set-up writes the plane mask first; Gouraud writes it last.
    const Store flatSetUp[] = {{REG_PLANE_MASK, kPlaneMaskWord},
                               {REG_PRIM_CMD, kPrimCmdWord | 0x10C09},
                               {REG_RENDER_MODE, kRenderModeWord & ~0x1000000u}};
    const Case cases[] = {
        // Strip of 5: slots 1, 2, then 0, 1, 2 with a draw after each; alpha once, at 16 bpp.
        {"ZGouraudStrip 16 bpp", HwFillZGouraudStrip, true, 5, 2,
         [&](const TriangleWords& w, const std::vector<SourceVertex>& v) {
             std::vector<Store> s(std::begin(gouraudSetUp), std::end(gouraudSetUp));
             s.push_back({REG_ALPHA_REF, DirectAlpha(v[0])});
             load(s, w, 1, 0, true, true);
             load(s, w, 2, 1, true, true);
             for (int i = 2; i < 5; ++i) {
                 // (i - 2) % 3 maps records 2, 3, 4 to slots 0, 1, 2.
                 load(s, w, (i - 2) % 3, i, true, true);
                 s.push_back({REG_DRAW, 0});
             }
             return s;
         }},
        // Fan of 5: slots 0, 1, then 2, 1, 2; the flat colour after the coordinates; no
        // alpha at 32 bpp.
        {"FlatFan 32 bpp", HwFillFlatFan, false, 5, 4,
         [&](const TriangleWords& w, const std::vector<SourceVertex>&) {
             std::vector<Store> s(std::begin(flatSetUp), std::end(flatSetUp));
             load(s, w, 0, 0, false, false);
             load(s, w, 1, 1, false, false);
             const int slots[] = {2, 1, 2};
             for (int i = 2; i < 5; ++i) {
                 load(s, w, slots[i - 2], i, false, false);
                 s.push_back({REG_FG_COLOR, w.F(i)});
                 s.push_back({REG_DRAW, 0});
             }
             return s;
         }},
        // Separate flat triangles: colour and alpha of a before the vertices.
        {"ZFlatTriangles 16 bpp", HwFillZFlatTriangles, true, 3, 2,
         [&](const TriangleWords& w, const std::vector<SourceVertex>& v) {
             std::vector<Store> s(std::begin(flatSetUp), std::end(flatSetUp));
             s.push_back({REG_FG_COLOR, w.F(0)});
             s.push_back({REG_ALPHA_REF, DirectAlpha(v[0])});
             for (int i = 0; i < 3; ++i) load(s, w, i, i, true, false);
             s.push_back({REG_DRAW, 0});
             return s;
         }},
        {"GouraudTriangles 32 bpp", HwFillGouraudTriangles, false, 3, 4,
         [&](const TriangleWords& w, const std::vector<SourceVertex>&) {
             std::vector<Store> s(std::begin(gouraudSetUp), std::end(gouraudSetUp));
             for (int i = 0; i < 3; ++i) load(s, w, i, i, false, true);
             s.push_back({REG_DRAW, 0});
             return s;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(0x10000, c.bytesPerPixel);
        // HWDlp 0 selects the direct emitters' register stores. sixteen follows from bytesPerPixel
        // being 2.
        rig.Drawable().HWDlp = 0;
        Groups groups(c.z);
        groups.Add(c.count);
        c.emit(rig.DD(), groups.Count(), 0, groups.Data());
        EXPECT_EQ(DirectStores(rig.Board()),
                  c.stores(TriangleWords(groups.Vertices(), c.bytesPerPixel == 2), groups.Vertices()));
    }
}

// ---- conversions ---------------------------------------------------------------------------------
struct Form {
    const char* name;
    DDRenderProc emit;
    uint32_t dlp;
};
// Pairs each flat-triangle emitter with the HWDlp value of its form.
const Form kFlatForms[] = {{"display list", HwDLPFillFlatTriangles, 1}, {"direct", HwFillFlatTriangles, 0}};

// Drawing to a window's front buffer puts back the 16-pixel alignment of its destination
// and the window bias; the back buffer is not aligned. y runs down from the top row and is
// clamped there; x is not clamped.
TEST(TriangleConversion, WindowAlignmentBiasAndTopClamp) {
    for (const Form& f : kFlatForms) {
        for (uint32_t buffer : {tritest::kGLFront, tritest::kGLBack}) {
            SCOPED_TRACE(std::string(f.name) + (buffer == tritest::kGLBack ? " back" : " front"));
            Rig rig;
            rig.Drawable().HWDlp = f.dlp;
            rig.Window().clip.bounds.left = 37;
            DDContext* dd = rig.DD();
            dd->rasterState.drawBufferMode = buffer;
            dd->windowBiasX = 3;
            dd->windowBiasY = 2;
            Groups groups(false);
            groups.Add(3);
            // Skips the group header to reach record 0, then overwrites its x and y floats.
            uint8_t* first = static_cast<uint8_t*>(groups.Data()) + sizeof(IcdVertexGroup);
            const float x = -20.25f, y = 150.0f; // left of the window and above its top row
            memcpy(first, &x, 4);
            memcpy(first + 4, &y, 4);
            f.emit(dd, groups.Count(), 0, groups.Data());
            const std::vector<sim::DrawEvent> events = rig.Board().DrawEvents();
            ASSERT_EQ(events.size(), 1u);
            // Left 37 lies 5 past a 16-pixel boundary (32 + 5), so the front buffer adds 5. Both
            // buffers subtract windowBiasX 3.
            const float xBias = (float)(-0.4995 - 3.0 + (buffer == tritest::kGLBack ? 0.0 : 5.0));
            // Height 99 + 0.5002 plus windowBiasY 2 gives 101.5002.
            const float yBias = (float)(99.0 + 0.5002 + 2.0);
            EXPECT_EQ(events[0].VertexFloat(0, 0), x + xBias);
            // y = 150 lies above the top row, and the y word reads 0: clamped to the top. The x
            // word is not clamped.
            EXPECT_EQ(events[0].vertex[0][1], 0u);
            const SourceVertex& b = groups.Vertices()[1];
            EXPECT_EQ(events[0].VertexFloat(1, 0), b.x + xBias);
            // Record 1 is not clamped, so it shows the plain bias.
            EXPECT_EQ(events[0].VertexFloat(1, 1), yBias - b.y);
        }
    }
}

// The flat colour is RGB565 at 16 bits per pixel and the colour unchanged at 32; the
// primitive alpha goes to bits 11-15 in packets, to bits 3-7 in direct stores and there
// only at 16 bits per pixel.
TEST(TriangleConversion, FlatColourAndPrimitiveAlpha) {
    struct Case {
        // flat is the expected foreground colour. dlpAlpha and directAlpha are the alpha-reference
        // words for each form; directWritesAlpha says whether the direct form writes one.
        uint32_t bytesPerPixel, colour, flat, dlpAlpha, directAlpha;
        bool directWritesAlpha;
    } cases[] = {
        {2, 0x80FF8040u, 0xFC08u, kAlphaRefWord | 0x8000u, kAlphaRefWord | 0x80u, true},
        {2, 0xFF000000u, 0u, kAlphaRefWord | 0xF800u, kAlphaRefWord | 0xF8u, true},
        {4, 0x80FF8040u, 0x80FF8040u, kAlphaRefWord | 0x8000u, 0, false},
    };
    for (const Case& c : cases) {
        for (const Form& f : kFlatForms) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(c.bytesPerPixel * 8) + " bpp");
            Rig rig(0x10000, c.bytesPerPixel);
            rig.Drawable().HWDlp = f.dlp;
            Groups groups(false);
            groups.Add(3);
            // Offset 8 in record 0 is its colour word.
            uint8_t* colour = static_cast<uint8_t*>(groups.Data()) + sizeof(IcdVertexGroup) + 8;
            memcpy(colour, &c.colour, 4);
            f.emit(rig.DD(), groups.Count(), 0, groups.Data());
            const std::vector<sim::DrawEvent> events = rig.Board().DrawEvents();
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].fgColor, c.flat);
            std::vector<uint32_t> alphaWrites;
            // Collects every write to the alpha register. The display-list form must write exactly
            // one, and direct at 32 bpp must write none.
            for (const sim::RegisterWrite& w : rig.Board().Writes())
                if (w.reg == REG_ALPHA_REF) alphaWrites.push_back(w.value);
            if (f.dlp)
                EXPECT_EQ(alphaWrites, std::vector<uint32_t>{c.dlpAlpha});
            else if (c.directWritesAlpha)
                EXPECT_EQ(alphaWrites, std::vector<uint32_t>{c.directAlpha});
            else
                EXPECT_TRUE(alphaWrites.empty());
        }
    }
}

} // namespace
