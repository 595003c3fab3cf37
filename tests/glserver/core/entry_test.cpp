// The library as the ICD client meets it: loaded by the platform's loader on the
// simulated machine, its attach and detach announced to the display driver.

#include <gtest/gtest.h>

#include <cstring>

#include "fresh_screen.h"
#include "icdclient.h"
#include "machine/machine.h"
#include "machine_root.h"
#include "plat/user.h"
#include "win32/kernel.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace {

std::string ServerPath() { return BuildLibDir() + "/glserver.so"; }

HWND Popup(const char* windowClass, int x, int y, int width, int height) {
    return CreateWindowExA(0, windowClass, "", WS_POPUP | WS_VISIBLE, x, y, width, height, 0, 0, 0, nullptr);
}

TEST(ServerLibrary, LoadAndUnloadAnnounceAttachThenDetach) {
    sim::Machine machine;
    machine.display().ClearEscapeLog();
    {
        sim::IcdClient client(ServerPath().c_str());
        ASSERT_TRUE(client.loaded());
        EXPECT_EQ(client.queryEscSupport(OPENGL_CMD), 1);
        client.unload();
    }
    std::vector<int> codes;
    for (const sim::EscapeRecord& e : machine.display().EscapeLog()) codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<int>{ESC_ICD_ATTACH, ESC_ICD_DETACH}));
    for (const sim::EscapeRecord& e : machine.display().EscapeLog()) EXPECT_TRUE(e.input.empty());
}

TEST(ServerLibrary, ExportsExactlyTheTwoEntriesByName) {
    sim::Machine machine;
    HMODULE module = LoadLibraryA(ServerPath().c_str());
    ASSERT_NE(module, 0u);
    EXPECT_NE(GetProcAddress(module, "ClientGLDrvEscape"), nullptr);
    EXPECT_NE(GetProcAddress(module, "DllInitialize"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "glsrvsbAttention"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

// Attach fails cleanly when no thread-local slot is left.
TEST(ServerLibrary, AttachFailsWithoutAThreadLocalSlot) {
    sim::Machine machine;
    std::vector<DWORD> taken;
    for (DWORD i; (i = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(i);
    HMODULE module = LoadLibraryA(ServerPath().c_str());
    EXPECT_EQ(module, 0u);
    for (DWORD i : taken) TlsFree(i);
    module = LoadLibraryA(ServerPath().c_str());
    EXPECT_NE(module, 0u);
    FreeLibrary(module);
}

// The life of an OpenGL window as the client runs it, against the library loaded by the
// platform's loader: describe, set the format with the surface description, create, make
// current, a batch, a swap, release, delete, destroy, unload.
TEST(ServerLibrary, AWindowsWholeSession) {
    sim::Machine machine;
    FreshScreen("IcdSessionWindow");
    HWND hwnd = Popup("IcdSessionWindow", 100, 100, 200, 150);
    HWND above = Popup("IcdSessionWindow", 250, 200, 100, 100);
    ASSERT_NE(hwnd, 0u);
    sim::Board& board = machine.board();
    board.FillRect(board.ScreenOffset(), board.ScreenPitch(), 0, 0, board.Width(), board.Height(), 0x1111);

    sim::IcdClient client(ServerPath().c_str());
    ASSERT_TRUE(client.loaded());
    PIXELFORMATDESCRIPTOR pfd{};
    ASSERT_EQ(client.describePixelFormat(2, sizeof pfd, &pfd), 2);
    ASSERT_TRUE(pfd.dwFlags & PFD_DOUBLEBUFFER);
    const DCISURFACEINFO surface = machine.display().PrimarySurface();
    ASSERT_EQ(client.setPixelFormat(hwnd, 2, &surface), 1);
    IcdContext* gc = client.createContext(2);
    ASSERT_NE(gc, nullptr);
    HDC dc = GetDC(hwnd);
    ASSERT_EQ(client.makeCurrent(dc, gc, hwnd), 1);
    sim::IcdBatch batch;
    ASSERT_EQ(client.attention(hwnd, batch), 1);
    EXPECT_EQ(batch.header()->mappingReset, 1u);
    EXPECT_EQ(batch.header()->drawableWidth, 200);
    EXPECT_EQ(batch.header()->drawableHeight, 150);

    // The back buffer lies in the first off-screen block; the picture goes into it.
    const std::vector<sim::OffscreenAllocation> blocks = machine.display().OffscreenBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    const uint32_t pitch = 256 * 2;
    for (uint32_t y = 0; y < 150; ++y)
        for (uint32_t x = 0; x < 200; ++x) board.WritePixel(blocks[0].offset, pitch, x, y, 0x8000 + y * 200 + x);
    ASSERT_EQ(client.swapBuffers(hwnd), 1);
    for (uint32_t y = 80; y < 270; ++y) {
        for (uint32_t x = 80; x < 320; ++x) {
            const bool client = x >= 100 && x < 300 && y >= 100 && y < 250;
            const bool covered = x >= 250 && x < 350 && y >= 200 && y < 300;
            const uint32_t expected = client && !covered ? 0x8000 + (y - 100) * 200 + (x - 100) : 0x1111;
            ASSERT_EQ(board.ScreenPixel(x, y), expected) << "screen pixel " << x << ", " << y;
        }
    }

    EXPECT_EQ(client.releaseContext(gc), 1);
    EXPECT_EQ(client.deleteContext(gc), 1);
    ReleaseDC(hwnd, dc);
    machine.display().ClearEscapeLog();
    ASSERT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(machine.display().OffscreenBlocks().empty()) << "the drawable's blocks went with the window";
    EXPECT_EQ(client.swapBuffers(hwnd), 0);
    client.unload();
    std::vector<int> codes;
    for (const sim::EscapeRecord& e : machine.display().EscapeLog()) codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<int>{ESC_ICD_FREE_OFFSCREEN, ESC_ICD_FREE_OFFSCREEN, ESC_ICD_DETACH}));
    EXPECT_TRUE(machine.display().Errors().empty());
    DestroyWindow(above);
    PlatUserReset();
}

// The library freed while its windows live: the last detach gives every window its own
// procedure back and the drawables' board memory back to the driver, so destroying the
// window later runs no code of the library that is gone.
TEST(ServerLibrary, WindowsOutliveTheLibrary) {
    sim::Machine machine;
    FreshScreen("IcdOutlivingWindow");
    HWND hwnd = Popup("IcdOutlivingWindow", 10, 10, 64, 48);
    const LONG_PTR own = GetWindowLongA(hwnd, GWL_WNDPROC);
    {
        sim::IcdClient client(ServerPath().c_str());
        ASSERT_TRUE(client.loaded());
        const DCISURFACEINFO surface = machine.display().PrimarySurface();
        ASSERT_EQ(client.setPixelFormat(hwnd, 2, &surface), 1);
        IcdContext* gc = client.createContext(2);
        ASSERT_EQ(client.makeCurrent(GetDC(hwnd), gc, hwnd), 1);
        ASSERT_NE(GetWindowLongA(hwnd, GWL_WNDPROC), own);
        ASSERT_FALSE(machine.display().OffscreenBlocks().empty());
        client.unload();
    }
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_WNDPROC), own);
    EXPECT_TRUE(machine.display().OffscreenBlocks().empty());
    EXPECT_TRUE(DestroyWindow(hwnd));
    PlatUserReset();
}

} // namespace
