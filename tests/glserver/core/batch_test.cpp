// The escape entry and the batch interpreter, driven through ClientGLDrvEscape by the
// ICD client model with the server's objects linked in.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <thread>

#include "icdclient.h"
#include "pending.h"
#include "server.h"

WINEXPORT BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason, LPVOID reserved);
WINEXPORT int32_t WINAPI ClientGLDrvEscape(HDC surface, int32_t escape, int32_t inputSize, const void* input,
                                           int32_t outputSize, void* output);

namespace {

const HWND kWindow = 0x1234;

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DllInitialize(0, DLL_PROCESS_ATTACH, nullptr));
        PendingCalls().clear();
    }
    void TearDown() override { DllInitialize(0, DLL_PROCESS_DETACH, nullptr); }

    // Names of the recorded calls, leaving out the per-batch bookkeeping.
    static std::vector<std::string> Calls() {
        std::vector<std::string> names;
        for (const PendingCall& c : PendingCalls())
            if (c.name != "__glDrvAttention" && c.name != "__glDDUpdateDrawableInfo") names.push_back(c.name);
        return names;
    }
    static const PendingCall* Find(const std::string& name) {
        for (const PendingCall& c : PendingCalls())
            if (c.name == name) return &c;
        return nullptr;
    }

    // A context made current on kWindow, ready for batches.
    IcdContext* Ready(sim::IcdClient& client) {
        EXPECT_EQ(client.setPixelFormat(kWindow, 1, nullptr), 1);
        IcdContext* gc = client.createContext(1);
        EXPECT_NE(gc, nullptr);
        EXPECT_EQ(client.makeCurrent(0x77, gc, kWindow), 1);
        PendingCalls().clear();
        return gc;
    }

    sim::IcdClient client_{ClientGLDrvEscape};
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
    IcdContext* gc = Ready(client_);
    IcdThreadRecord before = *GetThreadRecord();
    IcdContext* glBefore = __gl;
    for (uint32_t code : {0u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 18u, 0x100u}) {
        uintptr_t out = 0xABCD;
        EXPECT_EQ(client_.command(code, kWindow, reinterpret_cast<uintptr_t>(gc), 1, 0, &out), 0) << code;
        EXPECT_EQ(out, 0xABCDu) << code;
    }
    EXPECT_TRUE(PendingCalls().empty());
    EXPECT_EQ(memcmp(&before, GetThreadRecord(), sizeof before), 0);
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
    EXPECT_EQ(client_.command(ICDCMD_CREATECONTEXT, 0, 0, 2, 0, &out), 0);
    EXPECT_EQ(out, 0u);
}

// Every decoder kind in one batch: fixed messages, the primitive (V1), texture-name
// (V2, V3) and pixel-map (V4) messages, each reaching its entry with its operands.
TEST_F(ServerTest, MixedBatchReachesEveryDecoderInOrder) {
    Ready(client_);
    sim::IcdBatch batch;
    batch.add<MsgWordFloat>(MSG_AlphaFunc) = {MSG_AlphaFunc, 0x204, 0.5f, 0};
    batch.addWord(MSG_Enable, 0x40);
    uint8_t groups[20] = {1, 2, 3, 4, 5};
    batch.addPrimitive(MSG_TriangleStrip, 3, groups, sizeof groups);
    batch.addDeleteTextures({7, 8, 9});
    batch.add<MsgClearDepth>(MSG_ClearDepth).depth = 0.25;
    batch.addTextureNames(MSG_GenTextures, {1, 2});
    uint32_t map[4] = {1, 2, 3, 4};
    batch.addPixelMap(MSG_PixelMapuiv, 0xC70, 4, map, sizeof map);
    batch.addTextureNames(MSG_PrioritizeTextures, {5}, {0.75f});
    auto& scissor = batch.add<MsgScissor>(MSG_Scissor);
    scissor.x = -3;
    scissor.y = 4;
    scissor.width = 50;
    scissor.height = 60;
    batch.addPrimitive(MSG_Points, 1, groups, 5);
    batch.add<MsgColorMask>(MSG_ColorMask) = {MSG_ColorMask, 1, 0, 1, 0};
    batch.addWord(MSG_ProjectionType, 3);

    EXPECT_EQ(client_.attention(kWindow, batch), 1);
    std::vector<std::string> expected = {"__glsrv_AlphaFunc", "__glsrv_Enable", "render", "__glsrv_DeleteTextures",
                                         "__glsrv_ClearDepth", "__glsrv_GenTextures", "__glsrv_PixelMapuiv",
                                         "__glsrv_PrioritizeTextures", "__glsrv_Scissor", "render",
                                         "__glsrv_ColorMask", "__glsrv_ProjectionType"};
    EXPECT_EQ(Calls(), expected);

    EXPECT_EQ(Find("__glsrv_AlphaFunc")->args, (std::vector<uint64_t>{0x204, std::bit_cast<uint32_t>(0.5f)}));
    EXPECT_EQ(Find("__glsrv_ClearDepth")->args, (std::vector<uint64_t>{std::bit_cast<uint64_t>(0.25)}));
    EXPECT_EQ(Find("__glsrv_DeleteTextures")->args[0], 3u);
    EXPECT_EQ(Find("__glsrv_PixelMapuiv")->args,
              (std::vector<uint64_t>{0xC70, 4, reinterpret_cast<uintptr_t>(map)}));
    const PendingCall* pri = Find("__glsrv_PrioritizeTextures");
    ASSERT_NE(pri, nullptr);
    EXPECT_EQ(pri->args[0], 1u);
    EXPECT_EQ(*reinterpret_cast<const float*>(pri->args[2]), 0.75f) << "priorities follow the names";
    EXPECT_EQ(Find("__glsrv_Scissor")->args, (std::vector<uint64_t>{(uint64_t)(int64_t)-3, 4, 50, 60}));
    EXPECT_EQ(Find("__glsrv_ColorMask")->args, (std::vector<uint64_t>{1, 0, 1, 0}));
    const PendingCall* render = Find("render");
    EXPECT_EQ(render->args[0], 3u);
    EXPECT_EQ(render->args[1], (uint64_t)0x0403) << "flags word of the first group (int16 at 0x0E)";
}

TEST_F(ServerTest, EndCodesStopTheBatch) {
    Ready(client_);
    for (uint32_t end : {0u, 0x154u, 0x1000u, 0xFFFFFFFFu, 0x0Au, 0x151u}) {
        PendingCalls().clear();
        sim::IcdBatch batch;
        batch.addWord(MSG_Clear, 1);
        batch.addWord(end, 0);
        batch.addWord(MSG_Clear, 2);
        EXPECT_EQ(client_.attention(kWindow, batch), 1);
        EXPECT_EQ(Calls(), std::vector<std::string>{"__glsrv_Clear"}) << std::hex << end;
    }
}

TEST_F(ServerTest, AnEmptyBatchStillExchangesTheMapping) {
    Ready(client_);
    sim::IcdBatch batch;
    EXPECT_EQ(client_.attention(kWindow, batch), 1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(Find("__glDDUpdateDrawableInfo"), nullptr);
}

// Variable lengths: each message steps exactly as its rule says; lengths that would not
// move forward end the batch instead of running the same message for ever.
TEST_F(ServerTest, VariableLengthsStepExactlyOrEndTheBatch) {
    Ready(client_);
    struct Case {
        const char* what;
        std::vector<uint8_t> message; // followed directly by a Clear
        bool clearRuns;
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
        PendingCalls().clear();
        sim::IcdBatch batch;
        batch.addRaw(c.message.data(), (uint32_t)c.message.size());
        batch.addWord(MSG_Clear, 9);
        batch.addWord(MSG_Clear, 9); // keeps the region after a short step readable
        EXPECT_EQ(client_.attention(kWindow, batch), 1) << c.what;
        bool ran = Find("__glsrv_Clear") != nullptr;
        EXPECT_EQ(ran, c.clearRuns) << c.what;
        if (c.clearRuns) {
            EXPECT_EQ(Find("__glsrv_Clear")->args[0], 9u) << c.what;
        }
    }
}

TEST_F(ServerTest, QueriesWriteOnlyTheResultWord) {
    Ready(client_);
    struct Case {
        uint32_t code;
        uint32_t expected;
    } cases[] = {{MSG_GetError, 0}, {MSG_IsTexture, 1}, {MSG_AreTexturesResident, 1}};
    for (const Case& c : cases) {
        sim::IcdBatch batch;
        IcdBatchHeader* h = batch.header();
        h->result = 0x5555;
        h->mappingReset = 0x77;
        h->xScale = 3.0f;
        if (c.code == MSG_AreTexturesResident) {
            batch.add<MsgAreTexturesResident>(c.code);
        } else {
            batch.addWord(c.code, 42);
        }
        std::vector<uint8_t> before(batch.data(), batch.data() + sizeof(IcdBatchHeader));
        EXPECT_EQ(client_.attention(kWindow, batch), 1);
        EXPECT_EQ(h->result, c.expected) << std::hex << c.code;
        h->result = 0x5555;
        EXPECT_EQ(memcmp(before.data(), batch.data(), sizeof(IcdBatchHeader)), 0) << std::hex << c.code;
    }
}

TEST_F(ServerTest, ValidationRunsOnceBeforeAPrimitiveOnlyWhenDirty) {
    IcdContext* gc = Ready(client_);
    uint8_t group[8] = {};
    sim::IcdBatch batch;
    batch.addPrimitive(MSG_Lines, 1, group, sizeof group);
    batch.addPrimitive(MSG_Lines, 1, group, sizeof group);
    gc->dd.dirtyFlags = 0x200;
    EXPECT_EQ(client_.attention(kWindow, batch), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"validate", "render", "render"}));
    EXPECT_EQ(Find("validate")->args[0], 0x200u);
}

// A thread that was running before the library attached has no record; it gets one
// on its first command.
TEST_F(ServerTest, AThreadWithoutRecordGetsOneOnFirstUse) {
    IcdContext* gc = Ready(client_);
    int32_t result = -1;
    bool hadRecord = true;
    std::thread t([&] {
        hadRecord = TlsGetValue(dwTlsIndex) != nullptr;
        result = client_.makeCurrent(0x77, gc, kWindow);
        GLUnInitializeThread();
    });
    t.join();
    EXPECT_FALSE(hadRecord);
    EXPECT_EQ(result, 1);
}

} // namespace
