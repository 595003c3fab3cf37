// Handles of every kind of platform object, each tried against every kind of check: a check
// accepts exactly the kinds it is meant for, whatever values the handles of other kinds have.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "machine_test.h"
#include "plat/handles.h"
#include "plat/nteng.h"
#include "plat/user.h"
#include "win32/commctrl.h"
#include "win32/dci.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/lz32.h"
#include "win32/registry.h"
#include "win32/user.h"
#include "win32/winddi.h"

namespace {

using plat::HandleKind;
using Kinds = std::set<HandleKind>;

// Several objects of each kind, so that serials of different kinds meet.
constexpr int kEach = 8;

// Scans the platform's table of kinds and returns the first matching entry's name. A kind missing
// from the table prints as "?", so a failure message still reads.
std::string KindName(HandleKind kind) {
    for (const auto& k : plat::kHandleKinds)
        if (k.kind == kind) return k.name;
    return "?";
}

// Thread body that returns 7 at once, so the Thread maker can wait for it to end before handing
// out its handle.
DWORD WINAPI QuickThread(LPVOID) { return 7; }
// Passes every keyboard call on down the chain. It exists only so SetWindowsHookExA has a
// procedure to install.
LRESULT CALLBACK KeyHook(int code, WPARAM w, LPARAM l) { return CallNextHookEx(0, code, w, l); }

// One object the test made, with the kind it was made as. The checks compare against this kind,
// and the end of the test uses it to pick the matching Maker's close.
struct Made {
    HandleKind kind;
    HANDLE handle;
};

// A way to make one object of a kind (the n-th of the test), and to be rid of it.
struct Maker {
    HandleKind kind;
    // Called with n from 0 to kEach - 1. Makers that use n make objects that differ from each
    // other; the others make the same kind of object every time.
    std::function<HANDLE(int n)> make;
    // Ends one object from make. Kinds whose handles need no ending, such as modules and loaded
    // icons, get an empty lambda.
    std::function<void(HANDLE)> close;
};

// A call that tells whether it takes a handle as the object it expects, and the kinds it
// should take.
struct Check {
    const char* name;
    // For a Look, the kinds on which takes must return true. For an End, the kinds it is never
    // tried on, because taking them would end the object.
    Kinds accepts;
    // True when the call treats the handle as the object it expects. In Looks it must leave that
    // object as it was.
    std::function<bool(HANDLE)> takes;
};

// Resets user-side platform state around each test and provides the window class and files the
// makers open.
class HandleKinds : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        PlatUserReset();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "HandleKindsWindow";
        RegisterClassA(&wc);
        // Four bytes, the size the GetFileSize check compares against.
        Write(C("file.txt"), "data");
        // An empty program that CreateProcessA starts in the Process maker.
        Write(C("prog.exe"), "");
        // An SZDD header that expands to nothing: a compressed file LZ32 opens.
        Write(C("packed.tx_"), std::string("SZDD\x88\xF0\x27\x33" "A\0\0\0\0\0", 14));
    }
    void TearDown() override {
        // User state is reset before the base fixture tears down the machine.
        PlatUserReset();
        MachineTest::TearDown();
    }

    std::vector<Maker> Makers() {
        // Made once per Makers call and captured by value. All the WindowWatch objects therefore
        // observe the same window.
        HWND watched =
            CreateWindowExA(0, "HandleKindsWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
        // One module name per n. nullptr asks for the running program's module, and repeated names
        // give the same handle more than once. GetModuleHandleA adds no reference, so the Module
        // close is empty.
        const char* modules[kEach] = {nullptr,        "KERNEL32.DLL", "USER32.DLL", "GDI32.DLL",
                                      "ADVAPI32.DLL", "DCIMAN32.DLL", nullptr,      "KERNEL32.DLL"};
        // Shared closes that also expect success, so a handle a check wrongly ended fails at the
        // very end.
        auto closeHandle = [](HANDLE h) { EXPECT_TRUE(CloseHandle(h)); };
        auto deleteObject = [](HANDLE h) { EXPECT_TRUE(DeleteObject(h)); };
        return {
            {HandleKind::Module, [=](int n) { return GetModuleHandleA(modules[n]); }, [](HANDLE) {}},
            {HandleKind::Thread,
             [](int) {
                 HANDLE t = CreateThread(nullptr, 0, QuickThread, nullptr, 0, nullptr);
                 // Waiting here means every check sees a thread that has already finished.
                 WaitForSingleObject(t, INFINITE);
                 return t;
             },
             closeHandle},
            {HandleKind::Process,
             [](int) {
                 STARTUPINFOA si{};
                 si.cb = sizeof si;
                 PROCESS_INFORMATION pi{};
                 char line[] = "C:\\prog.exe";
                 // The command line sits in a writable array because CreateProcessA takes a
                 // non-const string.
                 EXPECT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
                 // Only the process handle is kept; the thread handle is closed at once.
                 CloseHandle(pi.hThread);
                 return pi.hProcess;
             },
             closeHandle},
            {HandleKind::File,
             [](int) {
                 // Opens the four-byte file written in SetUp.
                 return CreateFileA("C:\\file.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
             },
             closeHandle},
            {HandleKind::Mutex, [](int) { return CreateMutexA(nullptr, FALSE, nullptr); }, closeHandle},
            {HandleKind::Event, [](int) { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }, closeHandle},
            {HandleKind::FileSearch,
             [](int) {
                 WIN32_FIND_DATAA data;
                 // Searches the root of C:, where SetUp put three files, so a first match exists.
                 return FindFirstFileA("C:\\*", &data);
             },
             [](HANDLE h) { EXPECT_TRUE(FindClose(h)); }},
            {HandleKind::Heap, [](int) { return HeapCreate(0, 0, 0); }, [](HANDLE h) { EXPECT_TRUE(HeapDestroy(h)); }},
            {HandleKind::RegistryKey,
             [](int n) {
                 HKEY k = 0;
                 // Each n gets its own subkey, for example n = 3 gives SOFTWARE\Kinds\3, so the
                 // eight key handles name distinct keys.
                 std::string path = "SOFTWARE\\Kinds\\" + std::to_string(n);
                 RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
                 return k;
             },
             [](HANDLE h) { EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(h)); }},
            {HandleKind::Window,
             [](int) { return CreateWindowExA(0, "HandleKindsWindow", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr); },
             [](HANDLE h) { EXPECT_TRUE(DestroyWindow(h)); }},
            {HandleKind::Menu, [](int) { return CreateMenu(); }, [](HANDLE h) { EXPECT_TRUE(DestroyMenu(h)); }},
            {HandleKind::Hook,
             [](int) { return SetWindowsHookExA(WH_KEYBOARD, KeyHook, 0, GetCurrentThreadId()); },
             [](HANDLE h) { EXPECT_TRUE(UnhookWindowsHookEx(h)); }},
            {HandleKind::Icon,
             [](int n) {
                 // n from 0 to 5 loads icons 32512 to 32517. n = 6 and n = 7 load cursors 32512
                 // and 32513, so the Icon kind covers both icons and cursors.
                 if (n < 6) return LoadIconA(0, MAKEINTRESOURCEA(32512 + n));
                 return LoadCursorA(0, MAKEINTRESOURCEA(32512 + n - 6));
             },
             [](HANDLE) {}},
            {HandleKind::DeviceContext,
             [](int n) { return n % 2 ? CreateCompatibleDC(0) : CreateDCA("DISPLAY", nullptr, nullptr, nullptr); },
             [](HANDLE h) { EXPECT_TRUE(DeleteDC(h)); }},
            {HandleKind::Bitmap, [](int) { return CreateBitmap(2, 2, 1, 32, nullptr); }, deleteObject},
            {HandleKind::Brush, [](int n) { return CreateSolidBrush(RGB(n, 0, 0)); }, deleteObject},
            {HandleKind::Pen, [](int n) { return CreatePen(PS_SOLID, 1, RGB(0, n, 0)); }, deleteObject},
            {HandleKind::Font,
             [](int n) { return CreateFontA(10 + n, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Face"); },
             deleteObject},
            {HandleKind::Palette,
             [](int n) {
                 // The single entry's red value is n, so each palette made differs.
                 LOGPALETTE lp{0x300, 1, {{(BYTE)n, 0, 0, 0}}};
                 return CreatePalette(&lp);
             },
             deleteObject},
            {HandleKind::WindowWatch, [=](int) { return WinWatchOpen(watched); }, [](HANDLE h) { WinWatchClose(h); }},
            {HandleKind::LzFile,
             [](int) {
                 OFSTRUCT of;
                 char name[] = "C:\\packed.tx_";
                 // LZOpenFileA answers with an INT. It is cast to HANDLE to pass through the same
                 // checks, and the LzFile close casts it back.
                 return (HANDLE)LZOpenFileA(name, &of, OF_READ);
             },
             [](HANDLE h) { LZClose((INT)h); }},
            {HandleKind::PropertySheetPage,
             [](int) {
                 static const WORD page[12] = {0, 0x4000, 0, 0, 0, 0, 0, 10, 10, 0, 0, 0};
                 PROPSHEETPAGEA p{};
                 p.dwSize = sizeof p;
                 // PSP_DLGINDIRECT makes pResource point at the in-memory template instead of
                 // naming a resource.
                 p.dwFlags = PSP_DLGINDIRECT;
                 p.pResource = reinterpret_cast<LPCDLGTEMPLATEA>(page);
                 return CreatePropertySheetPageA(&p);
             },
             [](HANDLE h) { EXPECT_TRUE(DestroyPropertySheetPage(h)); }},
            {HandleKind::EngSurface, [](int n) { return EngCreateBitmap({1 + n, 1}, 0, BMF_32BPP, 0, nullptr); },
             [](HANDLE h) { EXPECT_TRUE(EngDeleteSurface(h)); }},
            {HandleKind::EngDriverObject, [](int n) { return EngCreateDriverObj(nullptr, nullptr, 0); },
             [](HANDLE h) { EXPECT_TRUE(EngDeleteDriverObj(h, FALSE, FALSE)); }},
            {HandleKind::EngSecuredRange,
             [](int n) {
                 // Static, so the secured bytes outlive the lambda. Each n secures the four bytes
                 // from client + n; for example, n = 7 covers bytes 7 to 10 of the 16.
                 static uint8_t client[16];
                 PlatNtAddClientRange(client, sizeof client, PlatNtAccess::ReadWrite);
                 return EngSecureMem(client + n, 4);
             },
             [](HANDLE h) { EngUnsecureMem(h); }},
        };
    }

    // Calls that leave the object as it was.
    static std::vector<Check> Looks() {
        // Each entry runs on every made handle and must return true exactly for the kinds in its
        // accepts set.
        return {
            {"GetModuleFileNameA", {HandleKind::Module},
             [](HANDLE h) {
                 char path[MAX_PATH];
                 // GetModuleFileNameA returns the path length, or zero when it refuses the handle.
                 return GetModuleFileNameA(h, path, sizeof path) != 0;
             }},
            {"GetExitCodeThread", {HandleKind::Thread},
             [](HANDLE h) {
                 DWORD code;
                 return GetExitCodeThread(h, &code) != 0;
             }},
            {"GetExitCodeProcess", {HandleKind::Process},
             [](HANDLE h) {
                 DWORD code;
                 return GetExitCodeProcess(h, &code) != 0;
             }},
            {"GetFileSize", {HandleKind::File}, [](HANDLE h) { return GetFileSize(h, nullptr) == 4; }},
            {"ReleaseMutex", {HandleKind::Mutex},
             [](HANDLE h) { return !ReleaseMutex(h) && GetLastError() == ERROR_NOT_OWNER; }},
            {"ResetEvent", {HandleKind::Event}, [](HANDLE h) { return ResetEvent(h) != 0; }},
            {"HeapFree of no block", {HandleKind::Heap}, [](HANDLE h) { return HeapFree(h, 0, nullptr) != 0; }},
            {"FindNextFileA", {HandleKind::FileSearch},
             [](HANDLE h) {
                 WIN32_FIND_DATAA data;
                 // A search that simply has no more files still took the handle; any other failure
                 // counts as a refusal.
                 return FindNextFileA(h, &data) || GetLastError() == ERROR_NO_MORE_FILES;
             }},
            {"RegQueryInfoKeyA", {HandleKind::RegistryKey},
             [](HANDLE h) {
                 // Every output is null, so this only asks whether the handle names an open key.
                 return RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr) == ERROR_SUCCESS;
             }},
            {"IsWindow", {HandleKind::Window}, [](HANDLE h) { return IsWindow(h) != 0; }},
            {"IsMenu", {HandleKind::Menu}, [](HANDLE h) { return IsMenu(h) != 0; }},
            {"PlatUserGetIconSize", {HandleKind::Icon},
             [](HANDLE h) {
                 SIZE size;
                 return PlatUserGetIconSize(h, &size) != 0;
             }},
            {"GetDeviceCaps", {HandleKind::DeviceContext}, [](HANDLE h) { return GetDeviceCaps(h, LOGPIXELSX) != 0; }},
            {"GetObjectType", {HandleKind::Bitmap, HandleKind::Brush, HandleKind::Pen, HandleKind::Font,
                               HandleKind::Palette, HandleKind::DeviceContext},
             [](HANDLE h) { return GetObjectType(h) != 0; }},
            {"GetObjectType is OBJ_BRUSH", {HandleKind::Brush}, [](HANDLE h) { return GetObjectType(h) == OBJ_BRUSH; }},
            {"GetObjectType is OBJ_PEN", {HandleKind::Pen}, [](HANDLE h) { return GetObjectType(h) == OBJ_PEN; }},
            {"GetObjectType is OBJ_FONT", {HandleKind::Font}, [](HANDLE h) { return GetObjectType(h) == OBJ_FONT; }},
            {"GetObjectType is OBJ_BITMAP", {HandleKind::Bitmap},
             [](HANDLE h) { return GetObjectType(h) == OBJ_BITMAP; }},
            {"GetPaletteEntries", {HandleKind::Palette},
             [](HANDLE h) { return GetPaletteEntries(h, 0, 0, nullptr) != 0; }},
            {"WinWatchGetClipList", {HandleKind::WindowWatch},
             [](HANDLE h) { return WinWatchGetClipList(h, nullptr, 0, nullptr) != 0; }},
            // A plain file is an LZ source as it stands.
            {"LZCopy", {HandleKind::LzFile, HandleKind::File},
             [](HANDLE h) {
                 // The output file is recreated on each call. LZCopy gives a negative error code
                 // on failure and a length otherwise.
                 HANDLE out = CreateFileA("C:\\copy.out", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, 0);
                 LONG n = LZCopy((INT)h, (INT)out);
                 CloseHandle(out);
                 return n >= 0;
             }},
        };
    }

    // Calls that end the object: tried only on handles of the kinds they must refuse.
    static std::vector<Check> Ends() {
        // Each entry runs only on handles whose kind is outside its accepts set, and must refuse
        // all of them. Running it on its own kinds would end objects that the final closes still
        // expect.
        return {
            {"CloseHandle", {HandleKind::Thread, HandleKind::Process, HandleKind::File, HandleKind::Mutex,
                             HandleKind::Event},
             [](HANDLE h) { return CloseHandle(h) != 0; }},
            {"FindClose", {HandleKind::FileSearch}, [](HANDLE h) { return FindClose(h) != 0; }},
            {"EngDeleteSurface", {HandleKind::EngSurface}, [](HANDLE h) { return EngDeleteSurface(h) != 0; }},
            {"EngDeleteDriverObj", {HandleKind::EngDriverObject},
             [](HANDLE h) { return EngDeleteDriverObj(h, FALSE, FALSE) != 0; }},
            {"HeapDestroy", {HandleKind::Heap}, [](HANDLE h) { return HeapDestroy(h) != 0; }},
            {"DestroyPropertySheetPage", {HandleKind::PropertySheetPage},
             [](HANDLE h) { return DestroyPropertySheetPage(h) != 0; }},
            {"FreeLibrary", {HandleKind::Module}, [](HANDLE h) { return FreeLibrary(h) != 0; }},
            {"RegCloseKey", {HandleKind::RegistryKey}, [](HANDLE h) { return RegCloseKey(h) == ERROR_SUCCESS; }},
            {"DestroyWindow", {HandleKind::Window}, [](HANDLE h) { return DestroyWindow(h) != 0; }},
            {"DestroyMenu", {HandleKind::Menu}, [](HANDLE h) { return DestroyMenu(h) != 0; }},
            {"UnhookWindowsHookEx", {HandleKind::Hook}, [](HANDLE h) { return UnhookWindowsHookEx(h) != 0; }},
            {"DestroyCursor", {HandleKind::Icon}, [](HANDLE h) { return DestroyCursor(h) != 0; }},
            {"DeleteDC", {HandleKind::DeviceContext}, [](HANDLE h) { return DeleteDC(h) != 0; }},
            {"DeleteObject", {HandleKind::Bitmap, HandleKind::Brush, HandleKind::Pen, HandleKind::Font,
                              HandleKind::Palette},
             [](HANDLE h) { return DeleteObject(h) != 0; }},
        };
    }
};

TEST_F(HandleKinds, EveryCheckTakesOnlyItsOwnKinds) {
    // Built once, which also creates the single watched window.
    std::vector<Maker> makers = Makers();
    // Every kind the platform hands out is made here.
    for (const auto& k : plat::kHandleKinds)
        EXPECT_TRUE(std::any_of(makers.begin(), makers.end(), [&](const Maker& m) { return m.kind == k.kind; }))
            << k.name;
    std::vector<Made> made;
    // n is the outer loop, so objects are made round by round across all kinds. Serial numbers of
    // different kinds therefore interleave.
    for (int n = 0; n < kEach; ++n)
        for (const Maker& m : makers) {
            HANDLE h = m.make(n);
            // A new handle must read as its own kind before any check runs; otherwise the test
            // stops here.
            ASSERT_TRUE(plat::IsHandleOf(h, m.kind)) << std::hex << h;
            made.push_back(Made{m.kind, h});
        }
    // The values fit 32-bit slots and read as positive ints.
    for (const Made& m : made) EXPECT_LT(m.handle, 0x80000000u);

    // For example, GetObjectType must be non-zero on a Brush handle and zero on a Window handle.
    for (const Check& check : Looks())
        for (const Made& m : made)
            EXPECT_EQ(check.accepts.count(m.kind) != 0, check.takes(m.handle))
                << check.name << " on a " << KindName(m.kind) << " handle " << std::hex << m.handle;
    for (const Check& check : Ends())
        for (const Made& m : made) {
            // Handles of an accepted kind are skipped so the End does not destroy them.
            if (check.accepts.count(m.kind)) continue;
            // A wrong acceptance here would also end the object, making its close at the end fail
            // too.
            EXPECT_FALSE(check.takes(m.handle)) << check.name << " on a " << KindName(m.kind);
        }

    // Each object is still there for its own kind's end.
    for (const Made& m : made)
        for (const Maker& maker : makers)
            if (maker.kind == m.kind) maker.close(m.handle);
}

TEST_F(HandleKinds, AClosedHandleNamesNothingWhenItsKindMakesMore) {
    // Both objects are ended before more of the same kinds are made.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    HMENU menu = CreateMenu();
    ASSERT_TRUE(CloseHandle(mutex));
    ASSERT_TRUE(DestroyMenu(menu));
    HANDLE again = CreateMutexA(nullptr, FALSE, nullptr);
    HMENU menuAgain = CreateMenu();
    // The new handles must not reuse the old values. Otherwise a stale handle would name the new
    // object.
    EXPECT_NE(again, mutex);
    EXPECT_NE(menuAgain, menu);
    // The stale mutex handle must fail with ERROR_INVALID_HANDLE even though a live mutex now
    // exists.
    EXPECT_FALSE(CloseHandle(mutex));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_FALSE(IsMenu(menu));
    // Ends the second pair so nothing is left for TearDown.
    CloseHandle(again);
    DestroyMenu(menuAgain);
}

} // namespace
