// The server driven as a hostile or buggy client would drive it: escapes with missing or
// short buffers, batches whose lengths and counts do not fit, messages cut by the end of
// the 32 KB batch, contexts used before their defaults, across windows, after release,
// after deletion or never created. Each gives 0 or draws what it can; none reaches
// memory the server does not own (the sanitizers watch every case).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include "icd/gl_enums.h"
#include "plat/win16.h"
#include "server_fixture.h"

namespace {

using servertest::Config;
using servertest::ServerFixture;

// Vertex groups as the client lays them out.
class Groups {
public:
    // A group of `count` vertices of layout `flags`, spread over a 40 × 40 area from (4, 4).
    Groups& Add(uint16_t flags, int16_t count, uint32_t argb = 0xFF00FF00u) {
        std::vector<IcdVertexData> vertices((size_t)std::max<int16_t>(count, 0));
        for (int i = 0; i < count; ++i) {
            IcdVertexData& v = vertices[(size_t)i];
            v.x = 4.0f + (float)(i / 2) * (40.0f / (float)(count > 2 ? count / 2 : 1));
            v.y = (i & 1) ? 44.0f : 4.0f;
            v.z = 0x100u * (uint32_t)i;
            v.packedColor = argb;
            v.rgba[0] = v.rgba[1] = v.rgba[2] = v.rgba[3] = 1.0f;
        }
        return Add(flags, vertices, count);
    }
    // A group of the vertices given; `count` is what its head claims.
    Groups& Add(uint16_t flags, const std::vector<IcdVertexData>& vertices, int16_t count) {
        IcdVertexGroup head{count, flags, 0};
        const auto* h = reinterpret_cast<const uint8_t*>(&head);
        bytes_.insert(bytes_.end(), h, h + sizeof head);
        for (const IcdVertexData& v : vertices) {
            uint8_t record[96];
            const uint32_t n = IcdWriteVertex(record, flags, v);
            bytes_.insert(bytes_.end(), record, record + n);
        }
        ++count_;
        return *this;
    }
    uint32_t Count() const { return count_; }
    const uint8_t* Data() const { return bytes_.data(); }
    uint32_t Bytes() const { return (uint32_t)bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
    uint32_t count_ = 0;
};

// One primitive message with the group count and length given (not necessarily those of
// the groups), as its bytes.
std::vector<uint8_t> Primitive(uint32_t code, uint32_t groupCount, const Groups& g, uint32_t length) {
    std::vector<uint8_t> m((length + 27) & ~7u, 0);
    const uint32_t words[3] = {code, groupCount, length};
    memcpy(m.data(), words, sizeof words);
    memcpy(m.data() + ICD_PRIMITIVE_GROUPS_OFFSET, g.Data(), std::min(g.Bytes(), length));
    return m;
}

// Makes `message` the batch's only message, ending exactly where the 32 KB batch ends.
void AtBatchEnd(sim::IcdBatch& batch, const std::vector<uint8_t>& message) {
    const uint32_t at = ICD_BATCH_BYTES - (uint32_t)message.size();
    memcpy(batch.data() + at, message.data(), message.size());
    batch.header()->firstMessage = at;
}

class Hostile : public ServerFixture {
protected:
    explicit Hostile(const sim::MachineConfig& config = Config(2)) : ServerFixture(config) {}

    void SetUp() override {
        ServerFixture::SetUp();
        SetOptions("HWAccel", 0);
    }

    // A context made current on `window` with its defaults and the state given.
    IcdContext* Drawing(HWND window, const std::function<void(sim::IcdBatch&)>& state = {}, int32_t format = 2) {
        IcdContext* gc = Ready(window, format);
        sim::IcdBatch batch;
        batch.addWord(MSG_InitDDContext, 0);
        batch.addWord(MSG_ShadingModel, GL_SMOOTH);
        if (state) state(batch);
        EXPECT_EQ(client_.attention(window, batch), 1);
        return gc;
    }

    int32_t Run(HWND window, const std::function<void(sim::IcdBatch&)>& fill) {
        sim::IcdBatch batch;
        fill(batch);
        const int32_t result = client_.attention(window, batch);
        EXPECT_EQ(PlatWin16LockDepth(), 0);
        EXPECT_EQ(PlatHeldCriticalSections(), 0);
        return result;
    }
};

// ---- escapes ---------------------------------------------------------------------------------

TEST_F(Hostile, EscapesWithMissingOrShortBuffersGiveZeroAndTouchNothing) {
    HWND window = NewWindow(30, 30, 64, 48);
    ASSERT_EQ(SetFormat(window, 2), 1);
    std::vector<uint8_t> record(sizeof(IcdContext), 0);
    IcdCommandBlock create{};
    create.command = ICDCMD_CREATECONTEXT;
    create.operand2 = reinterpret_cast<uintptr_t>(record.data());
    create.operand3 = 2;
    const uint32_t zero = 0, askCmd = OPENGL_CMD;
    struct Case {
        const char* what;
        int32_t escape;
        const void* input; // copied into a heap block of exactly `inputSize` bytes; null: none
        int32_t inputSize;
        int32_t outputSize; // a heap block of exactly this size; -1: none
    } cases[] = {
        {"QUERYESCSUPPORT without input", QUERYESCSUPPORT, nullptr, 0, -1},
        {"QUERYESCSUPPORT with 2 bytes", QUERYESCSUPPORT, &askCmd, 2, -1},
        {"OPENGL_GETINFO without input", OPENGL_GETINFO, nullptr, 0, 300},
        {"OPENGL_GETINFO without output", OPENGL_GETINFO, &zero, 4, -1},
        {"OPENGL_GETINFO with 8 bytes of output", OPENGL_GETINFO, &zero, 4, 8},
        {"OPENGL_GETINFO with a reply one byte short", OPENGL_GETINFO, &zero, 4, 8 + ICD_DRIVER_NAME_MAX},
        {"OPENGL_CMD without input", OPENGL_CMD, nullptr, 0, 8},
        {"OPENGL_CMD with half a command block", OPENGL_CMD, &create, (int32_t)sizeof create / 2, 8},
        {"OPENGL_CMD one byte short", OPENGL_CMD, &create, (int32_t)sizeof create - 1, 8},
        {"create without output", OPENGL_CMD, &create, (int32_t)sizeof create, -1},
        {"create with 2 bytes of output", OPENGL_CMD, &create, (int32_t)sizeof create, 2},
    };
    for (const Case& c : cases) {
        std::unique_ptr<uint8_t[]> input, output;
        if (c.input) {
            input.reset(new uint8_t[c.inputSize]);
            memcpy(input.get(), c.input, c.inputSize);
        }
        if (c.outputSize >= 0) {
            output.reset(new uint8_t[c.outputSize]);
            memset(output.get(), 0xCC, c.outputSize);
        }
        EXPECT_EQ(client_.escape(c.escape, c.inputSize, input.get(), c.outputSize < 0 ? 0 : c.outputSize,
                                 output.get()),
                  0)
            << c.what;
        for (int32_t i = 0; i < c.outputSize; ++i) ASSERT_EQ(output[i], 0xCC) << c.what << ": byte " << i;
        for (uint8_t b : record) ASSERT_EQ(b, 0) << c.what << ": the context record was written";
    }
    // The same calls with whole buffers work.
    IcdGetInfoReply reply{};
    EXPECT_EQ(client_.getInfo(0, &reply), 1);
    EXPECT_EQ(client_.queryEscSupport(OPENGL_CMD), 1);
}

// ---- batches ---------------------------------------------------------------------------------

// Messages cut by the end of the batch, and primitive messages whose group counts claim
// more than their lengths hold: the batch ends, or the walk stops at the last whole group.
TEST_F(Hostile, NothingIsReadPastAMessageOrTheBatch) {
    HWND window = NewWindow(20, 16, 64, 48);
    Drawing(window);
    Groups three;
    three.Add(ICD_VTX_PACKED, 3);
    Groups strips;
    strips.Add(ICD_VTX_PACKED, 4).Add(ICD_VTX_PACKED, 4);
    std::vector<uint8_t> rasterPos(8, 0); // a 160-byte message with only 8 bytes left
    const uint32_t code = MSG_RasterPos;
    memcpy(rasterPos.data(), &code, 4);
    std::vector<uint8_t> pixelMap(IcdMsgSize<MsgPixelMap>(), 0); // its length runs past the batch
    const uint32_t map[4] = {MSG_PixelMapfv, 0xC70, 4, 0x10000};
    memcpy(pixelMap.data(), map, sizeof map);
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
    } cases[] = {
        {"triangles: 5000 groups claimed, one held", Primitive(MSG_Triangles, 5000, three, three.Bytes())},
        {"strip: the second group's records cut by the length",
         Primitive(MSG_TriangleStrip, 2, strips, 8 + 4 * 12 + 8)},
        {"points: a group count of 2^32 - 1", Primitive(MSG_Points, 0xFFFFFFFFu, three, three.Bytes())},
        {"a fixed-size message cut by the end", rasterPos},
        {"a pixel map 64 KB long", pixelMap},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(window, [&](sim::IcdBatch& b) { AtBatchEnd(b, c.message); }), 1) << c.what;
        EXPECT_EQ(machine_.board().Faults().size(), 0u) << c.what;
    }
}

// A primitive message on a second context made current on a window whose drawable another
// context already sized, before any InitDDContext: its render slots were never chosen.
TEST_F(Hostile, APrimitiveBeforeTheDefaultsOnASecondContext) {
    HWND window = NewWindow(20, 16, 64, 48);
    Drawing(window);
    IcdContext* second = Create(2);
    ASSERT_EQ(client_.makeCurrent(0x77, second, window), 1);
    Groups g;
    g.Add(ICD_VTX_PACKED, 3);
    EXPECT_EQ(Run(window, [&](sim::IcdBatch& b) { b.addPrimitive(MSG_Triangles, g.Count(), g.Data(), g.Bytes()); }),
              1);
}

// Records the server never created, or deleted, are refused: make-current gives 0 and no
// batch runs on them; delete and release leave them alone.
TEST_F(Hostile, ContextRecordsTheServerDoesNotKnowAreRefused) {
    HWND window = NewWindow(20, 16, 64, 48);
    IcdContext* gc = Drawing(window);
    ASSERT_EQ(client_.releaseContext(gc), 1);
    std::vector<uint8_t> stranger(sizeof(IcdContext), 0xAB);
    auto* fake = reinterpret_cast<IcdContext*>(stranger.data());
    EXPECT_EQ(client_.makeCurrent(0x77, fake, window), 0);
    const std::vector<uint8_t> before = stranger;
    EXPECT_EQ(client_.command(ICDCMD_RELEASECONTEXT, reinterpret_cast<uintptr_t>(fake)), 1);
    EXPECT_EQ(client_.command(ICDCMD_DELETECONTEXT, reinterpret_cast<uintptr_t>(fake)), 1);
    EXPECT_EQ(stranger, before) << "release and delete wrote into a record the server does not own";
    EXPECT_EQ(Run(window, [](sim::IcdBatch& b) { b.addWord(MSG_InitDDContext, 0); }), 0) << "no current context";

    // A deleted context is unknown again; the thread that had it current runs nothing.
    ASSERT_EQ(client_.makeCurrent(0x77, gc, window), 1);
    ASSERT_EQ(client_.command(ICDCMD_DELETECONTEXT, reinterpret_cast<uintptr_t>(gc)), 1);
    EXPECT_EQ(client_.makeCurrent(0x77, gc, window), 0);
    EXPECT_EQ(Run(window, [](sim::IcdBatch& b) { b.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT); }), 0);
    // Created again, the record works as a new context.
    uintptr_t out = 0;
    ASSERT_EQ(client_.command(ICDCMD_CREATECONTEXT, 0, reinterpret_cast<uintptr_t>(gc), 2, 0, &out), 1);
    EXPECT_EQ(client_.makeCurrent(0x77, gc, window), 1);
}

// The stencil tables freed by ReleaseDDContext are built again before the next primitive
// reads them, with no state message between.
TEST_F(Hostile, AReleasedContextValidatesBeforeItDrawsAgain) {
    HWND window = NewWindow(20, 16, 64, 48);
    Drawing(window, [](sim::IcdBatch& b) {
        b.addWord(MSG_Enable, ENABLE_STENCIL_TEST);
        b.add<MsgThreeWords>(MSG_StencilFunc) = {MSG_StencilFunc, GL_ALWAYS, 1, 0xFF};
    });
    Groups g;
    g.Add(ICD_VTX_PACKED, 3);
    EXPECT_EQ(Run(window,
                  [&](sim::IcdBatch& b) {
                      b.addPrimitive(MSG_Triangles, g.Count(), g.Data(), g.Bytes());
                      b.addWord(MSG_ReleaseDDContext, 0);
                      b.addPrimitive(MSG_Triangles, g.Count(), g.Data(), g.Bytes());
                      b.addPrimitive(MSG_Points, g.Count(), g.Data(), g.Bytes());
                  }),
              1);
}

// A draw-buffer mode that names no buffer once left the fragment store of an earlier
// validation in place, with a stencil test whose tables the current state no longer builds.
TEST_F(Hostile, AModeThatIsNoDrawBufferLeavesNoStaleFragmentStore) {
    HWND window = NewWindow(20, 16, 64, 48);
    Drawing(window);
    Groups g;
    g.Add(ICD_VTX_PACKED, 3);
    EXPECT_EQ(Run(window,
                  [&](sim::IcdBatch& b) {
                      b.addWord(MSG_Enable, ENABLE_STENCIL_TEST);
                      b.addPrimitive(MSG_Points, g.Count(), g.Data(), g.Bytes());
                      b.addWord(MSG_DrawBuffer, 0x1234);
                      b.addWord(MSG_Enable, 0);
                      b.addWord(MSG_ReleaseDDContext, 0);
                      b.addPrimitive(MSG_Points, g.Count(), g.Data(), g.Bytes());
                  }),
              1);
}

// A context validated with the stencil test on one window and made current on a second
// window that another context sized without stencil memory.
TEST_F(Hostile, AContextMovedToAWindowWithoutStencilMemory) {
    HWND first = NewWindow(10, 10, 64, 48), second = NewWindow(90, 10, 64, 48);
    Groups g;
    g.Add(ICD_VTX_PACKED, 3);
    IcdContext* a = Drawing(first, [&](sim::IcdBatch& b) {
        b.addWord(MSG_Enable, ENABLE_STENCIL_TEST);
        b.addPrimitive(MSG_Triangles, g.Count(), g.Data(), g.Bytes());
    });
    Drawing(second); // sizes the second drawable; its stencil memory is never needed
    ASSERT_EQ(client_.makeCurrent(0x77, a, second), 1);
    EXPECT_EQ(Run(second, [&](sim::IcdBatch& b) { b.addPrimitive(MSG_Triangles, g.Count(), g.Data(), g.Bytes()); }),
              1);
}

// A dithered clear (blue lies between two levels) of red and green far beyond the
// buffer's range clears them to their brightest (the sums with the dither values used to
// overflow).
TEST_F(Hostile, ADitheredClearOfAHugeColourSaturates) {
    HWND window = NewWindow(20, 16, 8, 8);
    Drawing(
        window,
        [](sim::IcdBatch& b) {
            b.addWord(MSG_Enable, ENABLE_DITHER);
            b.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {1e30f, 1e30f, 0.5f, 1e30f}, 0};
            b.addWord(MSG_DrawBuffer, GL_FRONT);
            b.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT);
        },
        1);
    for (uint32_t y = 16; y < 24; ++y)
        for (uint32_t x = 20; x < 28; ++x)
            ASSERT_EQ(machine_.board().ScreenPixel(x, y) & 0xFFE0u, 0xFFE0u) << x << ", " << y;
}

// Pixel rectangles of sizes no buffer or allocation holds record their error and touch
// nothing (their byte counts used to overflow 64 bits on the way); large ones and wild
// zooms draw the window's part only, in time bounded by the window.
TEST_F(Hostile, PixelRectanglesBeyondAnyAllocationAreRefused) {
    HWND window = NewWindow(20, 16, 32, 24);
    DDContext* dd = DDOf(Drawing(window, [](sim::IcdBatch& b) { b.addWord(MSG_DrawBuffer, GL_FRONT); }));
    sim::Board& board = machine_.board();
    constexpr int32_t kHuge = 0x7FFFFFFF;
    struct Case {
        const char* what;
        std::function<void(sim::IcdBatch&)> add;
        uint32_t error;
    } cases[] = {
        {"copy, 2^31 - 1 square",
         [](sim::IcdBatch& b) { b.add<MsgCopyPixels>(MSG_CopyPixels) = {MSG_CopyPixels, 0, 0, kHuge, kHuge, GL_COLOR}; },
         GL_OUT_OF_MEMORY},
        {"copy, 2^20 square",
         [](sim::IcdBatch& b) {
             b.add<MsgCopyPixels>(MSG_CopyPixels) = {MSG_CopyPixels, -5, -5, 1 << 20, 1 << 20, GL_COLOR};
         },
         GL_OUT_OF_MEMORY},
        {"copy, negative width",
         [](sim::IcdBatch& b) { b.add<MsgCopyPixels>(MSG_CopyPixels) = {MSG_CopyPixels, 0, 0, -1, 4, GL_COLOR}; },
         GL_INVALID_VALUE},
        {"draw, 2^31 - 1 square",
         [](sim::IcdBatch& b) {
             b.add<MsgDrawPixels>(MSG_DrawPixels) = {MSG_DrawPixels, kHuge, kHuge, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0};
         },
         GL_OUT_OF_MEMORY},
        {"read, 2^31 - 1 by 2",
         [](sim::IcdBatch& b) {
             b.add<MsgReadPixels>(MSG_ReadPixels) = {MSG_ReadPixels, 0, 0, kHuge, 2, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0};
         },
         GL_OUT_OF_MEMORY},
        // Allowed, and only the window's part is read and drawn.
        {"copy, 4000 square round the window",
         [](sim::IcdBatch& b) {
             b.add<MsgCopyPixels>(MSG_CopyPixels) = {MSG_CopyPixels, -2000, -2000, 4000, 4000, GL_COLOR};
         },
         0},
        // Store modes that place the client's rectangle before its address or past any
        // address space: the client memory is not touched.
        {"draw with skips of 2^31 - 1",
         [](sim::IcdBatch& b) {
             static const uint32_t pixels[16] = {};
             auto& modes = b.add<MsgPixelStoreMode>(MSG_PixelStoreMode);
             const uint32_t unpack[5] = {0, kHuge, kHuge, 1, 4};
             memcpy(modes.unpack, unpack, sizeof unpack);
             modes.pack[4] = 4;
             b.add<MsgDrawPixels>(MSG_DrawPixels) = {MSG_DrawPixels, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, 0,
                                                     reinterpret_cast<uintptr_t>(pixels)};
         },
         GL_INVALID_VALUE},
        {"read with a negative skip",
         [](sim::IcdBatch& b) {
             static uint32_t pixels[16] = {};
             auto& modes = b.add<MsgPixelStoreMode>(MSG_PixelStoreMode);
             const uint32_t pack[5] = {0, 0, (uint32_t)-1000, 0, 4};
             memcpy(modes.pack, pack, sizeof pack);
             modes.unpack[4] = 4;
             b.add<MsgReadPixels>(MSG_ReadPixels) = {MSG_ReadPixels, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, 0,
                                                     reinterpret_cast<uintptr_t>(pixels)};
         },
         GL_INVALID_VALUE},
        {"copy at a zoom of 1e30 and -1e30",
         [](sim::IcdBatch& b) {
             for (float zoom : {1e30f, -1e30f, 3e9f}) {
                 b.add<MsgTwoFloats>(MSG_PixelZoom) = {MSG_PixelZoom, zoom, -zoom, 0};
                 b.add<MsgCopyPixels>(MSG_CopyPixels) = {MSG_CopyPixels, 0, 0, 32, 24, GL_COLOR};
             }
         },
         0},
    };
    for (const Case& c : cases) {
        board.FillRect(board.ScreenOffset(), board.ScreenPitch(), 0, 0, 80, 60, 0x1111);
        dd->errorCode = 0;
        EXPECT_EQ(Run(window, c.add), 1) << c.what;
        EXPECT_EQ(dd->errorCode, c.error) << c.what;
        for (uint32_t y = 0; y < 60; ++y)
            for (uint32_t x = 0; x < 80; ++x) ASSERT_EQ(board.ScreenPixel(x, y), 0x1111u) << c.what << ": " << x << ", " << y;
    }
}

// A window moved between two batches is swapped to where it is now, not where the last
// batch found it: the swap changes the moved window's pixels and nothing else (the window
// manager has painted the desktop where the window was).
TEST_F(Hostile, ASwapAfterAMoveCopiesToTheWindowWhereItIs) {
    HWND window = NewWindow(20, 16, 32, 24);
    Drawing(window, [](sim::IcdBatch& b) {
        b.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {1.0f, 0.0f, 0.0f, 1.0f}, 0};
        b.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT);
    });
    sim::Board& board = machine_.board();
    board.FillRect(board.ScreenOffset(), board.ScreenPitch(), 0, 0, 160, 120, 0x1111);
    ASSERT_TRUE(SetWindowPos(window, 0, 100, 60, 32, 24, SWP_NOZORDER | SWP_NOACTIVATE));
    std::vector<uint32_t> before;
    for (uint32_t y = 0; y < 120; ++y)
        for (uint32_t x = 0; x < 160; ++x) before.push_back(board.ScreenPixel(x, y));
    ASSERT_NE(before[16 * 160 + 20], 0xF800u) << "the old place no longer shows the frame";
    ASSERT_EQ(client_.swapBuffers(window), 1);
    for (uint32_t y = 0; y < 120; ++y)
        for (uint32_t x = 0; x < 160; ++x) {
            const bool in = x >= 100 && x < 132 && y >= 60 && y < 84;
            ASSERT_EQ(board.ScreenPixel(x, y), in ? 0xF800u : before[y * 160 + x]) << x << ", " << y;
        }
}

// A line a client did not clip, thousands of pixels long and hundreds wide, is walked near
// the window only: the fragments it hands on are bounded by the window, not by its length.
uint64_t gFragments = 0;
void CountFragment(DDContext*, IcdColorBuffer*, IcdFragment*) { ++gFragments; }

TEST_F(Hostile, ALineFarBeyondTheWindowIsWalkedNearItOnly) {
    HWND window = NewWindow(20, 16, 32, 24);
    IcdContext* gc = Drawing(window);
    Groups line;
    IcdVertexData a, b;
    a.x = 16.0f - 3000.0f, a.y = 12.0f - 2050.0f, b.x = 16.0f + 3000.0f, b.y = 12.0f + 2050.0f;
    uint8_t records[2][64];
    const uint32_t size = IcdWriteVertex(records[0], ICD_VTX_PACKED, a);
    IcdWriteVertex(records[1], ICD_VTX_PACKED, b);
    std::vector<uint8_t> group(sizeof(IcdVertexGroup) + 2 * size);
    const IcdVertexGroup head{2, ICD_VTX_PACKED, 0};
    memcpy(group.data(), &head, sizeof head);
    memcpy(group.data() + sizeof head, records[0], size);
    memcpy(group.data() + sizeof head + size, records[1], size);
    for (uint32_t smooth : {0u, ENABLE_LINE_SMOOTH}) {
        EXPECT_EQ(Run(window,
                      [&](sim::IcdBatch& b) {
                          b.addWord(MSG_Enable, smooth);
                          b.add<MsgLineWidth>(MSG_LineWidth) = {MSG_LineWidth, 300.0f, 300, 8.0f};
                          b.addPrimitive(MSG_Lines, 1, group.data(), (uint32_t)group.size());
                      }),
                  1);
        DDContext* dd = DDOf(gc);
        ASSERT_EQ(dd->dirtyFlags, 0u);
        dd->fragmentStore = CountFragment;
        gFragments = 0;
        EXPECT_EQ(Run(window, [&](sim::IcdBatch& b) { b.addPrimitive(MSG_Lines, 1, group.data(), (uint32_t)group.size()); }),
                  1);
        EXPECT_GT(gFragments, 0u) << smooth;
        EXPECT_LE(gFragments, 32u * 24u * 64u) << smooth << ": fragments of a 32 x 24 window";
    }
}

// Colour-index contexts (single and double buffered) given wild indexes, clear indexes and
// vertices far off the window: the batch runs to its end, and only the window's pixels
// change.
class HostileEightBit : public Hostile {
protected:
    HostileEightBit() : Hostile(Config(1)) {}
};

TEST_F(HostileEightBit, AWildColourIndexBatchDrawsWithinTheWindowOnly) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    auto vertex = [](float x, float y, float index) {
        IcdVertexData v;
        v.x = x, v.y = y, v.z = 0x8000u, v.index = index;
        return v;
    };
    const uint16_t flags = ICD_VTX_INDEX | ICD_VTX_Z;
    Groups wild;
    // Over the window, with indexes far beyond any palette, negative and not numbers.
    wild.Add(flags, {vertex(-4, -4, 1e30f), vertex(70, -4, -1e30f), vertex(70, 52, nan)}, 3);
    wild.Add(flags, {vertex(-4, 52, inf), vertex(30, 20, -inf), vertex(70, 52, 4e9f)}, 3);
    // Far off the window, and one vertex beyond any coordinate.
    wild.Add(flags, {vertex(-3e4f, 10, 9), vertex(3e4f, 20, 10), vertex(10, 3e4f, 11)}, 3);
    wild.Add(flags, {vertex(-1e30f, 10, 9), vertex(nan, 20, 10), vertex(10, inf, 11)}, 3);

    sim::Board& board = machine_.board();
    const RECT area{20, 16, 84, 64};
    for (int32_t format : {3, 4}) {
        HWND window = NewWindow(area.left, area.top, area.right - area.left, area.bottom - area.top);
        board.FillRect(board.ScreenOffset(), board.ScreenPitch(), 0, 0, 128, 96, 0x5A);
        Drawing(window, {}, format);
        EXPECT_EQ(Run(window,
                      [&](sim::IcdBatch& b) {
                          b.addWord(MSG_DrawBuffer, GL_FRONT);
                          b.addWord(MSG_Enable, ENABLE_DEPTH_TEST | ENABLE_DITHER);
                          for (float clear : {1e30f, nan, -inf}) {
                              b.add<MsgOneFloat>(MSG_ClearIndex) = {MSG_ClearIndex, clear};
                              b.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                          }
                          b.add<MsgPointSize>(MSG_PointSize) = {MSG_PointSize, 300.0f, 300, 300.0f};
                          b.add<MsgLineWidth>(MSG_LineWidth) = {MSG_LineWidth, 300.0f, 300, 8.0f};
                          for (uint32_t code : {MSG_Triangles, MSG_TriangleStrip, MSG_TriangleFan, MSG_Lines,
                                                MSG_PolyLine, MSG_Points})
                              b.addPrimitive(code, wild.Count(), wild.Data(), wild.Bytes());
                          b.addWord(MSG_GetError, 0);
                      }),
                  1)
            << format;
        bool drew = false;
        for (uint32_t y = 0; y < 96; ++y)
            for (uint32_t x = 0; x < 128; ++x) {
                const bool in = (LONG)x >= area.left && (LONG)x < area.right && (LONG)y >= area.top &&
                                (LONG)y < area.bottom;
                if (in)
                    drew |= board.ScreenPixel(x, y) != 0x5Au;
                else
                    ASSERT_EQ(board.ScreenPixel(x, y), 0x5Au) << format << ": " << x << ", " << y;
            }
        EXPECT_TRUE(drew) << format << ": the batch reached the window";
        DestroyWindow(window); // one format per window
    }
}

// ---- the hardware emitters ---------------------------------------------------------------------

class HostileHardware : public Hostile, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        Hostile::SetUp();
        SetOptions("HWAccel", 1);
        SetOptions("HWDlp", GetParam());
    }

    std::vector<uint8_t> Memory() {
        sim::Board& board = machine_.board();
        return {board.Memory(), board.Memory() + board.MemorySize()};
    }
    // The first board byte that changed since `before` outside the spans [from, to) given
    // and the display-list buffers; -1 when there is none.
    int64_t ChangedOutside(const std::vector<uint8_t>& before, std::vector<std::pair<uint32_t, uint32_t>> spans) {
        sim::Board& board = machine_.board();
        std::vector<uint8_t> after = Memory();
        for (int i = 0; i < 4; ++i)
            spans.push_back({board.RingBufferOffset(i),
                             board.RingBufferOffset(i) + board.RingBufferSize() + sim::Board::kRingSlack});
        for (const auto& [from, to] : spans)
            std::copy(before.begin() + from, before.begin() + std::min<uint32_t>(to, board.MemorySize()),
                      after.begin() + from);
        const auto changed = std::mismatch(before.begin(), before.end(), after.begin());
        return changed.first == before.end() ? -1 : changed.first - before.begin();
    }
    // The screen bytes of a window's rectangle.
    std::vector<std::pair<uint32_t, uint32_t>> ScreenRows(int32_t left, int32_t top, int32_t width, int32_t height) {
        sim::Board& board = machine_.board();
        const uint32_t bpp = board.BytesPerPixel();
        std::vector<std::pair<uint32_t, uint32_t>> rows;
        for (int32_t y = top; y < top + height; ++y) {
            const uint32_t row = board.ScreenOffset() + (uint32_t)y * board.ScreenPitch();
            rows.push_back({row + (uint32_t)left * bpp, row + (uint32_t)(left + width) * bpp});
        }
        return rows;
    }
};

// The emitters read records of their own layout only (x, y and the packed colour without
// depth test): a message with a group of 8-byte records draws nothing, instead of reading
// 30 records of 12 bytes past the end of the batch; so does a message with a group that
// carries z; a message of the emitter's own layout draws.
TEST_P(HostileHardware, MessagesWithGroupsOfAnotherLayoutDrawNothing) {
    HWND window = NewWindow(20, 16, 120, 100);
    Drawing(window);
    ASSERT_EQ(DrawableOf(window)->HWAccel, 1u);
    sim::Board& board = machine_.board();
    auto draws = [&](const std::function<void(sim::IcdBatch&)>& fill) {
        board.ClearLogs();
        EXPECT_EQ(Run(window, fill), 1);
        board.RunPending();
        EXPECT_TRUE(board.Faults().empty());
        return board.DrawEvents();
    };

    Groups bare;
    bare.Add(0, 30);
    EXPECT_TRUE(draws([&](sim::IcdBatch& b) { AtBatchEnd(b, Primitive(MSG_TriangleStrip, 1, bare, bare.Bytes())); })
                    .empty());
    Groups mixed;
    mixed.Add(ICD_VTX_PACKED, 5).Add(ICD_VTX_Z | ICD_VTX_PACKED, 6);
    EXPECT_TRUE(
        draws([&](sim::IcdBatch& b) { b.addPrimitive(MSG_TriangleStrip, 2, mixed.Data(), mixed.Bytes()); }).empty());
    Groups own;
    own.Add(ICD_VTX_PACKED, 5, 0x80C0A040u);
    const std::vector<sim::DrawEvent> events =
        draws([&](sim::IcdBatch& b) { b.addPrimitive(MSG_TriangleStrip, 1, own.Data(), own.Bytes()); });
    ASSERT_EQ(events.size(), 3u);
    for (const sim::DrawEvent& e : events)
        for (int s = 0; s < 3; ++s) EXPECT_EQ(e.vertex[s][4], 0x80C0A040u);
}

// A window wholly off the screen still draws into its back buffer, clipped to it: a point
// hundreds of rows past the drawable changes no byte of board memory beyond the block.
TEST_P(HostileHardware, AWindowOffTheScreenDrawsIntoItsBackBufferOnly) {
    sim::Board& board = machine_.board();
    HWND window = NewWindow(20, (int)board.Height() + 40, 32, 24);
    Drawing(window);
    ASSERT_EQ(DrawableOf(window)->HWAccel, 1u);
    IcdVertexData far;
    far.x = 10.0f, far.y = -600.0f, far.packedColor = 0xFFFFFFFFu;
    Groups point;
    point.Add(ICD_VTX_PACKED, {far}, 1);
    const std::vector<uint8_t> before = Memory();
    board.ClearLogs();
    EXPECT_EQ(Run(window,
                  [&](sim::IcdBatch& b) {
                      b.add<MsgPointSize>(MSG_PointSize) = {MSG_PointSize, 6.0f, 6, 6.0f};
                      b.addPrimitive(MSG_Points, point.Count(), point.Data(), point.Bytes());
                      b.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT);
                  }),
              1);
    board.RunPending();
    const std::vector<sim::DrawEvent> draws = board.DrawEvents();
    ASSERT_FALSE(draws.empty()) << "the point reached the chip";
    const uint32_t back = draws.front().destOffset;
    EXPECT_EQ(ChangedOutside(before, {{back, back + draws.front().destPitch * 24}}), -1);
}

// The 2D engine's lines are not clipped: a constant-colour polyline reaching far out of
// the window is drawn by the line engine, which clips, and changes only the window.
TEST_P(HostileHardware, AConstantColourPolylineOutOfTheWindowStaysInIt) {
    sim::Board& board = machine_.board();
    HWND window = NewWindow(20, 16, 32, 24);
    Drawing(window, [](sim::IcdBatch& b) { b.addWord(MSG_DrawBuffer, GL_FRONT); });
    ASSERT_EQ(DrawableOf(window)->HWAccel, 1u);
    std::vector<IcdVertexData> path(4);
    const float xy[4][2] = {{4, 4}, {3000, 12}, {16, 2000}, {-700, -900}};
    for (int i = 0; i < 4; ++i) path[(size_t)i].x = xy[i][0], path[(size_t)i].y = xy[i][1];
    std::vector<uint8_t> group(sizeof(IcdVertexGroup));
    const IcdVertexGroup head{4, ICD_VTX_GROUP_COLOR, 0xFFFF0000u};
    memcpy(group.data(), &head, sizeof head);
    for (const IcdVertexData& v : path) {
        uint8_t record[64];
        group.insert(group.end(), record, record + IcdWriteVertex(record, 0, v));
    }
    const std::vector<uint8_t> before = Memory();
    board.ClearLogs();
    EXPECT_EQ(Run(window, [&](sim::IcdBatch& b) { b.addPrimitive(MSG_PolyLine, 1, group.data(), (uint32_t)group.size()); }),
              1);
    board.RunPending();
    EXPECT_TRUE(board.Faults().empty());
    EXPECT_FALSE(board.DrawEvents().empty()) << "the chip drew the polyline";
    EXPECT_EQ(ChangedOutside(before, ScreenRows(20, 16, 32, 24)), -1);
}

// A window wholly off the screen has no front buffer on it: drawing there changes no
// byte of board memory (the chip drew at the screen's origin, unclipped).
TEST_P(HostileHardware, AWindowOffTheScreenDrawsNothingInItsFrontBuffer) {
    sim::Board& board = machine_.board();
    HWND window = NewWindow(20, (int)board.Height() + 40, 32, 24);
    Drawing(window, [](sim::IcdBatch& b) { b.addWord(MSG_DrawBuffer, GL_FRONT); });
    ASSERT_EQ(DrawableOf(window)->HWAccel, 1u);
    Groups g;
    g.Add(ICD_VTX_PACKED, 4);
    const std::vector<uint8_t> before = Memory();
    EXPECT_EQ(Run(window,
                  [&](sim::IcdBatch& b) {
                      b.addPrimitive(MSG_TriangleStrip, g.Count(), g.Data(), g.Bytes());
                      b.addPrimitive(MSG_Lines, g.Count(), g.Data(), g.Bytes());
                      b.addPrimitive(MSG_Points, g.Count(), g.Data(), g.Bytes());
                  }),
              1);
    board.RunPending();
    EXPECT_TRUE(board.Faults().empty());
    EXPECT_EQ(ChangedOutside(before, {}), -1);
}

// A client that names the back buffer of a single-buffered drawable (it has no back block)
// draws in the window, not through a destination of offset 0 and pitch 0 at the screen's
// top-left corner.
TEST_P(HostileHardware, TheBackBufferOfASingleBufferedDrawableIsTheWindow) {
    sim::Board& board = machine_.board();
    HWND window = NewWindow(20, 16, 32, 24);
    Drawing(window, {}, 1);
    ASSERT_EQ(DrawableOf(window)->HWAccel, 1u);
    const std::vector<uint8_t> before = Memory();
    std::vector<IcdVertexData> corners(3);
    corners[0].x = -8, corners[0].y = -8, corners[1].x = 90, corners[1].y = -8, corners[2].x = -8, corners[2].y = 90;
    for (IcdVertexData& v : corners) v.packedColor = 0xFFFF0000u;
    Groups big;
    big.Add(ICD_VTX_PACKED, corners, 3);
    EXPECT_EQ(Run(window,
                  [&](sim::IcdBatch& b) {
                      b.addWord(MSG_DrawBuffer, GL_BACK);
                      b.addPrimitive(MSG_Triangles, big.Count(), big.Data(), big.Bytes());
                  }),
              1);
    board.RunPending();
    EXPECT_TRUE(board.Faults().empty());
    EXPECT_EQ(ChangedOutside(before, ScreenRows(20, 16, 32, 24)), -1);
}

INSTANTIATE_TEST_SUITE_P(Forms, HostileHardware, ::testing::Values(0u, 1u),
                         [](const ::testing::TestParamInfo<uint32_t>& i) { return i.param ? "List" : "Direct"; });

// ---- locks and the library's life ----------------------------------------------------------------

// A palette change waits while another thread's batch holds the escape lock, so no batch
// reads a palette vector half rewritten.
TEST_F(HostileEightBit, APaletteChangeWaitsForTheRunningBatch) {
    HWND window = NewWindow(20, 16, 64, 48);
    HDC dc = GetDC(window);
    Ready(window, 1, dc);
    IcdWindow* record = Record(window);
    ASSERT_NE(record, nullptr);
    const uint32_t before = record->translation.iUniq;
    std::atomic<bool> locked{false}, sent{false};
    bool waited = false;
    uint32_t duringBatch = 0;
    std::thread batch([&] {
        EnterCriticalSection(&gEscapeLock);
        locked = true;
        while (PlatCriticalSectionWaiters(&gEscapeLock) == 0 && !sent) std::this_thread::yield();
        waited = PlatCriticalSectionWaiters(&gEscapeLock) > 0;
        duringBatch = record->translation.iUniq;
        LeaveCriticalSection(&gEscapeLock);
    });
    while (!locked) std::this_thread::yield();
    SendMessageA(window, WM_PALETTECHANGED, 0, 0);
    sent = true;
    batch.join();
    EXPECT_TRUE(waited) << "the palette vector changed under a running batch";
    EXPECT_EQ(duringBatch, before);
    EXPECT_EQ(record->translation.iUniq, before + 1) << "the palette was read again after the batch";
    ReleaseDC(window, dc);
}

// After the process detach every entry answers 0, and the windows have their own
// procedures back.
TEST_F(Hostile, AfterTheDetachEveryEntryAnswersZero) {
    HWND window = NewWindow(20, 16, 64, 48);
    const LONG_PTR own = GetWindowLongA(window, GWL_WNDPROC);
    Drawing(window);
    ASSERT_NE(GetWindowLongA(window, GWL_WNDPROC), own);
    ASSERT_TRUE(DllInitialize(0, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(GetWindowLongA(window, GWL_WNDPROC), own);
    EXPECT_EQ(client_.queryEscSupport(OPENGL_CMD), 0);
    IcdGetInfoReply reply{};
    EXPECT_EQ(client_.getInfo(0, &reply), 0);
    EXPECT_EQ(client_.swapBuffers(window), 0);
    EXPECT_EQ(client_.describePixelFormat(1, 0, nullptr), 0);
    EXPECT_EQ(DllInitialize(0, DLL_THREAD_ATTACH, nullptr), FALSE);
    EXPECT_TRUE(DllInitialize(0, DLL_PROCESS_DETACH, nullptr)) << "a second detach does nothing";
    ASSERT_TRUE(DllInitialize(0, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(client_.queryEscSupport(OPENGL_CMD), 1);
}

} // namespace
