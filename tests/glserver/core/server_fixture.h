// A simulated machine with the server's objects linked in, attached as the ICD client's
// process would attach it, and windows of USER to set pixel formats on.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawable.h"
#include "glgenwin.h"
#include "icdclient.h"
#include "machine/machine.h"
#include "call_probe.h"
#include "plat/user.h"
#include "server.h"
#include "win32/registry.h"
#include "win32/user.h"

WINEXPORT BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason, LPVOID reserved);
WINEXPORT int32_t WINAPI ClientGLDrvEscape(HDC surface, int32_t escape, int32_t inputSize, const void* input,
                                           int32_t outputSize, void* output);

namespace servertest {

// What the application's own window procedure saw, in order.
inline std::vector<std::pair<HWND, UINT>>& AppMessages() {
    static std::vector<std::pair<HWND, UINT>> messages;
    return messages;
}

inline LRESULT CALLBACK AppWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY || message == WM_PALETTECHANGED) AppMessages().push_back({hwnd, message});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

inline sim::MachineConfig Config(uint32_t bytesPerPixel, uint32_t heapCapacity = 0) {
    sim::MachineConfig config;
    config.board.bytesPerPixel = bytesPerPixel;
    config.board.heapCapacity = heapCapacity;
    return config;
}

class ServerFixture : public ::testing::Test {
protected:
    explicit ServerFixture(const sim::MachineConfig& config = Config(2)) : machine_(config) {}

    void SetUp() override {
        PlatUserReset();
        PlatUserSetScreenSize((int)machine_.board().Width(), (int)machine_.board().Height());
        WNDCLASSA cls{};
        cls.lpfnWndProc = AppWndProc;
        cls.lpszClassName = "IcdTestWindow";
        RegisterClassA(&cls); // already there after the first test
        ASSERT_TRUE(DllInitialize(0, DLL_PROCESS_ATTACH, nullptr));
        surface_ = machine_.display().PrimarySurface();
        AppMessages().clear();
        probe::Calls().clear();
    }

    void TearDown() override {
        for (IcdContext* gc : contexts_) client_.deleteContext(gc);
        contexts_.clear();
        PlatUserReset(); // destroys the windows, and with them the window records
        DllInitialize(0, DLL_PROCESS_DETACH, nullptr);
    }

    // A visible top-level window without frame: its client area is its rectangle.
    HWND NewWindow(int x, int y, int width, int height) {
        HWND hwnd = CreateWindowExA(0, "IcdTestWindow", "", WS_POPUP | WS_VISIBLE, x, y, width, height, 0, 0, 0,
                                    nullptr);
        EXPECT_NE(hwnd, 0u);
        return hwnd;
    }

    int32_t SetFormat(HWND hwnd, int32_t index) { return client_.setPixelFormat(hwnd, index, &surface_); }

    IcdContext* Create(int32_t index) {
        IcdContext* gc = client_.createContext(index);
        if (gc) contexts_.push_back(gc);
        return gc;
    }
    int32_t Delete(IcdContext* gc) {
        std::erase(contexts_, gc);
        return client_.deleteContext(gc);
    }

    // A window with a format and a context made current on it.
    IcdContext* Ready(HWND hwnd, int32_t index = 2, HDC dc = 0x77) {
        EXPECT_EQ(SetFormat(hwnd, index), 1);
        IcdContext* gc = Create(index);
        EXPECT_NE(gc, nullptr);
        EXPECT_EQ(client_.makeCurrent(dc, gc, hwnd), 1);
        return gc;
    }

    static IcdWindow* Record(HWND hwnd) { return pwndGetFromHWND(hwnd); }
    static IcdDrawable* DrawableOf(HWND hwnd) {
        IcdWindow* w = pwndGetFromHWND(hwnd);
        return w ? w->drawable : nullptr;
    }
    static int NodesOf(const IcdDrawable* d, const IcdContext* gc) {
        int n = 0;
        for (const IcdContextNode* node = d->contexts; node; node = node->next) n += node->context == gc;
        return n;
    }

    // Writes the options switches (a missing value is left out).
    static void SetOptions(const char* name, DWORD value) {
        SetOptionBytes(name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value));
    }
    // An options value of any type.
    static void SetOptionBytes(const char* name, DWORD type, const std::string& bytes) {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ICD_OPTIONS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), (DWORD)bytes.size());
        RegCloseKey(key);
    }
    static void SetDlpSync(const std::string& setting) {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ICD_DLP_SYNC_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "Current Setting", 0, REG_SZ, reinterpret_cast<const BYTE*>(setting.c_str()),
                       (DWORD)setting.size() + 1);
        RegCloseKey(key);
    }

    // The codes of the escapes the display driver saw since the log was last cleared.
    std::vector<int> EscapeCodes() {
        std::vector<int> codes;
        for (const sim::EscapeRecord& e : machine_.display().EscapeLog()) codes.push_back(e.code);
        return codes;
    }

    sim::Machine machine_;
    sim::IcdClient client_{ClientGLDrvEscape};
    DCISURFACEINFO surface_{};
    std::vector<IcdContext*> contexts_;
};

} // namespace servertest
