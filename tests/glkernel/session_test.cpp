// Whole sessions through the NT display driver and the NT ICD client, with the client's
// context and batch in guarded pages: the lifecycle leaves nothing behind, the batch run's
// end codes and query results, a table of hostile batches, a second client thread that
// rewrites the batch while it runs, the torus drawn alike by both builds, and the NT
// torus in its framed window on the screen.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <cstring>
#include <thread>
#include <vector>

#include "backend.h"
#include "context_orders.h"
#include "icdclient.h"
#include "machine_root.h"
#include "nt_fixture.h"
#include "ring_protocol.h"
#include "nt_kernel.h"
#include "plat/display.h"
#include "plat/user.h"
#include "hw/hw_regs.h"
#include "hw/hw_ring.h"
#include "icd/gl_enums.h"
#include "icd/icd_texture.h"
#include "icd/icd_vertex.h"
#include "scene.h"
#include "soft/texture.h"
#include "win32/user.h"

namespace {

using nttest::kPoolTag;
using nttest::NtFixture;

demo::SceneWindow Place() { return demo::SceneWindow{}; }

class NtSession : public NtFixture {
protected:
    explicit NtSession(uint32_t bytesPerPixel = 2, const sim::NtDriverOptions& o = {}, uint32_t ringBufferSize = 0x10000)
        : NtFixture(bytesPerPixel, o, ringBufferSize) {}

    // A window with a double-buffered format and a context made current on it.
    void Ready() {
        const demo::SceneWindow p = Place();
        hwnd_ = Window(p.left, p.top, p.width, p.height);
        format_ = Format(true);
        ASSERT_TRUE(driver_.setPixelFormat(hwnd_, format_));
        gc_ = client_.createContext(hwnd_, format_);
        ASSERT_NE(gc_, nullptr);
        ASSERT_EQ(client_.makeCurrent(gc_, hwnd_), 1u);
    }
    uint32_t Run(sim::IcdBatch& batch) { return client_.attention(gc_, hwnd_, batch); }
    // Ready, with the context's state (its textures among it) initialised.
    void ReadyWithState() {
        ASSERT_NO_FATAL_FAILURE(Ready());
        sim::IcdBatch init;
        init.addWord(MSG_InitDDContext, 0);
        ASSERT_EQ(Run(init), 1u);
    }
    IcdBatchHeader* ClientHeader() { return client_.batchMemory().as<IcdBatchHeader>(); }
    uint32_t DepthMax() { return gc_->depthDescription[14]; }
    std::vector<uint32_t> WindowPixels() {
        const demo::SceneWindow p = Place();
        std::vector<uint32_t> out;
        for (int y = p.top; y < p.top + p.height; ++y)
            for (int x = p.left; x < p.left + p.width; ++x) out.push_back(machine_.board().ScreenPixel(x, y));
        return out;
    }

    sim::NtIcdClient client_{driver_};
    HWND hwnd_ = 0;
    int32_t format_ = 0;
    IcdContext* gc_ = nullptr;
};

TEST_F(NtSession, AWholeSessionDrawsResizesAndLeavesNothingBehind) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    sim::IcdBatch batch;
    ASSERT_GT(demo::BuildScene(batch, Place(), DepthMax(), 0.6f), 0);
    EXPECT_EQ(Run(batch), 1u);
    const std::vector<uint32_t> before = WindowPixels();
    EXPECT_TRUE(driver_.swapBuffers(hwnd_));
    const std::vector<uint32_t> after = WindowPixels();
    EXPECT_NE(before, after) << "the swap shows the back buffer";
    EXPECT_GT(std::count_if(after.begin(), after.end(), [&](uint32_t v) { return v != after[0]; }), 1000);

    // A resize is recorded by the callback and applied at the next attention.
    IcdDrawable* d = DrawableOf(hwnd_);
    const demo::SceneWindow p = Place();
    driver_.placeWindow(hwnd_, {p.left, p.top, p.left + 200, p.top + 100}, {{p.left, p.top, p.left + 200, p.top + 100}});
    EXPECT_EQ(d->windowWidth, 200);
    EXPECT_EQ(d->bufferWidth, p.width);
    sim::IcdBatch empty;
    EXPECT_EQ(Run(empty), 1u);
    EXPECT_EQ(d->bufferWidth, 200);
    EXPECT_EQ(d->bufferHeight, 100);

    // The window goes first: the kernel's record loses its drawable, the client's is untouched.
    const std::vector<uint8_t> clientBefore(reinterpret_cast<uint8_t*>(gc_),
                                            reinterpret_cast<uint8_t*>(gc_) + sizeof(IcdContext));
    driver_.destroyWindow(hwnd_);
    ASSERT_NE(NtFindContext(gc_), nullptr);
    EXPECT_EQ(NtFindContext(gc_)->record.drawable, nullptr);
    EXPECT_EQ(DDOf(&NtFindContext(gc_)->record)->drawable, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(gc_), reinterpret_cast<uint8_t*>(gc_) + sizeof(IcdContext)),
              clientBefore);
    EXPECT_EQ(client_.attention(gc_, hwnd_, empty), 1u) << "nothing to draw on";
    EXPECT_EQ(client_.release(gc_, hwnd_), 1u);
    EXPECT_EQ(client_.deleteContext(gc_, hwnd_), 1u);

    EXPECT_EQ(PlatNtPoolBlocks(kPoolTag), 0u);
    EXPECT_EQ(PlatNtSecuredRanges(), 0u);
    EXPECT_EQ(driver_.liveBlocks(), 0u);
    EXPECT_EQ(PlatNtDriverObjects(), 0u);
    EXPECT_EQ(PlatNtSurfaces(), 1u) << "the screen";
}

TEST_F(NtSession, ContextCallsRefuseRecordsTheServerDidNotCreate) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    sim::ClientMemory stranger(sizeof(IcdContext));
    const auto other = reinterpret_cast<uintptr_t>(stranger.data());
    EXPECT_EQ(driver_.command(hwnd_, ICDCMD_SETCONTEXT, 0, other), 0u);
    EXPECT_EQ(driver_.command(hwnd_, ICDCMD_DELETECONTEXT, other, 0), 0u);
    sim::IcdBatch batch;
    memcpy(client_.batchMemory().data(), batch.data(), ICD_BATCH_BYTES);
    EXPECT_EQ(driver_.command(hwnd_, ICDCMD_ATTENTION, reinterpret_cast<uintptr_t>(client_.batchMemory().data()), other),
              0u);
    // A context record in memory that is not the client's is never touched.
    static uint8_t server[sizeof(IcdContext)];
    EXPECT_EQ(driver_.command(hwnd_, ICDCMD_CREATECONTEXT, 0, reinterpret_cast<uintptr_t>(server), format_), 0u);
    EXPECT_EQ(PlatNtSecuredRanges(), 0u);

    // Creation into a 3-byte output creates nothing.
    IcdNtCommand cmd{};
    cmd.head.command = ICDCMD_CREATECONTEXT;
    cmd.context = other;
    cmd.pixelFormat = format_;
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    const size_t objects = PlatNtDriverObjects();
    EXPECT_EQ(driver_.escape(0x1100, sizeof cmd, &cmd, 3, out), 0u);
    EXPECT_EQ(PlatNtDriverObjects(), objects);
    EXPECT_EQ(out[0], 0xEE);
}

TEST_F(NtSession, ADeleteThatCannotTakeTheDriverObjectLeavesTheContextUsable) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    const HDRVOBJ object = NtFindContext(gc_)->driverObject;
    ASSERT_NE(EngLockDriverObj(object), nullptr); // somebody else holds it
    EXPECT_EQ(client_.deleteContext(gc_, hwnd_), 0u);
    sim::IcdBatch empty;
    EXPECT_EQ(Run(empty), 1u);
    EngUnlockDriverObj(object);
    EXPECT_EQ(client_.deleteContext(gc_, hwnd_), 1u);
    EXPECT_EQ(PlatNtDriverObjects(), 0u);
}

TEST_F(NtSession, AProcessThatEndsGivesBackItsContexts) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    PlatNtEndProcess();
    EXPECT_EQ(NtFindContext(gc_), nullptr);
    EXPECT_EQ(PlatNtDriverObjects(), 0u);
}

// End codes, query results and arrays passed without an address.
TEST_F(NtSession, TheBatchRunEndsOnItsEndCodesAndStoresQueryResultsInTheHeader) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    struct Case {
        const char* what;
        uint32_t stopCode; // 0: none
        uint32_t expectedResult;
    };
    for (const Case& c : {Case{"an IsTexture", 0, 0}, Case{"code 340 first", 340, 0xEEEE},
                          Case{"code 5 first", 5, 0xEEEE}}) {
        SCOPED_TRACE(c.what);
        sim::IcdBatch batch;
        if (c.stopCode) batch.addWord(c.stopCode, 0);
        batch.addWord(MSG_IsTexture, 12345);
        batch.header()->result = 0xEEEE;
        EXPECT_EQ(Run(batch), 1u);
        EXPECT_EQ(ClientHeader()->result, c.expectedResult);
    }
    sim::IcdBatch error;
    error.add<MsgHeaderOnly>(MSG_GetError);
    error.header()->result = 0xEEEE;
    EXPECT_EQ(Run(error), 1u);
    EXPECT_EQ(ClientHeader()->result, 0u) << "no error";

    // An array of no bytes is not probed, whatever its address.
    sim::IcdBatch pixels;
    auto& m = pixels.add<MsgDrawPixels>(MSG_DrawPixels);
    m.width = 0;
    m.height = 4;
    m.format = 0x1908; // RGBA
    m.type = 0x1401;   // unsigned byte
    const uint64_t probes = PlatNtProbeCount();
    EXPECT_EQ(Run(pixels), 1u);
    EXPECT_EQ(PlatNtProbeCount() - probes, 2u) << "the batch and the context only";
}

// Made current twice on its window and released, a context leaves no link on the window's
// list of contexts.
TEST_F(NtSession, AReleaseAfterTwoMakeCurrentsLeavesNoLink) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    ASSERT_EQ(client_.makeCurrent(gc_, hwnd_), 1u);
    const IcdContext* record = &NtFindContext(gc_)->record;
    auto links = [&] {
        int n = 0;
        for (const IcdContextNode* node = DrawableOf(hwnd_)->contexts; node; node = node->next) n += node->context == record;
        return n;
    };
    EXPECT_EQ(links(), 1);
    EXPECT_EQ(client_.release(gc_, hwnd_), 1u);
    EXPECT_EQ(links(), 0);
}

// A refused lock ends the call with 0 before anything runs: unsecured, the client could
// change or unmap the memory while it is read.
TEST_F(NtSession, ARefusedLockRunsNothing) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    sim::IcdBatch batch;
    batch.addWord(MSG_IsTexture, 0);
    batch.header()->result = 0xEEEE;
    PlatNtFailSecure(1); // the batch's lock
    EXPECT_EQ(Run(batch), 0u);
    EXPECT_EQ(ClientHeader()->result, 0xEEEEu) << "nothing ran";
    ASSERT_EQ(client_.release(gc_, hwnd_), 1u);
    PlatNtFailSecure(1); // the context's lock
    EXPECT_EQ(client_.makeCurrent(gc_, hwnd_), 0u);
    EXPECT_EQ(PlatNtSecuredRanges(), 0u);
    ASSERT_EQ(client_.makeCurrent(gc_, hwnd_), 1u);
    EXPECT_EQ(Run(batch), 1u);
    EXPECT_EQ(ClientHeader()->result, 0u);
}

// A size × size RGBA level record as the client writes it, its texels at `texels`.
void DescribeLevel(TextureImage* image, void* texels, int32_t size) {
    image->data = texels;
    image->fullWidth = image->width = size;
    image->fullHeight = image->height = size;
    image->widthF = image->heightF = (float)size;
    for (int32_t w = size; w > 1; w >>= 1) ++image->widthLog2;
    image->requestedFormat = image->baseFormat = image->storageFormat = GL_RGBA;
}
// An 8 × 8 level in client memory that stays for the whole run.
TextureImage* StaticLevel() {
    static sim::ClientMemory level(2 * 4096);
    static TextureImage* image = [] {
        DescribeLevel(level.as<TextureImage>(), level.data() + 4096, 8);
        return level.as<TextureImage>();
    }();
    return image;
}
void AddTexImage2D(sim::IcdBatch& b, TextureImage* image) {
    auto& t = b.add<MsgTexImage2D>(MSG_TexImage2D);
    t.target = GL_TEXTURE_2D;
    t.components = GL_RGBA;
    t.width = image->width;
    t.height = image->height;
    t.format = GL_RGBA;
    t.type = GL_UNSIGNED_BYTE;
    t.levelRecord = reinterpret_cast<uintptr_t>(image);
}

void AddColorTable(sim::IcdBatch& b, const void* table, uint32_t entries) {
    auto& c = b.add<MsgColorTable>(MSG_ColorTableEXT);
    c.target = GL_TEXTURE_2D;
    c.a = GL_RGBA;
    c.b = entries;
    c.format = GL_RGBA;
    c.type = GL_UNSIGNED_BYTE;
    c.data = reinterpret_cast<uintptr_t>(table);
}
// One strip of white vertices with the fields `flags` names.
void AddStrip(sim::IcdBatch& b, uint32_t flags, const std::vector<IcdVertexData>& vertices) {
    std::vector<uint8_t> group;
    IcdVertexGroup head{(int16_t)vertices.size(), (uint16_t)flags, 0};
    group.insert(group.end(), reinterpret_cast<uint8_t*>(&head), reinterpret_cast<uint8_t*>(&head) + sizeof head);
    for (IcdVertexData v : vertices) {
        v.packedColor = 0xFFFFFFFFu;
        uint8_t bytes[64];
        group.insert(group.end(), bytes, bytes + IcdWriteVertex(bytes, flags, v));
    }
    b.addPrimitive(MSG_TriangleStrip, 1, group.data(), (uint32_t)group.size());
}

// Each hostile batch ends with 0, leaves no lock, and the next good batch runs.
struct HostileCase {
    const char* what;
    void (*build)(sim::IcdBatch& batch, sim::ClientMemory& array);
    uint32_t expected;
    size_t kept = 0; // texture levels and tables the batch keeps before its fault
};

const HostileCase kHostile[] = {
    {"a first message outside the 32 KB", [](sim::IcdBatch& b, sim::ClientMemory&) { b.header()->firstMessage = 0x9000; }, 0},
    {"a first message off its boundary", [](sim::IcdBatch& b, sim::ClientMemory&) { b.header()->firstMessage += 4; }, 0},
    {"a primitive whose length leaves the batch",
     [](sim::IcdBatch& b, sim::ClientMemory&) {
         uint8_t groups[8] = {};
         b.addPrimitive(MSG_TriangleStrip, 1, groups, sizeof groups);
         auto* p = reinterpret_cast<MsgPrimitive*>(b.data() + b.tail() - 32);
         p->length = 0x7FFFFFF0;
     },
     0},
    {"DrawPixels reading past the client's array",
     [](sim::IcdBatch& b, sim::ClientMemory& a) {
         auto& m = b.add<MsgDrawPixels>(MSG_DrawPixels);
         m.width = m.height = 16;
         m.format = 0x1908;
         m.type = 0x1401;
         m.size = 64; // the client's own count says it fits
         m.pixels = reinterpret_cast<uintptr_t>(a.data());
     },
     0},
    {"ReadPixels into read-only client memory",
     [](sim::IcdBatch& b, sim::ClientMemory&) {
         static sim::ClientMemory readOnly(4096, PlatNtAccess::Read);
         auto& m = b.add<MsgReadPixels>(MSG_ReadPixels);
         m.width = m.height = 2;
         m.format = 0x1908;
         m.type = 0x1401;
         m.pixels = reinterpret_cast<uintptr_t>(readOnly.data());
     },
     0},
    {"ReadPixels into memory that is not the client's",
     [](sim::IcdBatch& b, sim::ClientMemory&) {
         static uint32_t server[16];
         auto& m = b.add<MsgReadPixels>(MSG_ReadPixels);
         m.width = m.height = 2;
         m.format = 0x1908;
         m.type = 0x1401;
         m.pixels = reinterpret_cast<uintptr_t>(server);
     },
     0},
    {"a pixel map longer than its array",
     [](sim::IcdBatch& b, sim::ClientMemory& a) {
         b.addPixelMap(MSG_PixelMapuiv, 0xC70, 32, a.data(), 16);
         auto* p = reinterpret_cast<MsgPixelMap*>(b.data() + b.tail() - sizeof(MsgPixelMap));
         p->values = reinterpret_cast<uintptr_t>(a.data() + a.size() - 16);
     },
     0},
    {"a TexImage2D level whose texels pass the client's memory",
     [](sim::IcdBatch& b, sim::ClientMemory&) {
         static sim::ClientMemory level(4096);
         auto* image = level.as<TextureImage>();
         image->data = level.data() + 512;
         image->fullWidth = image->fullHeight = image->width = image->height = 64;
         image->storageFormat = 0x1908;
         auto& m = b.add<MsgTexImage2D>(MSG_TexImage2D);
         m.target = 0xDE1;
         m.width = m.height = 64;
         m.levelRecord = reinterpret_cast<uintptr_t>(image);
     },
     0},
    {"a colour table longer than its array",
     [](sim::IcdBatch& b, sim::ClientMemory& a) {
         auto& m = b.add<MsgColorTable>(MSG_ColorTableEXT);
         m.target = 0xDE1;
         m.b = 256;
         m.format = 0x1908;
         m.type = 0x1401;
         m.data = reinterpret_cast<uintptr_t>(a.data());
     },
     0},
    {"GetTexImage whose size word is smaller than the level it writes",
     [](sim::IcdBatch& b, sim::ClientMemory& a) {
         AddTexImage2D(b, StaticLevel());
         auto& m = b.add<MsgGetTexImage>(MSG_GetTexImage);
         m.target = GL_TEXTURE_2D;
         m.format = GL_RGBA;
         m.type = GL_UNSIGNED_BYTE;
         m.size = 64; // 8 × 8 RGBA is 256 bytes
         m.pixels = reinterpret_cast<uintptr_t>(a.data());
     },
     0, 1},
    {"GetColorTable whose size word is smaller than the table",
     [](sim::IcdBatch& b, sim::ClientMemory& a) {
         static sim::ClientMemory table(1024);
         AddColorTable(b, table.data(), 256);
         auto& m = b.add<MsgGetColorTableEXT>(MSG_GetColorTableEXT);
         m.target = GL_TEXTURE_2D;
         m.format = GL_RGBA;
         m.type = GL_UNSIGNED_BYTE;
         m.size = 64;
         m.table = reinterpret_cast<uintptr_t>(a.data());
     },
     0, 1},
    {"CopyTexImage2D whose storage is smaller than the level it fills",
     [](sim::IcdBatch& b, sim::ClientMemory& a) {
         auto& m = b.add<MsgCopyTexImage2D>(MSG_CopyTexImage2D);
         m.target = GL_TEXTURE_2D;
         m.internalFormat = GL_RGBA;
         m.width = m.height = 8;
         m.size = 64;
         m.address = reinterpret_cast<uintptr_t>(a.data());
         m.levelRecord = reinterpret_cast<uintptr_t>(StaticLevel());
     },
     0},
    {"AreTexturesResident with 2^30 names",
     [](sim::IcdBatch& b, sim::ClientMemory& a) {
         auto& m = b.add<MsgAreTexturesResident>(MSG_AreTexturesResident);
         m.n = 1 << 30;
         m.names = reinterpret_cast<uintptr_t>(a.data());
         m.residences = reinterpret_cast<uintptr_t>(a.data());
     },
     1},
};

TEST_F(NtSession, HostileBatchesEndWithZeroAndLeaveNoLock) {
    ASSERT_NO_FATAL_FAILURE(ReadyWithState()); // the texture messages work on its textures
    sim::ClientMemory array(64);
    for (const HostileCase& c : kHostile) {
        SCOPED_TRACE(c.what);
        const size_t pool = PlatNtPoolBlocks(kPoolTag) + c.kept;
        sim::IcdBatch batch;
        batch.addWord(MSG_Flush, 0);
        c.build(batch, array);
        EXPECT_EQ(Run(batch), c.expected);
        EXPECT_EQ(PlatNtSecuredRanges(), 0u);
        EXPECT_EQ(PlatNtLockedSurfaces(), 1u) << "the driver's screen only";
        sim::IcdBatch good;
        good.addWord(MSG_IsTexture, 1);
        EXPECT_EQ(Run(good), 1u);
        EXPECT_EQ(PlatNtPoolBlocks(kPoolTag), pool) << "nothing lost";
    }
}

// Every message that names client memory, with that address null or in the guard page
// after the client's memory: the probe fails, the batch ends with 0 and leaves no lock.
// A level message without a record (or a record without texels) names no memory: it
// undefines the level (defines one of no image) and the batch goes on.
struct ClientArrays {
    uintptr_t bytes;     // 64 bytes
    TextureImage* level; // an 8 × 8 level with its texels
    TextureImage* spare; // a 2 × 2 level record, its texels where the case says
    uint8_t* table;      // 4 colour-table entries
};
struct AddressCase {
    const char* what;
    void (*build)(sim::IcdBatch& b, uintptr_t address, const ClientArrays& a);
    uint32_t nullAnswer = 0;
    void (*before)(sim::IcdBatch& b, const ClientArrays& a) = nullptr; // run first: what the message reads back
};

template <class M>
M& Image(sim::IcdBatch& b, uint32_t code, int32_t width, int32_t height) {
    auto& m = b.add<M>(code);
    if constexpr (requires { m.target; }) m.target = GL_TEXTURE_2D;
    m.format = GL_RGBA;
    m.type = GL_UNSIGNED_BYTE;
    if constexpr (requires { m.width; }) m.width = width;
    if constexpr (requires { m.height; }) m.height = height;
    return m;
}
template <class M>
M& Copy(sim::IcdBatch& b, uint32_t code, uintptr_t storage, uintptr_t record) {
    auto& m = b.add<M>(code);
    m.target = GL_TEXTURE_2D;
    m.internalFormat = GL_RGBA;
    m.width = 2;
    if constexpr (requires { m.height; }) m.height = 2;
    m.address = storage;
    m.levelRecord = record;
    return m;
}
template <class M>
M& Define(sim::IcdBatch& b, uint32_t code, uint32_t target, uintptr_t record) {
    auto& m = b.add<M>(code);
    m.target = target;
    m.width = 2;
    if constexpr (requires { m.height; }) m.height = 2;
    m.levelRecord = record;
    return m;
}
uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

const AddressCase kAddresses[] = {
    {"AreTexturesResident names",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays& a) {
         b.add<MsgAreTexturesResident>(MSG_AreTexturesResident) = {MSG_AreTexturesResident, 2, at, a.bytes};
     }},
    {"AreTexturesResident results",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays& a) {
         b.add<MsgAreTexturesResident>(MSG_AreTexturesResident) = {MSG_AreTexturesResident, 2, a.bytes, at};
     }},
    {"Bitmap",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays&) {
         auto& m = b.add<MsgBitmap>(MSG_Bitmap);
         m.width = m.height = 16;
         m.bitmap = at;
     }},
    {"ColorTableEXT",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays&) { AddColorTable(b, reinterpret_cast<void*>(at), 4); }},
    {"ColorSubTableEXT",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays&) {
         auto& m = Image<MsgColorTable>(b, MSG_ColorSubTableEXT, 0, 0);
         m.b = 4;
         m.data = at;
     }},
    {"CopyTexImage1D storage",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays& a) {
         Copy<MsgCopyTexImage1D>(b, MSG_CopyTexImage1D, at, Address(a.spare));
     }},
    {"CopyTexImage2D storage",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays& a) {
         Copy<MsgCopyTexImage2D>(b, MSG_CopyTexImage2D, at, Address(a.spare));
     }},
    {"CopyTexImage2D level record",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays& a) { Copy<MsgCopyTexImage2D>(b, MSG_CopyTexImage2D, a.bytes, at); },
     1},
    {"DrawPixels",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays&) { Image<MsgDrawPixels>(b, MSG_DrawPixels, 4, 4).pixels = at; }},
    {"GetColorTableEXT",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays&) {
         Image<MsgGetColorTableEXT>(b, MSG_GetColorTableEXT, 0, 0).table = at;
     },
     0, [](sim::IcdBatch& b, const ClientArrays& a) { AddColorTable(b, a.table, 4); }},
    {"GetTexImage",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays&) { Image<MsgGetTexImage>(b, MSG_GetTexImage, 0, 0).pixels = at; },
     0, [](sim::IcdBatch& b, const ClientArrays& a) { AddTexImage2D(b, a.level); }},
    {"PixelMapuiv",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays&) {
         b.addPixelMap(MSG_PixelMapuiv, GL_PIXEL_MAP_I_TO_I, 4, reinterpret_cast<void*>(at), 16);
     }},
    {"PixelMapusv",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays&) {
         b.addPixelMap(MSG_PixelMapusv, GL_PIXEL_MAP_I_TO_I, 4, reinterpret_cast<void*>(at), 8);
     }},
    {"PixelMapfv",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays&) {
         b.addPixelMap(MSG_PixelMapfv, GL_PIXEL_MAP_R_TO_R, 4, reinterpret_cast<void*>(at), 16);
     }},
    {"ReadPixels",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays&) { Image<MsgReadPixels>(b, MSG_ReadPixels, 4, 4).pixels = at; }},
    {"TexImage1D level record",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays&) { Define<MsgTexImage1D>(b, MSG_TexImage1D, GL_TEXTURE_1D, at); },
     1},
    {"TexImage2D level record",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays&) { Define<MsgTexImage2D>(b, MSG_TexImage2D, GL_TEXTURE_2D, at); },
     1},
    {"TexImage2D texels",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays& a) {
         a.spare->data = reinterpret_cast<void*>(at);
         Define<MsgTexImage2D>(b, MSG_TexImage2D, GL_TEXTURE_2D, Address(a.spare));
     },
     1},
    {"TexSubImage1D",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays&) { Image<MsgTexSubImage1D>(b, MSG_TexSubImage1D, 4, 1).pixels = at; }},
    {"TexSubImage2D",
     [](sim::IcdBatch& b, uintptr_t at, const ClientArrays&) { Image<MsgTexSubImage2D>(b, MSG_TexSubImage2D, 4, 4).pixels = at; }},
};

TEST_F(NtSession, AddressesNullOrInTheGuardPageEndTheBatch) {
    ASSERT_NO_FATAL_FAILURE(ReadyWithState());
    sim::ClientMemory bytes(64), level(2 * 4096), spare(4096), table(16);
    DescribeLevel(level.as<TextureImage>(), level.data() + 4096, 8);
    const ClientArrays arrays{Address(bytes.data()), level.as<TextureImage>(), spare.as<TextureImage>(), table.data()};
    const uintptr_t guard = Address(bytes.data() + bytes.size());
    for (const AddressCase& c : kAddresses) {
        for (const uintptr_t at : {uintptr_t{0}, guard}) {
            SCOPED_TRACE(std::string(c.what) + (at ? " in the guard page" : " null"));
            *arrays.spare = TextureImage{};
            DescribeLevel(arrays.spare, nullptr, 2);
            if (c.before) {
                sim::IcdBatch first;
                c.before(first, arrays);
                ASSERT_EQ(Run(first), 1u);
            }
            const size_t pool = PlatNtPoolBlocks(kPoolTag);
            sim::IcdBatch batch;
            c.build(batch, at, arrays);
            const uint32_t expected = at ? 0 : c.nullAnswer;
            EXPECT_EQ(Run(batch), expected);
            EXPECT_EQ(PlatNtSecuredRanges(), 0u);
            if (!expected) {
                EXPECT_EQ(PlatNtPoolBlocks(kPoolTag), pool) << "nothing lost";
            }
            sim::IcdBatch good;
            good.addWord(MSG_IsTexture, 1);
            EXPECT_EQ(Run(good), 1u);
        }
    }
}

// A texture keeps the kernel's copies of its level and colour table: after the batch that
// loads them the client's memory is guarded, and later batches draw with the texture and
// read it back without touching that memory; deleting the texture gives the copies back.
TEST_F(NtSession, ATextureDrawsFromTheKernelsCopiesOnceTheClientsMemoryIsGone) {
    ASSERT_NO_FATAL_FAILURE(ReadyWithState());
    const size_t pool = PlatNtPoolBlocks(kPoolTag);
    constexpr int32_t kSize = 8;
    sim::ClientMemory level(2 * 4096), table(4096);
    auto* image = level.as<TextureImage>();
    auto* texels = level.as<uint32_t>(4096);
    for (int32_t i = 0; i < kSize * kSize; ++i) texels[i] = (i & 1) ? 0xFF00FF00u : 0xFFFF0000u;
    DescribeLevel(image, texels, kSize);
    table.as<uint32_t>()[0] = 0xFF0000FFu;

    auto quad = [](sim::IcdBatch& b) {
        b.addWord(MSG_Clear, 0x4000);
        std::vector<IcdVertexData> corners(4);
        for (int i = 0; i < 4; ++i) {
            corners[i].x = (i & 1) ? 40.0f : 8.0f;
            corners[i].y = (i & 2) ? 40.0f : 8.0f;
            corners[i].wstq[1] = (i & 1) ? 1.0f : 0.0f;
            corners[i].wstq[2] = (i & 2) ? 1.0f : 0.0f;
        }
        AddStrip(b, ICD_VTX_PACKED | ICD_VTX_TEX4, corners);
    };
    sim::IcdBatch load;
    load.addWord(MSG_ShadingModel, 0x1D01);
    load.addWord(MSG_Enable, ENABLE_TEXTURE_2D);
    load.add<MsgBindTexture>(MSG_BindTexture) = {MSG_BindTexture, 1, 7, 7};
    for (uint32_t pname : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
        auto& m = load.add<MsgTexParameterfv>(MSG_TexParameterfv);
        m.target = GL_TEXTURE_2D;
        m.pname = pname;
        m.values[0] = (float)GL_NEAREST;
    }
    AddTexImage2D(load, image);
    AddColorTable(load, table.data(), 1);
    quad(load);
    ASSERT_EQ(Run(load), 1u);
    ASSERT_TRUE(driver_.swapBuffers(hwnd_));
    const std::vector<uint32_t> first = WindowPixels();
    EXPECT_GT(std::count_if(first.begin(), first.end(), [&](uint32_t v) { return v != first[0]; }), 100);

    ASSERT_EQ(mprotect(level.data(), level.size(), PROT_NONE), 0);
    ASSERT_EQ(mprotect(table.data(), table.size(), PROT_NONE), 0);
    sim::ClientMemory out(kSize * kSize * 4);
    sim::IcdBatch again;
    quad(again);
    auto& g = again.add<MsgGetTexImage>(MSG_GetTexImage);
    g.target = GL_TEXTURE_2D;
    g.format = GL_RGBA;
    g.type = GL_UNSIGNED_BYTE;
    g.pixels = reinterpret_cast<uintptr_t>(out.data());
    EXPECT_EQ(Run(again), 1u);
    ASSERT_TRUE(driver_.swapBuffers(hwnd_));
    EXPECT_EQ(WindowPixels(), first);
    const uint8_t* rgba = out.data();
    EXPECT_EQ((std::vector<uint8_t>{rgba, rgba + 8}), (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255}));

    sim::IcdBatch drop;
    drop.addDeleteTextures({7});
    EXPECT_EQ(Run(drop), 1u);
    EXPECT_EQ(PlatNtPoolBlocks(kPoolTag), pool) << "the level and the table go with the texture";
    mprotect(level.data(), level.size(), PROT_READ | PROT_WRITE);
    mprotect(table.data(), table.size(), PROT_READ | PROT_WRITE);

    // The default texture's copies go with the context: with the window gone as well,
    // nothing of the pool is left.
    sim::IcdBatch reload;
    AddTexImage2D(reload, image);
    AddColorTable(reload, table.data(), 1);
    EXPECT_EQ(Run(reload), 1u);
    EXPECT_GT(PlatNtPoolBlocks(kPoolTag), pool);
    driver_.destroyWindow(hwnd_);
    EXPECT_EQ(client_.release(gc_, hwnd_), 1u);
    EXPECT_EQ(client_.deleteContext(gc_, hwnd_), 1u);
    EXPECT_EQ(PlatNtPoolBlocks(kPoolTag), 0u);
}

// The client writes sub-images and sub-tables into its own level and table: the kernel's
// copies take the rectangle and the entries named, and keep the rest.
TEST_F(NtSession, SubImagesAndSubTablesReachTheKernelsCopies) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    sim::ClientMemory level(2 * 4096), table(4096), pixels(64);
    auto* image = level.as<TextureImage>();
    auto* texels = level.as<uint32_t>(4096);
    auto* entries = table.as<uint32_t>();
    std::fill(texels, texels + 16, 0xFFFF0000u);
    std::fill(entries, entries + 4, 0xFF0000FFu);
    DescribeLevel(image, texels, 4);
    sim::IcdBatch load;
    load.addWord(MSG_InitDDContext, 0);
    AddTexImage2D(load, image);
    AddColorTable(load, entries, 4);
    ASSERT_EQ(Run(load), 1u);

    texels[1 * 4 + 1] = texels[1 * 4 + 2] = 0xFF00FF00u; // row 1, columns 1 and 2
    texels[0] = 0xFFFFFFFFu;                              // outside the sub-image
    entries[2] = entries[3] = 0xFF00FF00u;
    sim::IcdBatch update;
    auto& m = update.add<MsgTexSubImage2D>(MSG_TexSubImage2D);
    m.target = GL_TEXTURE_2D;
    m.xoffset = m.yoffset = 1;
    m.width = 2;
    m.height = 1;
    m.format = GL_RGBA;
    m.type = GL_UNSIGNED_BYTE;
    m.pixels = reinterpret_cast<uintptr_t>(pixels.data());
    auto& c = update.add<MsgColorTable>(MSG_ColorSubTableEXT);
    c.target = GL_TEXTURE_2D;
    c.a = 3; // entries 3 and 4: the table has 4
    c.b = 2;
    c.format = GL_RGBA;
    c.type = GL_UNSIGNED_BYTE;
    c.data = reinterpret_cast<uintptr_t>(pixels.data());
    ASSERT_EQ(Run(update), 1u);

    DDContext* dd = DDOf(&NtFindContext(gc_)->record);
    const PerTextureMachine* texture = __glDDLookUpTexture(dd, GL_TEXTURE_2D);
    ASSERT_NE(texture->images[0], nullptr);
    const auto* kept = static_cast<const uint32_t*>(texture->images[0]->data);
    ASSERT_NE(kept, texels);
    EXPECT_EQ((std::vector<uint32_t>(kept, kept + 8)),
              (std::vector<uint32_t>{0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u,
                                     0xFF00FF00u, 0xFFFF0000u}));
    ASSERT_NE(texture->palette, entries);
    EXPECT_EQ((std::vector<uint32_t>(texture->palette, texture->palette + 4)),
              (std::vector<uint32_t>{0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF00FF00u}));
}

// A level whose sizes or formats would let the procedures reading or filling it address
// past its texels is not kept: the level stays undefined and the batch goes on.
TEST_F(NtSession, LevelsWhoseSizesDoNotDescribeTheirTexelsAreNotKept) {
    ASSERT_NO_FATAL_FAILURE(ReadyWithState());
    const size_t pool = PlatNtPoolBlocks(kPoolTag);
    sim::ClientMemory level(2 * 4096);
    struct Case {
        const char* what;
        void (*spoil)(TextureImage&);
        uint32_t copyFormat; // 0: TexImage2D
    };
    const Case cases[] = {
        {"a row longer than the record's", [](TextureImage& i) { i.fullWidth = 4; }, 0},
        {"rows 2^widthLog2 apart past the row length", [](TextureImage& i) { i.widthLog2 = 4; }, 0},
        {"a border of 2", [](TextureImage& i) { i.border = 2; }, 0},
        {"luminance-alpha texels over one-word storage", [](TextureImage& i) { i.requestedFormat = GL_LUMINANCE_ALPHA; }, 0},
        {"a luminance-alpha copy into one-word storage", [](TextureImage&) {}, GL_LUMINANCE_ALPHA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* image = level.as<TextureImage>();
        *image = TextureImage{};
        DescribeLevel(image, level.data() + 4096, 8);
        c.spoil(*image);
        sim::IcdBatch batch;
        if (c.copyFormat) {
            auto& m = batch.add<MsgCopyTexImage2D>(MSG_CopyTexImage2D);
            m.target = GL_TEXTURE_2D;
            m.internalFormat = c.copyFormat;
            m.width = m.height = 8;
            m.address = reinterpret_cast<uintptr_t>(level.data() + 4096);
            m.levelRecord = reinterpret_cast<uintptr_t>(image);
        } else {
            AddTexImage2D(batch, image);
        }
        DDContext* dd = DDOf(&NtFindContext(gc_)->record);
        dd->errorCode = 0;
        EXPECT_EQ(Run(batch), 1u);
        EXPECT_EQ(dd->errorCode, GL_INVALID_VALUE);
        EXPECT_EQ(__glDDLookUpTexture(dd, GL_TEXTURE_2D)->images[0], nullptr);
        EXPECT_EQ(PlatNtPoolBlocks(kPoolTag), pool);
    }
}

// A second client thread flips a message's length while the batches run: each batch reads
// the length once, so it runs with one value or the other, never past the batch.
TEST_F(NtSession, ALengthRewrittenByAnotherThreadIsReadOnce) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    sim::IcdBatch batch;
    uint8_t groups[16] = {};
    batch.addPrimitive(MSG_Points, 0, groups, sizeof groups);
    batch.addWord(MSG_IsTexture, 3);
    memcpy(client_.batchMemory().data(), batch.data(), ICD_BATCH_BYTES);
    auto* length = &reinterpret_cast<MsgPrimitive*>(client_.batchMemory().data() + batch.header()->firstMessage)->length;
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        for (uint32_t i = 0; !stop.load(); ++i) __atomic_store_n(length, (i & 1) ? 0x7FFFFFF0u : 16u, __ATOMIC_RELAXED);
    });
    // Without the kernel's copy a decoder could check 16 and walk 0x7FFFFFF0 bytes into the
    // guard page after the batch.
    for (int i = 0; i < 200; ++i)
        driver_.command(hwnd_, ICDCMD_ATTENTION, reinterpret_cast<uintptr_t>(client_.batchMemory().data()),
                        reinterpret_cast<uintptr_t>(gc_));
    stop = true;
    flipper.join();
    EXPECT_EQ(PlatNtSecuredRanges(), 0u);
    sim::IcdBatch good;
    good.addWord(MSG_IsTexture, 1);
    EXPECT_EQ(Run(good), 1u);
}

// ---- the two builds draw the same torus ------------------------------------------------------------------

std::vector<uint32_t> WindowOf(sim::Board& board) {
    const demo::SceneWindow p = Place();
    std::vector<uint32_t> out;
    for (int y = p.top; y < p.top + p.height; ++y)
        for (int x = p.left; x < p.left + p.width; ++x) out.push_back(board.ScreenPixel(x, y));
    return out;
}

// The NT machine's screen comes up as the main job brings it up, over what an earlier
// program left in board memory: the display driver sets the mode and USER shows the desktop.
void StartScreen(sim::Machine& machine) {
    sim::Board& b = machine.board();
    for (uint32_t y = 0; y < b.Height(); y += 2) b.FillRect(b.ScreenOffset(), b.ScreenPitch(), 0, y, b.Width(), 1, 0xFF00FF);
    ASSERT_TRUE(machine.display().SetMode(PlatDisplayMode{b.Width(), b.Height(), 32, 60, 0}));
    PlatUserReset();
    PlatUserSetScreenSize((int)b.Width(), (int)b.Height());
}

// What the NT machine's screen showed while the torus's window held the frame.
struct NtShot {
    std::vector<uint32_t> client; // the window's client area, row by row
    std::vector<uint32_t> screen; // the whole screen, row by row
    RECT frame{};                 // the window's rectangle
    size_t objectsLeft = 1;       // window objects left once the window was destroyed
};

// The torus as the main job draws it on NT: into the client area of a framed window of the
// desktop, through the window object the display engine keeps for it.
NtShot NtTorus() {
    PlatNtReset();
    sim::Machine machine(nttest::Board(4));
    StartScreen(machine);
    sim::NtDisplayDriver driver(machine.board(), nttest::Exports());
    const demo::SceneWindow p = Place();
    const HWND hwnd = demo::OpenSceneWindow("Lit torus", p);
    NtShot shot;
    GetWindowRect(hwnd, &shot.frame);
    {
        sim::NtIcdClient client(driver);
        EXPECT_TRUE(driver.setPixelFormat(hwnd, 1));
        IcdContext* gc = client.createContext(hwnd, 1);
        EXPECT_NE(gc, nullptr);
        if (!gc) return shot;
        client.makeCurrent(gc, hwnd);
        sim::IcdBatch batch;
        demo::BuildScene(batch, p, gc->depthDescription[14], 0.6f);
        EXPECT_EQ(client.attention(gc, hwnd, batch), 1u);
        driver.swapBuffers(hwnd);
        shot.client = WindowOf(machine.board());
        sim::Board& b = machine.board();
        shot.screen = b.ReadRect(b.ScreenOffset(), b.ScreenPitch(), 0, 0, b.Width(), b.Height());
        client.release(gc, hwnd);
        client.deleteContext(gc, hwnd);
    }
    DestroyWindow(hwnd);
    shot.objectsLeft = PlatNtWindowObjects();
    PlatUserReset();
    return shot;
}

std::vector<uint32_t> W95Torus() {
    sim::Machine machine(nttest::Board(4));
    PlatUserReset();
    PlatUserSetScreenSize((int)machine.board().Width(), (int)machine.board().Height());
    const demo::SceneWindow p = Place();
    HWND hwnd = demo::OpenSceneWindow("Lit torus", p);
    std::vector<uint32_t> frame;
    {
        sim::SetServerOption("HWAccel", 0);
        sim::IcdClient client((BuildLibDir() + "/glserver.so").c_str());
        EXPECT_TRUE(client.loaded());
        DCISURFACEINFO surface = machine.display().PrimarySurface();
        client.setPixelFormat(hwnd, 1, &surface);
        IcdContext* gc = client.createContext(1);
        HDC dc = GetDC(hwnd);
        client.makeCurrent(dc, gc, hwnd);
        sim::IcdBatch batch;
        demo::BuildScene(batch, p, gc->depthDescription[14], 0.6f);
        client.attention(hwnd, batch);
        client.swapBuffers(hwnd);
        frame = WindowOf(machine.board());
        client.releaseContext(gc);
        client.deleteContext(gc);
        ReleaseDC(hwnd, dc);
        DestroyWindow(hwnd);
        client.unload();
    }
    PlatUserReset();
    return frame;
}

// The NT machine's screen: the torus's window stands on the desktop with its frame and its
// caption in the active caption's navy around the client area the torus fills; outside the
// window the desktop's teal shows, nothing of what board memory held before; and the
// window's end takes its window object with it.
TEST(NtScreen, TheTorusIsDrawnInAFramedCaptionedWindowOnTheDesktop) {
    const NtShot shot = NtTorus();
    ASSERT_FALSE(shot.client.empty());
    const demo::SceneWindow p = Place();
    const int width = 640;
    ASSERT_EQ(shot.screen.size(), size_t(width * 480));
    auto at = [&](int x, int y) { return shot.screen[size_t(y) * width + x] & 0xFFFFFF; };
    const RECT& f = shot.frame;
    ASSERT_LT(f.left, p.left);
    ASSERT_LT(f.top + 10, p.top) << "room for a caption above the client area";
    ASSERT_GT(f.right, p.left + p.width);
    // The caption: a row through its middle, navy but for the title's letters and the close box.
    const int captionRow = (f.top + p.top) / 2;
    int navy = 0;
    for (int x = f.left; x < f.right; ++x) navy += at(x, captionRow) == 0x000080u;
    EXPECT_GT(navy, (f.right - f.left) / 2);
    // The frame: the button face on both sides of the client area, halfway down.
    const int middle = p.top + p.height / 2;
    EXPECT_EQ(at(p.left - 1, middle), 0xC0C0C0u);
    EXPECT_EQ(at(p.left + p.width, middle), 0xC0C0C0u);
    EXPECT_EQ(at(f.left, middle), 0xC0C0C0u) << "the frame's outer edge";
    // The torus inside.
    EXPECT_GT(std::count_if(shot.client.begin(), shot.client.end(), [&](uint32_t v) { return v != shot.client[0]; }),
              1000);
    size_t desktop = 0, outside = 0;
    for (size_t i = 0; i < shot.screen.size(); ++i) {
        const int x = int(i) % width, y = int(i) / width;
        if (x >= f.left && x < f.right && y >= f.top && y < f.bottom) continue;
        ++outside;
        desktop += (shot.screen[i] & 0xFFFFFF) == 0x008080u;
    }
    EXPECT_EQ(desktop, outside);
    EXPECT_EQ(shot.objectsLeft, 0u);
}

TEST(BothBuilds, TheTorusFramesAreTheSame) {
    const std::vector<uint32_t> nt = NtTorus().client;
    const std::vector<uint32_t> w95 = W95Torus();
    ASSERT_FALSE(nt.empty());
    ASSERT_EQ(nt.size(), w95.size());
    EXPECT_GT(std::count_if(nt.begin(), nt.end(), [&](uint32_t v) { return v != nt[0]; }), 1000) << "a torus is drawn";
    size_t differ = 0;
    for (size_t i = 0; i < nt.size(); ++i) differ += nt[i] != w95[i];
    EXPECT_EQ(differ, 0u);
}

// ---- the batch on the chip ------------------------------------------------------------------------------

class NtHardwareSession : public NtSession {
protected:
    explicit NtHardwareSession(uint32_t hwOptions = 0, uint32_t ringBufferSize = 0x10000, uint32_t displayList = 1)
        : NtSession(2, Options(hwOptions, displayList), ringBufferSize) {}
    static sim::NtDriverOptions Options(uint32_t hwOptions = 0, uint32_t displayList = 1) {
        sim::NtDriverOptions o;
        o.hwAccel = 1;
        o.displayList = displayList;
        o.options = hwOptions;
        return o;
    }
    // The values the batch word received, in order, directly or from packets.
    std::vector<uint32_t> BatchWords() {
        std::vector<uint32_t> out;
        for (const auto& w : machine_.board().Writes())
            if (w.reg == REG_BATCH_WORD) out.push_back(w.value);
        return out;
    }
};

// The restore gives the chip back whenever the set-up took it: after an empty batch and
// after one a fault ended.
TEST_F(NtHardwareSession, TheRestoreRunsWheneverTheSetUpRan) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    ASSERT_EQ(DrawableOf(hwnd_)->HWAccel, 1u);
    sim::ClientMemory array(64);
    struct Case {
        const char* what;
        void (*build)(sim::IcdBatch&, sim::ClientMemory&);
        uint32_t expected;
    };
    const Case cases[] = {
        {"an end code first", [](sim::IcdBatch&, sim::ClientMemory&) {}, 1},
        {"a fault in a client array", kHostile[3].build, 0},
        {"a first message outside the batch", kHostile[0].build, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine_.board().ClearLogs();
        sim::IcdBatch batch;
        c.build(batch, array);
        EXPECT_EQ(Run(batch), c.expected);
        const std::vector<uint32_t> words = BatchWords();
        ASSERT_FALSE(words.empty()) << "the set-up ran";
        EXPECT_EQ(words.back(), BATCH_WORD_RELEASED) << "and the restore after it";
        EXPECT_EQ(PlatNtSecuredRanges(), 0u);
    }
}

// As for the Windows 95 build: a chip that keeps working, however slowly, is never given
// up: no batch loses a triangle, and Finish (HWOptions 1: it drains the ring) waits for the
// chip (tests/support/ring_protocol.h).
class NtSlowChip : public NtHardwareSession {
protected:
    NtSlowChip() : NtHardwareSession(HWOPT_DLP_SYNC_FLUSH, 0x100) {}
};

TEST_F(NtSlowChip, LosesNoTriangleAndFinishWaitsForIt) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    ringtest::ExpectASlowChipDrawsEveryTriangle(
        machine_.board(), [&](sim::IcdBatch& batch) { return (int32_t)Run(batch); }, (float)Place().width,
        (float)Place().height);
}

// Destroying a window waits for no other window's work on the chip (ring_protocol.h).
TEST_F(NtHardwareSession, ADestroyedWindowsMemoryGoesBackWithoutWaitingForAnotherWindowsTriangles) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    sim::IcdBatch first;
    ASSERT_EQ(Run(first), 1u);
    ASSERT_NE(DrawableOf(hwnd_)->flavour.backBlock, nullptr);
    const demo::SceneWindow p = Place();
    const HWND busy = Window(p.left, p.top, p.width, p.height);
    ASSERT_TRUE(driver_.setPixelFormat(busy, format_));
    IcdContext* gc = client_.createContext(busy, format_);
    ASSERT_NE(gc, nullptr);
    ASSERT_EQ(client_.makeCurrent(gc, busy), 1u);
    const size_t blocks = driver_.liveBlocks();
    ringtest::ExpectADestroyWaitsForNoOtherWindowsTriangles(
        machine_.board(), [&](sim::IcdBatch& batch) { return (int)client_.attention(gc, busy, batch); },
        [&] { driver_.destroyWindow(hwnd_); }, (float)p.width, (float)p.height);
    EXPECT_LT(driver_.liveBlocks(), blocks) << "the destroyed window's blocks were not given back";
    driver_.reclaim();
    EXPECT_EQ(driver_.waitingBlocks(), 0u) << "they stayed aside once the chip ran";
}

// A chip that has stopped is given up within the bound, on the machine's clock: the batch
// ends with 0 and leaves nothing in the ring the chip was never given. The next batch still
// watches the chip, for the grace; the swap refuses the frame the give-ups cut short at
// once; once the chip runs again, batches draw. A small ring keeps the bound short.
class NtStoppedChip : public NtHardwareSession {
protected:
    NtStoppedChip() : NtHardwareSession(0, 0x100) {}
};

TEST_F(NtStoppedChip, IsGivenUpWithinTheBoundThenWithinTheGraceUntilItRunsAgain) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    sim::Board& b = machine_.board();
    ringtest::Wedge(b);
    sim::IcdBatch batch;
    demo::BuildScene(batch, Place(), DepthMax(), 0.6f);
    const DWORD bound = ChipWaitBound();
    DWORD since = GetTickCount();
    EXPECT_EQ(Run(batch), 0u);
    EXPECT_GE(ringtest::MsSince(since), bound);
    EXPECT_LE(ringtest::MsSince(since), bound + 2);
    const NtDeviceRecord& device = driver_.device();
    const NtRingDescriptor& r = *device.currentRing;
    EXPECT_EQ(r.reserved, 0u);
    EXPECT_EQ(r.written, 0u);
    if (device.startPending) {
        EXPECT_EQ(r.write, r.base) << "nothing the chip was not given is left";
    }

    since = GetTickCount();
    sim::IcdBatch next;
    demo::BuildScene(next, Place(), DepthMax(), 0.6f);
    EXPECT_EQ(Run(next), 0u);
    EXPECT_GE(ringtest::MsSince(since), ChipGraceBound());
    EXPECT_LE(ringtest::MsSince(since), ChipGraceBound() + 2) << "a wedged chip costs the next batch the grace";
    since = GetTickCount();
    EXPECT_FALSE(driver_.swapBuffers(hwnd_));
    EXPECT_LE(ringtest::MsSince(since), 2) << "a swap refuses the frame the give-ups cut short at once";

    b.SetMode(sim::EngineMode::Immediate);
    b.ClearLogs();
    sim::IcdBatch again;
    demo::BuildScene(again, Place(), DepthMax(), 0.6f);
    EXPECT_EQ(Run(again), 1u);
    EXPECT_GT(b.DrawEvents().size(), 500u);
    EXPECT_TRUE(b.Faults().empty());
}

// As for the Windows 95 build: a drawable's processor access waits for its own work, not
// for another drawable's lists handed over after it in the same buffer
// (tests/support/ring_protocol.h).
TEST_F(NtHardwareSession, AnAccessWaitsForItsOwnTrianglesNotForAnotherDrawablesAfterThem) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    const demo::SceneWindow p = Place();
    const HWND other = Window(p.left, p.top + p.height + 8, p.width, p.height);
    ASSERT_TRUE(driver_.setPixelFormat(other, format_));
    IcdContext* otherContext = client_.createContext(other, format_);
    ASSERT_NE(otherContext, nullptr);
    ringtest::ExpectAnAccessWaitsForItsOwnTrianglesOnly(
        machine_.board(),
        [&](sim::IcdBatch& batch) {
            EXPECT_EQ(client_.makeCurrent(gc_, hwnd_), 1u);
            return (int32_t)Run(batch);
        },
        [&](sim::IcdBatch& batch) {
            EXPECT_EQ(client_.makeCurrent(otherContext, other), 1u);
            return (int32_t)client_.attention(otherContext, other, batch);
        },
        [&] { gHwBackend.awaitDrawable(DrawableOf(hwnd_)); }, (float)p.width, (float)p.height);
}

// As for the Windows 95 build: a chip that comes back after a give-up, with the work it was
// given still to run or already run, is waited for again (tests/support/ring_protocol.h).
// Buffers of 1 KB keep the bound short.
class NtResumingChip : public NtHardwareSession {
protected:
    NtResumingChip() : NtHardwareSession(HWOPT_DLP_SYNC_FLUSH, 0x400) {}
    int32_t Send(sim::IcdBatch& batch) { return (int32_t)Run(batch); }
};

TEST_F(NtResumingChip, AtFullPaceWithItsBacklogDrawsEveryLaterBatch) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    ringtest::ExpectAChipBackAtFullPaceDrawsEveryLaterBatch(
        machine_.board(), [&](sim::IcdBatch& batch) { return Send(batch); }, (float)Place().width,
        (float)Place().height, 20);
}

TEST_F(NtResumingChip, MerelySlowAfterItsBacklogDrawsTheNextBatchWhole) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    ringtest::ExpectAChipThatRanItsBacklogDrawsTheNextBatchWhole(
        machine_.board(), [&](sim::IcdBatch& batch) { return Send(batch); }, (float)Place().width,
        (float)Place().height);
}

// As for the Windows 95 build: a chip given up on the direct register path that then runs
// slowly through the triangles queued in it is seen working by the count it runs down
// (tests/support/ring_protocol.h).
class NtSlowChipBackFromAGiveUp : public NtHardwareSession {
protected:
    NtSlowChipBackFromAGiveUp() : NtHardwareSession(0, 0x100, 0) {}
};

TEST_F(NtSlowChipBackFromAGiveUp, DrawsEveryDirectBatchWhole) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    ASSERT_EQ(DrawableOf(hwnd_)->HWDlp, 0u);
    ringtest::ExpectASlowChipBackFromAGiveUpDrawsEveryDirectBatch(
        machine_.board(), [&](sim::IcdBatch& batch) { return (int32_t)Run(batch); }, (float)Place().width,
        (float)Place().height);
}

// As for the Windows 95 build: a chip that stops, runs and stops again in a random rhythm
// loses no triangle of a batch that answers 1 (tests/support/ring_protocol.h).
class NtRhythmicChip : public NtHardwareSession {
protected:
    NtRhythmicChip() : NtHardwareSession(HWOPT_DLP_SYNC_FLUSH, 0x100) {}
};

TEST_F(NtRhythmicChip, LosesNothingAndIsGivenUpOnlyAsTheWaitsAllow) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    constexpr uint32_t kTriangles = 60;
    sim::Board& b = machine_.board();
    const float width = (float)Place().width, height = (float)Place().height;
    ringtest::ExpectARhythmicChipLosesNothing(
        b, 47, 40,
        [&](uint32_t n) {
            sim::IcdBatch batch = ringtest::StripBatch(kTriangles, width, height, ringtest::CallColour(n), n % 2);
            return Run(batch) == 1;
        },
        [&](uint32_t n) { return ringtest::DrawsColoured(b, ringtest::CallColour(n)) == kTriangles; });
}

// As in the Windows 95 build: a swap whose copy by the chip gave up (the chip stopped behind
// the frame's clear) does not copy the back buffer with the processor while the chip may
// still draw it, and answers FALSE for the frame it could not finish; once the chip runs,
// the next swap shows the frame whole. The clear's packets fit the buffer the chip was
// given, so only the swap waits.
class NtStoppedBehindAFrame : public NtHardwareSession {
protected:
    NtStoppedBehindAFrame() : NtHardwareSession(0, 0x400) {}
};

TEST_F(NtStoppedBehindAFrame, ASwapTheChipCouldNotFinishAnswersFalseAndShowsNoTornFrame) {
    ASSERT_NO_FATAL_FAILURE(ReadyWithState());
    sim::Board& b = machine_.board();
    const demo::SceneWindow p = Place();
    b.FillRect(b.ScreenOffset(), b.ScreenPitch(), (uint32_t)p.left, (uint32_t)p.top, (uint32_t)p.width,
               (uint32_t)p.height, 0x1234);
    ringtest::Stop(b);
    sim::IcdBatch batch;
    batch.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {0.0f, 1.0f, 0.0f, 1.0f}};
    batch.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT);
    batch.end();
    ASSERT_EQ(Run(batch), 1u);
    HwDLPNextBuffer(DrawableOf(hwnd_)); // the swap's list starts a fresh buffer, whose start
    ringtest::Wedge(b);                 // the chip never takes

    EXPECT_FALSE(driver_.swapBuffers(hwnd_)) << "a success for a frame the chip never finished";
    b.SetMode(sim::EngineMode::Immediate); // the chip runs again and finishes the clear
    b.RunPending();
    for (uint32_t v : WindowPixels()) ASSERT_EQ(v, 0x1234u) << "a copy of an unfinished frame";

    EXPECT_TRUE(driver_.swapBuffers(hwnd_));
    b.RunPending();
    for (uint32_t v : WindowPixels()) ASSERT_EQ(v, 0x07E0u);
    EXPECT_TRUE(b.Faults().empty());
}

// As in the Windows 95 build: a frame given up on a stopped chip, cut short by the ring
// reset, is refused however the chip goes on (tests/support/ring_protocol.h); the display
// driver lends and keeps the same blocks at the end as at the start.
class NtResumingInAFrame : public NtHardwareSession {
protected:
    NtResumingInAFrame() : NtHardwareSession(HWOPT_DLP_SYNC_FLUSH, 0x400) {}
};

TEST_F(NtResumingInAFrame, TheSwapAnswersTrueOnlyWithTheWholeFrame) {
    ASSERT_NO_FATAL_FAILURE(ReadyWithState());
    sim::Board& b = machine_.board();
    const demo::SceneWindow p = Place();
    b.RunPending();
    driver_.reclaim();
    const size_t live = driver_.liveBlocks();
    ringtest::ExpectAFrameCutShortIsNeverShownTorn(
        b, RECT{p.left, p.top, p.left + p.width, p.top + p.height},
        [&](sim::IcdBatch& batch) { return (int32_t)Run(batch); }, [&] { return driver_.swapBuffers(hwnd_) != 0; });
    b.RunPending();
    driver_.reclaim();
    EXPECT_EQ(driver_.liveBlocks(), live);
    EXPECT_EQ(driver_.waitingBlocks(), 0u) << "board memory lost on the idle chip";
}

// As in the Windows 95 build: a context released whose window object then goes forgets the
// drawable with the contexts still bound, whatever the order of release, window end and
// delete (the sanitizer build sees a read of the freed drawable); the window's blocks go
// back to the display driver.
TEST_F(NtHardwareSession, AWindowGoneAfterAReleaseLeavesNoContextOnItsDrawable) {
    using namespace ctxorder;
    const int32_t format = Format(true);
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        machine_.board().RunPending();
        driver_.reclaim();
        const size_t live = driver_.liveBlocks();
        const HWND hwnd = Window(0, 0, 64, 48), other = Window(70, 0, 32, 32);
        ASSERT_TRUE(driver_.setPixelFormat(hwnd, format));
        ASSERT_TRUE(driver_.setPixelFormat(other, format));
        IcdContext* gc[2] = {client_.createContext(hwnd, format), client_.createContext(hwnd, format)};
        ASSERT_TRUE(gc[0] && gc[1]);
        bool deleted[2] = {false, false};
        for (const Step& s : c.steps) {
            IcdContext* context = gc[s.context];
            switch (s.op) {
            case kCurrent: ASSERT_EQ(client_.makeCurrent(context, hwnd), 1u); break;
            case kCurrentElsewhere: ASSERT_EQ(client_.makeCurrent(context, other), 1u); break;
            case kRelease: ASSERT_EQ(client_.release(context, hwnd), 1u); break;
            case kDelete:
                client_.deleteContext(context, hwnd);
                deleted[s.context] = true;
                break;
            case kDestroy:
                driver_.destroyWindow(hwnd);
                for (IcdContext* g : gc) {
                    const NtContext* k = NtFindContext(g);
                    ASSERT_NE(k, nullptr);
                    EXPECT_EQ(k->record.dd.drawable, nullptr) << "a context names the freed drawable";
                    EXPECT_EQ(k->record.drawable, nullptr);
                }
                break;
            }
        }
        for (int i = 0; i < 2; ++i)
            if (!deleted[i]) client_.deleteContext(gc[i], other);
        driver_.destroyWindow(other);
        machine_.board().RunPending();
        driver_.reclaim();
        EXPECT_EQ(driver_.liveBlocks(), live) << "board memory lost on the idle chip";
        EXPECT_EQ(driver_.waitingBlocks(), 0u);
    }
}

TEST_F(NtHardwareSession, TheTorusIsDrawnThroughTheNtRing) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    machine_.board().ClearLogs();
    sim::IcdBatch batch;
    demo::BuildScene(batch, Place(), DepthMax(), 0.6f);
    EXPECT_EQ(Run(batch), 1u);
    EXPECT_TRUE(driver_.swapBuffers(hwnd_));
    EXPECT_GT(machine_.board().DrawEvents().size(), 500u);
    EXPECT_GT(machine_.board().Packets().size(), 1000u);
    const std::vector<uint32_t> frame = WindowPixels();
    EXPECT_GT(std::count_if(frame.begin(), frame.end(), [&](uint32_t v) { return v != frame[0]; }), 1000);
    EXPECT_EQ(driver_.device().drainWord, 0u);
}

// The board variant chooses at every batch set-up how a partial colour mask is drawn:
// variant 1 on the chip through the destination's mask bits, variant 2 in software, any
// other on the chip; depth testing is off, so only the mode decides. The variant is the
// drawable's from its creation.
TEST_F(NtHardwareSession, TheBoardVariantChoosesHowAPartialColourMaskIsDrawn) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    struct Case {
        uint32_t variant;
        uint32_t mode;
        uint32_t destFormat;
        bool onChip;
    };
    const Case cases[] = {
        {0, COLOR_MASK_ON_CHIP, DEST_FORMAT_16BPP, true},
        {1, COLOR_MASK_DESTINATION_BITS, DEST_FORMAT_16BPP | DEST_FORMAT_NT_MASK_BITS, true},
        {2, COLOR_MASK_OFF_CHIP, DEST_FORMAT_16BPP, false},
        {3, COLOR_MASK_ON_CHIP, DEST_FORMAT_16BPP, true},
    };
    int32_t left = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        sim::NtDriverOptions variant = Options();
        variant.boardVariant = c.variant;
        driver_.setMode(variant);
        const HWND hwnd = Window(left, 300, 64, 64);
        left += 70;
        ASSERT_TRUE(driver_.setPixelFormat(hwnd, format_));
        IcdContext* gc = client_.createContext(hwnd, format_);
        ASSERT_NE(gc, nullptr);
        ASSERT_EQ(client_.makeCurrent(gc, hwnd), 1u);
        sim::IcdBatch batch;
        batch.addWord(MSG_InitDDContext, 0);
        batch.addWord(MSG_ShadingModel, 0x1D01);
        batch.add<MsgColorMask>(MSG_ColorMask) = {MSG_ColorMask, 1, 0, 1, 1};
        std::vector<IcdVertexData> corners(3);
        for (int i = 0; i < 3; ++i) {
            corners[i].x = i == 1 ? 40.0f : 4.0f;
            corners[i].y = i == 2 ? 40.0f : 4.0f;
        }
        AddStrip(batch, ICD_VTX_PACKED, corners);
        machine_.board().ClearLogs();
        EXPECT_EQ(client_.attention(gc, hwnd, batch), 1u);
        const DDContext* dd = DDOf(&NtFindContext(gc)->record);
        EXPECT_EQ(dd->hw.colorMaskMode, c.mode);
        EXPECT_EQ(dd->hw.destFormatWord, c.destFormat);
        EXPECT_EQ(!machine_.board().DrawEvents().empty(), c.onChip);
        EXPECT_EQ(DrawableOf(hwnd)->boardVariant, c.variant) << "the board description keeps its word";
        EXPECT_EQ(client_.deleteContext(gc, hwnd), 1u);
    }
}

// The switches of a new mode record reach a window at its next resize, not before.
TEST_F(NtHardwareSession, ANewModeRecordTakesEffectAtTheNextResize) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    IcdDrawable* d = DrawableOf(hwnd_);
    ASSERT_EQ(d->HWDlp, 1u);
    sim::NtDriverOptions direct = Options();
    direct.displayList = 0;
    driver_.setMode(direct);
    sim::IcdBatch empty;
    EXPECT_EQ(Run(empty), 1u);
    EXPECT_EQ(d->HWDlp, 1u);
    const demo::SceneWindow p = Place();
    driver_.placeWindow(hwnd_, {p.left, p.top, p.left + 100, p.top + 50}, {{p.left, p.top, p.left + 100, p.top + 50}});
    EXPECT_EQ(Run(empty), 1u);
    EXPECT_EQ(d->HWDlp, 0u);
}

} // namespace

namespace {

class NtEightBitSession : public NtSession {
protected:
    NtEightBitSession() : NtSession(1) {}
};

// Below 16 bits per pixel the translation vectors come from the engine's object: its own
// table, else the vector of its indexed source palette, the identity when it is trivial.
TEST_F(NtEightBitSession, TheTranslationVectorsFollowTheWindowsTranslationObject) {
    std::vector<ULONG> reversed(256);
    for (ULONG i = 0; i < 256; ++i) reversed[i] = 255 - i;
    XLATEOBJ* indexed = PlatNtCreateIndexedXlate(reversed);
    XLATEOBJ trivial{0, XO_TRIVIAL, 0, 0, 0, nullptr};
    struct Case {
        const char* what;
        XLATEOBJ* xlate;
        uint8_t at5;
    };
    ASSERT_NO_FATAL_FAILURE(Ready());
    for (const Case& c : {Case{"an indexed palette", indexed, 250}, Case{"a trivial object", &trivial, 5},
                          Case{"none", nullptr, 5}}) {
        SCOPED_TRACE(c.what);
        driver_.setTranslation(c.xlate);
        sim::IcdBatch empty;
        EXPECT_EQ(Run(empty), 1u);
        const DDContext* dd = DDOf(&NtFindContext(gc_)->record);
        EXPECT_EQ(dd->translateVector[5], c.at5);
    }
    driver_.setTranslation(nullptr);
    PlatNtDeleteXlate(indexed);
}

} // namespace
