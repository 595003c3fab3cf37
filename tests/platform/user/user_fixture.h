// Every USER test runs on its own machine root with USER reset before and after, and has a
// window class whose procedure logs every message and lets the test answer some of them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "machine_test.h"
#include "plat/user.h"
#include "win32/user.h"

// The resources of this test program (resources_table.cpp).
namespace res {
constexpr UINT kDlgMain = 100;
constexpr UINT kDlgInner = 200;
constexpr int kEditNumber = 101;
constexpr int kCheckAuto = 102;
constexpr int kRadio1 = 103, kRadio2 = 104, kRadio3 = 105;
constexpr int kCheckOther = 106;
constexpr int kIconStatic = 120;
constexpr UINT kMenuTray = 106;
constexpr UINT kCmdOpen = 40024, kCmdShutDown = 40025, kCmdAbout = 272, kCmdDeep = 500;
constexpr UINT kIconApp = 200;
constexpr UINT kCursorHand = 120;
constexpr UINT kBitmapSmall = 111;
// The pictures of icon 200, 32 x 32 with a 16 x 16 one, each pixel by a rule: an index into
// kStandardColors, or -1 for the mask. The hand cursor's picture is 32 x 32 too.
int AppIconAt(int x, int y);
int SmallAppIconAt(int x, int y);
constexpr POINT kCursorHandHotspot{5, 2};
} // namespace res

// The standard 16-colour palette of icon pictures (plat/resources.h).
constexpr COLORREF kStandardColors[16] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

// Calls `fn` for each message box as the box's responder (PlatUserSetMessageBoxResponder).
struct Responder {
    std::function<int(HWND, const PlatMessageBoxRecord*)> fn;
    static int Call(void* ctx, HWND box, const PlatMessageBoxRecord* rec) {
        return static_cast<Responder*>(ctx)->fn(box, rec);
    }
};

struct LoggedMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Answers a message instead of DefWindowProcA when it returns true.
using WindowHandler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
using DialogHandler = std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>;

extern std::vector<LoggedMessage> g_log;
extern WindowHandler g_handler;

LRESULT CALLBACK LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A dialog procedure that hands everything to the DialogHandler passed as the dialog's
// parameter (kept in DWL_USER from WM_INITDIALOG on).
INT_PTR CALLBACK DialogTrampoline(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

constexpr const char* kLogClass = "UserTestLog";
constexpr const char* kLogClassDbl = "UserTestLogDbl"; // with CS_DBLCLKS

class UserTest : public MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND Create(DWORD style, int x, int y, int w, int h, HWND parent = 0, DWORD exStyle = 0, int id = 0,
                const char* title = "", const char* cls = kLogClass);
    // Runs the calling thread's messages until the queue is empty (PeekMessage).
    void Pump();
    // The logged messages of a window, optionally only those in `only`.
    std::vector<UINT> MessagesOf(HWND hwnd, const std::vector<UINT>& only = {}) const;
    std::vector<LoggedMessage> Logged(HWND hwnd, UINT msg) const;
    static std::string Text(HWND hwnd);

    HINSTANCE instance_ = 0;
};
