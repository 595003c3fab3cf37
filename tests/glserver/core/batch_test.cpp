// The escape entry and the batch interpreter, driven through ClientGLDrvEscape by the
// ICD client model with the server's objects linked in.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>
#include <tuple>

#include "server_fixture.h"
#include "soft/texture.h"

namespace {

using servertest::ServerFixture;

// The procedures validation would choose, replaced by probes that record their calls.
void ProbeRender(DDContext*, uint32_t groupCount, int32_t flags, void* firstGroup) {
    probe::Record("render", {probe::Arg(groupCount), probe::Arg(flags), probe::Arg(firstGroup)});
}
void ProbeValidate(DDContext* dd) {
    probe::Record("validate", {probe::Arg(dd->dirtyFlags)});
    dd->dirtyFlags = 0;
}

class ServerTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        SetOptions("HWAccel", 0); // batches run without the engine's set-up and restore
        window_ = NewWindow(10, 20, 100, 80);
    }

    // Names of the recorded calls.
    static std::vector<std::string> Calls() {
        std::vector<std::string> names;
        for (const probe::Call& c : probe::Calls()) names.push_back(c.name);
        return names;
    }
    // A primitive message of `mark` empty groups; its group count reaches the render probe.
    static void Marker(sim::IcdBatch& batch, uint32_t mark) {
        const std::vector<uint8_t> groups(mark * sizeof(IcdVertexGroup), 0);
        batch.addPrimitive(MSG_Points, mark, groups.data(), (uint32_t)groups.size());
    }
    // The marks of the primitive messages that ran, in order.
    static std::vector<uint64_t> Markers() {
        std::vector<uint64_t> marks;
        for (const probe::Call& c : probe::Calls())
            if (c.name == "render") marks.push_back(c.args[0]);
        return marks;
    }
    static const probe::Call* Find(const std::string& name) {
        for (const probe::Call& c : probe::Calls())
            if (c.name == name) return &c;
        return nullptr;
    }

    // A context made current on the window, its mapping exchanged once, with probes in
    // the validation and render slots and nothing left to validate.
    IcdContext* Ready() {
        IcdContext* gc = ServerFixture::Ready(window_);
        sim::IcdBatch first;
        EXPECT_EQ(client_.attention(window_, first), 1);
        DDContext* dd = DDOf(gc);
        dd->validateProc = ProbeValidate;
        dd->renderPoints = dd->renderLines = dd->renderPolylines = ProbeRender;
        dd->renderTriangles = dd->renderStrip = dd->renderFan = ProbeRender;
        // The texture entries act on the texture state InitDDContext would set up.
        __glDDInitTextureState(dd);
        dd->dirtyFlags = 0;
        probe::Calls().clear();
        return gc;
    }

    HWND window_ = 0;
};

TEST_F(ServerTest, QueryEscSupportAnswersOnlyTheTwoOpenGLEscapes) {
    struct Case {
        uint32_t escape;
        int32_t expected;
    } cases[] = {{0x1100, 1}, {0x1101, 1}, {8, 0}, {0x1102, 0}, {0, 0}, {0x9003, 0}};
    for (const Case& c : cases) EXPECT_EQ(client_.queryEscSupport(c.escape), c.expected) << std::hex << c.escape;
}

TEST_F(ServerTest, GetInfoWritesVersionsAndNameOnlyForInputWordZero) {
    IcdGetInfoReply reply;
    memset(&reply, 0xCC, sizeof reply);
    EXPECT_EQ(client_.getInfo(1, &reply), 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&reply);
    for (size_t i = 0; i < sizeof reply; ++i) ASSERT_EQ(bytes[i], 0xCC) << "byte " << i << " written";

    EXPECT_EQ(client_.getInfo(0, &reply), 1);
    EXPECT_EQ(reply.version, 2u);
    EXPECT_EQ(reply.driverVersion, 2u);
    EXPECT_STREQ(reply.driverName, "vezuror");
}

TEST_F(ServerTest, UnknownCommandsGiveZeroAndDoNothing) {
    IcdContext* gc = Ready();
    IcdThreadRecord before = *GetThreadRecord();
    IcdContext* glBefore = __gl;
    for (uint32_t code : {0u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 18u, 0x100u}) {
        uintptr_t out = 0xABCD;
        EXPECT_EQ(client_.command(code, window_, reinterpret_cast<uintptr_t>(gc), 1, 0, &out), 0) << code;
        EXPECT_EQ(out, 0xABCDu) << code;
    }
    EXPECT_TRUE(probe::Calls().empty());
    // Field by field: the record's padding on x86-64 is never written.
    auto fields = [](const IcdThreadRecord& t) {
        return std::tuple{t.currentBatch, t.procTable, t.reserved[0], t.reserved[1], t.currentContext, t.contextLife};
    };
    EXPECT_EQ(fields(before), fields(*GetThreadRecord()));
    EXPECT_EQ(__gl, glBefore);
}

TEST_F(ServerTest, CommandsOnAWindowWithoutPixelFormatGiveZero) {
    IcdThreadRecord* thread = GetThreadRecord();
    thread->procTable = nullptr;
    sim::IcdBatch batch;
    EXPECT_EQ(client_.makeCurrent(0x77, nullptr, 0x999), 0);
    EXPECT_EQ(thread->procTable, glSrvSbProcTable) << "make-current sets the decoder table first";
    EXPECT_EQ(client_.attention(0x999, batch), 0);
    EXPECT_EQ(client_.swapBuffers(0x999), 0);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ServerTest, CreateWritesTheContextToTheOutputWord) {
    uintptr_t out = 0;
    std::vector<uint8_t> record(sizeof(IcdContext));
    EXPECT_EQ(client_.command(ICDCMD_CREATECONTEXT, 0, reinterpret_cast<uintptr_t>(record.data()), 2, 0, &out), 1);
    EXPECT_EQ(out, reinterpret_cast<uintptr_t>(record.data()));
    EXPECT_EQ(client_.command(ICDCMD_DELETECONTEXT, reinterpret_cast<uintptr_t>(record.data())), 1);
    EXPECT_EQ(client_.command(ICDCMD_CREATECONTEXT, 0, 0, 2, 0, &out), 0);
    EXPECT_EQ(out, 0u);
}

// Every decoder kind in one batch: fixed messages, the primitive (V1), texture-name
// (V2, V3) and pixel-map (V4) messages, each reaching its entry with its operands.
TEST_F(ServerTest, MixedBatchReachesEveryDecoderInOrder) {
    Ready();
    sim::IcdBatch batch;
    batch.add<MsgWordFloat>(MSG_AlphaFunc) = {MSG_AlphaFunc, 0x204, 0.5f, 0};
    batch.addWord(MSG_Enable, 0x40);
    // Three empty groups, the first with flags 0x0403.
    uint8_t groups[24] = {0, 0, 3, 4};
    batch.addPrimitive(MSG_TriangleStrip, 3, groups, sizeof groups);
    batch.add<MsgBindTexture>(MSG_BindTexture) = {MSG_BindTexture, 1, 8, 0x88};
    const uint32_t deleteAt = batch.tail();
    batch.addDeleteTextures({7, 8, 9});
    batch.add<MsgClearDepth>(MSG_ClearDepth).depth = 0.25;
    batch.addTextureNames(MSG_GenTextures, {1, 2});
    uint32_t map[4] = {1, 2, 3, 4};
    batch.addPixelMap(MSG_PixelMapuiv, 0xC70, 4, map, sizeof map);
    batch.add<MsgBindTexture>(MSG_BindTexture) = {MSG_BindTexture, 0, 5, 0};
    batch.addTextureNames(MSG_PrioritizeTextures, {5}, {0.75f});
    auto& scissor = batch.add<MsgScissor>(MSG_Scissor);
    scissor.x = -3;
    scissor.y = 4;
    scissor.width = 50;
    scissor.height = 60;
    batch.addPrimitive(MSG_Points, 1, groups, 5);
    batch.add<MsgColorMask>(MSG_ColorMask) = {MSG_ColorMask, 1, 0, 1, 0};
    batch.addWord(MSG_ProjectionType, 3);

    EXPECT_EQ(client_.attention(window_, batch), 1);
    // Enable marks everything changed and Scissor the scissor box: each primitive after
    // them validates first.
    std::vector<std::string> expected = {"validate", "render", "validate", "render"};
    EXPECT_EQ(Calls(), expected);

    const DDContext* dd = DDOf(__gl);
    EXPECT_EQ(dd->rasterState.alphaFunc, 0x204u);
    EXPECT_EQ(dd->rasterState.alphaRef, 0.5f);
    EXPECT_EQ(dd->enableFlags, 0x40u);
    EXPECT_EQ(dd->depthState.depthClear, 0.25);
    // The three names are rewritten in place: the bound 8 gives its client value back and
    // its target the default object.
    const uint32_t* deleted = reinterpret_cast<const MsgDeleteTextures*>(batch.data() + deleteAt)->names;
    EXPECT_EQ(std::vector<uint32_t>(deleted, deleted + 3), (std::vector<uint32_t>{0, 0x88, 0}));
    EXPECT_EQ(dd->textureParams[1].name, 0u);
    const PixelMapRef& iToI = dd->pixelMaps[0];
    ASSERT_EQ(iToI.size, 4);
    EXPECT_EQ(std::vector<int32_t>(static_cast<const int32_t*>(iToI.table), static_cast<const int32_t*>(iToI.table) + 4),
              (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(dd->textureParams[0].name, 5u);
    EXPECT_EQ(dd->textureParams[0].priority, 0.75f) << "priorities follow the names";
    EXPECT_EQ(std::vector<int32_t>(dd->scissorBox, dd->scissorBox + 4), (std::vector<int32_t>{-3, 4, 50, 60}));
    EXPECT_EQ(std::vector<uint8_t>(dd->rasterState.colorMask, dd->rasterState.colorMask + 4),
              (std::vector<uint8_t>{1, 0, 1, 0}));
    EXPECT_EQ(dd->projectionType, 3u);
    const probe::Call* render = Find("render");
    EXPECT_EQ(render->args[0], 3u);
    EXPECT_EQ(render->args[1], (uint64_t)0x0403) << "flags word of the first group (int16 at 0x0E)";
}

TEST_F(ServerTest, EndCodesStopTheBatch) {
    Ready();
    for (uint32_t end : {0u, 0x154u, 0x1000u, 0xFFFFFFFFu, 0x0Au, 0x151u}) {
        probe::Calls().clear();
        sim::IcdBatch batch;
        Marker(batch, 1);
        batch.addWord(end, 0);
        Marker(batch, 2);
        EXPECT_EQ(client_.attention(window_, batch), 1);
        EXPECT_EQ(Markers(), std::vector<uint64_t>{1}) << std::hex << end;
    }
}

// More than a batch holds: the client sends each full batch and goes on in an empty one,
// and the server runs every message once, in order.
TEST_F(ServerTest, MessagesBeyondOneBatchRunInOrderAcrossTheBatchesSent) {
    Ready();
    sim::IcdBatch batch;
    client_.sendWhenFull(window_, batch);
    std::vector<uint64_t> marks;
    for (uint32_t mark = 1; mark <= 600; ++mark) {
        Marker(batch, mark % 40 + 1); // up to 41 groups: several marks fill a batch
        marks.push_back(mark % 40 + 1);
    }
    EXPECT_EQ(client_.attention(window_, batch), 1);
    EXPECT_GE(batch.sent(), 2u);
    EXPECT_EQ(client_.refused(), 0u);
    EXPECT_EQ(Markers(), marks);
}

TEST_F(ServerTest, AnEmptyBatchStillExchangesTheMapping) {
    Ready();
    sim::IcdBatch batch;
    IcdBatchHeader* h = batch.header();
    h->xScale = 2.0f; // a mapping the server did not hand out
    EXPECT_EQ(client_.attention(window_, batch), 1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(h->mappingReset, 1u);
    EXPECT_EQ(h->xScale, 1.0f);
    EXPECT_EQ(h->drawableWidth, 100);
    EXPECT_EQ(h->drawableHeight, 80);
}

// Variable lengths: each message steps exactly as its rule says; lengths that would not
// move forward end the batch instead of running the same message for ever.
TEST_F(ServerTest, VariableLengthsStepExactlyOrEndTheBatch) {
    Ready();
    struct Case {
        const char* what;
        std::vector<uint8_t> message; // followed directly by a marker
        bool markerRuns;
    };
    auto bytes = [](std::initializer_list<uint32_t> words, size_t size) {
        std::vector<uint8_t> v(size, 0);
        memcpy(v.data(), std::data(words), std::min(size, words.size() * 4));
        return v;
    };
    std::vector<Case> cases = {
        // V3 with L = 13 advances by 32 bytes.
        {"V3 L=13", bytes({MSG_GenTextures, 13, 0}, 32), true},
        // V1 with L = 5 advances by 32.
        {"V1 L=5", bytes({MSG_Triangles, 0, 5}, 32), true},
        // Lengths that leave the batch end it (0xFFFFFFF0 would move on by 4 GB).
        {"V1 L=0xFFFFFFF0", bytes({MSG_Triangles, 0, 0xFFFFFFF0u}, 32), false},
        {"V1 L=0x8000", bytes({MSG_Triangles, 0, 0x8000}, 32), false},
        {"V4 L=0x8000", bytes({MSG_PixelMapfv, 0, 0, 0x8000}, 32), false},
        {"V4 L=36", bytes({MSG_PixelMapfv, 0, 0, 36}, 40), false},
        // V4 advances by exactly L.
        {"V4 L=40", bytes({MSG_PixelMapfv, 0, 0, 40}, 40), true},
        {"V4 L=7", bytes({MSG_PixelMapfv, 0, 0, 7}, 32), false},
        {"V4 L=0", bytes({MSG_PixelMapfv, 0, 0, 0}, 32), false},
        // V3 with L = -19: ((L + 19) & ~7) is 0.
        {"V3 L=-19", bytes({MSG_GenTextures, 0xFFED, 0}, 32), false},
        // V2 with L = -100: the step is negative.
        {"V2 L=-100", bytes({MSG_DeleteTextures, 0, 0, 0xFF9C}, 32), false},
    };
    for (const Case& c : cases) {
        probe::Calls().clear();
        sim::IcdBatch batch;
        batch.addRaw(c.message.data(), (uint32_t)c.message.size());
        Marker(batch, 9);
        Marker(batch, 9); // keeps the region after a short step readable
        EXPECT_EQ(client_.attention(window_, batch), 1) << c.what;
        const std::vector<uint64_t> markers = Markers();
        const bool ran = std::find(markers.begin(), markers.end(), 9u) != markers.end();
        EXPECT_EQ(ran, c.markerRuns) << c.what;
    }
}

TEST_F(ServerTest, QueriesWriteOnlyTheResultWord) {
    Ready();
    struct Case {
        uint32_t code;
        uint32_t expected;
    } cases[] = {{MSG_GetError, 0}, {MSG_IsTexture, 0}, {MSG_AreTexturesResident, 1}};
    for (const Case& c : cases) {
        sim::IcdBatch batch;
        IcdBatchHeader* h = batch.header();
        h->result = 0x5555;
        h->mappingReset = 0x77;
        h->xScale = h->yScale = 1.0f; // the mapping the server handed out: left alone
        h->drawableWidth = 3;
        if (c.code == MSG_AreTexturesResident) {
            batch.add<MsgAreTexturesResident>(c.code);
        } else {
            batch.addWord(c.code, 42);
        }
        std::vector<uint8_t> before(batch.data(), batch.data() + sizeof(IcdBatchHeader));
        EXPECT_EQ(client_.attention(window_, batch), 1);
        EXPECT_EQ(h->result, c.expected) << std::hex << c.code;
        h->result = 0x5555;
        EXPECT_EQ(memcmp(before.data(), batch.data(), sizeof(IcdBatchHeader)), 0) << std::hex << c.code;
    }
}

TEST_F(ServerTest, ValidationRunsOnceBeforeAPrimitiveOnlyWhenDirty) {
    IcdContext* gc = Ready();
    uint8_t group[8] = {};
    sim::IcdBatch batch;
    batch.addPrimitive(MSG_Lines, 1, group, sizeof group);
    batch.addPrimitive(MSG_Lines, 1, group, sizeof group);
    gc->dd.dirtyFlags = 0x200;
    EXPECT_EQ(client_.attention(window_, batch), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"validate", "render", "render"}));
    EXPECT_EQ(Find("validate")->args[0], 0x200u);
}

// A thread that was running before the library attached has no record; it gets one
// on its first command.
TEST_F(ServerTest, AThreadWithoutRecordGetsOneOnFirstUse) {
    IcdContext* gc = Ready();
    int32_t result = -1;
    bool hadRecord = true;
    std::thread t([&] {
        hadRecord = TlsGetValue(dwTlsIndex) != nullptr;
        result = client_.makeCurrent(0x77, gc, window_);
        GLUnInitializeThread();
    });
    t.join();
    EXPECT_FALSE(hadRecord);
    EXPECT_EQ(result, 1);
}

// A record another thread created again, whether over the live context or after deleting
// it (the client's memory comes back at the same address), is a new context: this thread's
// next batch is refused, not answered 1 and drawn on whatever the other thread bound it to.
TEST_F(ServerTest, ABatchOnARecordAnotherThreadCreatedAgainIsRefused) {
    const struct {
        const char* name;
        bool deleteFirst;
        bool bindElsewhere;
    } cases[] = {
        {"created over the live context", false, false},
        {"created over it and made current on another window", false, true},
        {"deleted, created again and made current on another window", true, true},
    };
    IcdContext* gc = Ready();
    const HWND other = NewWindow(200, 20, 60, 40);
    ASSERT_EQ(SetFormat(other, 2), 1);
    for (const auto& c : cases) {
        uintptr_t created = 0;
        int32_t bound = -1;
        std::thread t([&] {
            const auto record = reinterpret_cast<uintptr_t>(gc);
            if (c.deleteFirst) client_.command(ICDCMD_DELETECONTEXT, record);
            client_.command(ICDCMD_CREATECONTEXT, 0, record, 2, 0, &created);
            if (c.bindElsewhere) bound = client_.makeCurrent(0x78, gc, other);
            GLUnInitializeThread();
        });
        t.join();
        ASSERT_EQ(created, reinterpret_cast<uintptr_t>(gc)) << c.name;
        EXPECT_EQ(bound, c.bindElsewhere ? 1 : -1) << c.name;
        sim::IcdBatch batch;
        batch.addPrimitive(MSG_Points, 1, nullptr, 0);
        EXPECT_EQ(client_.attention(window_, batch), 0) << c.name;
        EXPECT_EQ(client_.makeCurrent(0x77, gc, window_), 1) << c.name << ": made current as any other";
        sim::IcdBatch again;
        EXPECT_EQ(client_.attention(window_, again), 1) << c.name;
    }
}

} // namespace
