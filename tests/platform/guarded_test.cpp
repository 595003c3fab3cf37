// Calls that run out of memory: each is run failing its first allocation, then its second and
// so on. Every time it either succeeds (a failure inside a call it makes may be survivable)
// or gives its own failure result with ERROR_NOT_ENOUGH_MEMORY, and leaves nothing half made.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>
#include <string>

#include "failing_allocations.h"
#include "machine_test.h"
#include "open_descriptors.h"
#include "plat/gdi.h"
#include "plat/user.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/lz32.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace {

constexpr const char* kClass = "GuardedWindow";
constexpr const char* kIni = "C:\\WINDOWS\\GUARDED.INI";
constexpr const char* kIniText = "[Board]\r\nName=VX4\r\n";

// One call: `attempt` makes it and tells whether it succeeded; `undo` takes a success back;
// `unchanged` checks, after a failure, that the call left everything as it was.
struct Case {
    const char* name;
    std::function<bool()> attempt;
    std::function<void()> undo;
    std::function<void()> unchanged;
};

BOOL CALLBACK CountWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int CountThreadWindows() {
    int n = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, (LPARAM)&n);
    return n;
}

// A dialog template in memory: a caption, its own font and one push button.
std::vector<WORD> DialogTemplate() {
    std::vector<WORD> t;
    auto dword = [&](DWORD d) {
        t.push_back(LOWORD(d));
        t.push_back(HIWORD(d));
    };
    dword(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT);
    dword(0);
    t.insert(t.end(), {1, 10, 10, 100, 60}); // one item, place and size
    t.insert(t.end(), {0, 0, 'D', 0});       // no menu, the dialog class, "D"
    t.insert(t.end(), {8, 'M', 'S', ' ', 'S', 'a', 'n', 's', ' ', 'S', 'e', 'r', 'i', 'f', 0});
    if (t.size() % 2) t.push_back(0);         // items start on a DWORD
    dword(BS_DEFPUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    dword(0);
    t.insert(t.end(), {10, 10, 40, 14, IDOK, 0xFFFF, 0x0080, 'O', 'K', 0, 0});
    return t;
}

std::string WindowText(HWND hwnd) {
    char text[64] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

class OutOfMemory : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        PlatUserReset();
        PlatGdiReset();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, kClass, "before", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, 0, 0, 0,
                                  nullptr);
        list_ = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_SORT, 0, 0, 100, 60, window_, 0, 0,
                                nullptr);
        menu_ = CreateMenu();
        AppendMenuA(menu_, MF_STRING, 1, "First");
        dc_ = CreateCompatibleDC(0);
        Write(C("WINDOWS/GUARDED.INI"), kIniText);
        // A compressed file whose expansion allocates: eight blanks and a word.
        Write(C("PACKED.TX_"), std::string("SZDD\x88\xF0\x27\x33" "AT\x0C\0\0\0\xFF        \x0F" "word", 28));
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Guarded", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                        nullptr);
    }
    void TearDown() override {
        RegCloseKey(key_);
        DeleteDC(dc_);
        DestroyMenu(menu_);
        PlatUserReset();
        MachineTest::TearDown();
    }

    std::vector<Case> Cases() {
        return {
            {"CreateWindowExA",
             [this] {
                 made_ = CreateWindowExA(0, kClass, "new", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 80, 0, 0, 0,
                                         nullptr);
                 return made_ != 0;
             },
             [this] { DestroyWindow(made_); }, [] { EXPECT_EQ(CountThreadWindows(), 1); }},
            {"CreateDialogIndirectParamA",
             [this] {
                 auto tmpl = reinterpret_cast<LPCDLGTEMPLATEA>(dialog_.data());
                 made_ = CreateDialogIndirectParamA(0, tmpl, 0, nullptr, 0);
                 return made_ != 0;
             },
             [this] { DestroyWindow(made_); },
             [] {
                 EXPECT_EQ(CountThreadWindows(), 1);
                 EXPECT_EQ(PlatGdiCountObjects(OBJ_FONT), 0u) << "the dialog's font";
             }},
            {"SetWindowTextA", [this] { return SetWindowTextA(window_, "after") != 0; },
             [this] { SetWindowTextA(window_, "before"); }, [this] { EXPECT_EQ(WindowText(window_), "before"); }},
            {"LB_ADDSTRING",
             [this] {
                 LRESULT r = SendMessageA(list_, LB_ADDSTRING, 0, (LPARAM) "item");
                 EXPECT_TRUE(r == 0 || r == LB_ERRSPACE) << r;
                 return r == 0;
             },
             [this] { SendMessageA(list_, LB_DELETESTRING, 0, 0); },
             [this] { EXPECT_EQ(SendMessageA(list_, LB_GETCOUNT, 0, 0), 0); }},
            {"AppendMenuA", [this] { return AppendMenuA(menu_, MF_STRING, 2, "Second") != 0; },
             [this] { DeleteMenu(menu_, 2, MF_BYCOMMAND); }, [this] { EXPECT_EQ(GetMenuItemCount(menu_), 1); }},
            {"CreateCompatibleBitmap",
             [this] { return (bitmap_ = CreateCompatibleBitmap(dc_, 64, 64)) != 0; }, [this] { DeleteObject(bitmap_); },
             [] { EXPECT_EQ(PlatGdiCountObjects(OBJ_BITMAP), 0u); }},
            {"CreateMutexA",
             [this] { return (mutex_ = CreateMutexA(nullptr, FALSE, "GuardedMutex")) != 0; },
             [this] { CloseHandle(mutex_); }, [] { EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "GuardedMutex"), 0u); }},
            // The file LZ32 opened goes again when the expansion runs out of memory.
            {"LZOpenFileA",
             [this] {
                 descriptors_ = OpenDescriptors();
                 OFSTRUCT of;
                 char name[] = "C:\\PACKED.TX_";
                 return (lz_ = LZOpenFileA(name, &of, OF_READ)) >= 0;
             },
             [this] { LZClose(lz_); }, [this] { EXPECT_EQ(OpenDescriptors(), descriptors_); }},
            {"WritePrivateProfileStringA",
             [] { return WritePrivateProfileStringA("Board", "Name", "VX4 Pro", kIni) != 0; },
             [this] { Write(C("WINDOWS/GUARDED.INI"), kIniText); },
             [this] { EXPECT_EQ(Read(C("WINDOWS/GUARDED.INI")), kIniText); }},
        };
    }

    std::vector<WORD> dialog_ = DialogTemplate();
    HWND window_ = 0, list_ = 0, made_ = 0;
    HMENU menu_ = 0;
    HDC dc_ = 0;
    HBITMAP bitmap_ = 0;
    HANDLE mutex_ = 0;
    HKEY key_ = 0;
    INT lz_ = 0;
    int descriptors_ = 0;
};

TEST_F(OutOfMemory, CallsFailWithTheirOwnResultAndLeaveNothingHalfMade) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        int refusals = 0;
        auto attempt = [&] {
            SetLastError(ERROR_SUCCESS);
            bool ok = c.attempt();
            return std::make_pair(ok, GetLastError());
        };
        int allocations = SweepAllocationFailures(attempt, [&](std::pair<bool, DWORD> result, bool) {
            if (result.first) {
                c.undo();
                return;
            }
            ++refusals;
            EXPECT_EQ(result.second, (DWORD)ERROR_NOT_ENOUGH_MEMORY);
            c.unchanged();
        });
        EXPECT_GT(allocations, 0);
        EXPECT_GT(refusals, 0);
    }
}

// A call whose answer is an error code answers ERROR_NOT_ENOUGH_MEMORY, and the registry stays
// as it was.
TEST_F(OutOfMemory, RegistryCallsAnswerWithTheError) {
    int refusals = 0;
    DWORD answer = 42;
    auto attempt = [&] {
        return RegSetValueExA(key_, "Answer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&answer), 4);
    };
    int allocations = SweepAllocationFailures(attempt, [&](LONG e, bool) {
        if (e == ERROR_SUCCESS) {
            RegDeleteValueA(key_, "Answer");
            return;
        }
        ++refusals;
        EXPECT_EQ(e, ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_EQ(RegQueryValueExA(key_, "Answer", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    });
    EXPECT_GT(allocations, 0);
    EXPECT_GT(refusals, 0);
    // What failed left the registry whole: the call goes through now.
    ASSERT_EQ(attempt(), ERROR_SUCCESS);
    DWORD value = 0, size = 4;
    EXPECT_EQ(RegQueryValueExA(key_, "Answer", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 42u);
}

} // namespace
