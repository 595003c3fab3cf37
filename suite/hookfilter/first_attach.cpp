// The first attach of the machine: identifies the board, reacts to a changed board, binds
// the board-information library and seeds the settings block; and the owner's last detach.
#include <cstdio>
#include <cstring>

#include "drv/suite_escapes.h"
#include "filter_block.h"
#include "language_loader.h"
#include "suite_helpers.h"
#include "suite_text.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace hf {

namespace {

// Ordinals of the board-information library.
constexpr WORD kOrdCheckDriver = 6;
constexpr WORD kOrdCheckEnvironment = 7;
constexpr WORD kOrdCheckHardware = 8;
constexpr WORD kOrdGetViewDimensions = 10;
constexpr WORD kOrdPanAlignment = 11;
constexpr WORD kOrdModuleNumber = 12;
constexpr WORD kOrdGetEnvironmentError = 16;

// Each board-information ordinal is called with no arguments and answers a DWORD; a zero from a
// check export means the check failed.
typedef DWORD(WINAPI* InfoProc)(void);
typedef int(WINAPI* EnvironmentErrorProc)(LPSTR buffer, int size);

constexpr int kRegistryText = 64;  // InfSection, Board Name, Configuration Builder
constexpr int kLibraryPath = MAX_PATH; // Hardware Information: a full path in the product folder
// Every error message is cut to the size of the per-process errorText buffer, terminator included.
constexpr int kErrorText = (int)sizeof(ProcessState::errorText);

// GetProcAddress takes the ordinal in the low word of the name pointer and gives null when the
// library has no such export, so every caller tests the result.
InfoProc Ordinal(HMODULE module, WORD ordinal) {
    return reinterpret_cast<InfoProc>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
}

void SetErrorText(const char* text) { lstrcpynA(Process().errorText, text, kErrorText); }

// SOFTWARE\Corvane\<board> into key[size].
void BoardKey(const char* board, char* key, size_t size) { snprintf(key, size, "%s\\%s", suite::kCorvaneKey, board); }

// The board name of this process; a name too long for it counts as missing.
bool FitsBoardName(const char* name) { return strlen(name) < sizeof(ProcessState::boardName); }
// lstrcpynA truncates; callers first pass the name through FitsBoardName, so the copy is whole.
void SetBoardName(const char* name) { lstrcpynA(Process().boardName, name, sizeof(ProcessState::boardName)); }

// The board name the display driver's own key gives ("InfSection" without a final "P").
bool DetectBoard(char* detected) {
    char key[256] = {0};
    char path[256] = {0};
    // The driver key may carry extra text after a comma; only the part before the first comma is
    // opened.
    if (!suite::GetDriverRegistryKey(key, sizeof key)) return false;
    suite::CopyUpToComma(key, sizeof path, path);
    if (!suite::ReadMachineString(path, KEY_QUERY_VALUE, "InfSection", detected, kRegistryText)) return false;
    size_t n = strlen(detected);
    // A single trailing "P" is dropped, e.g. "ABC12P" becomes "ABC12"; an empty value stays empty.
    if (n > 0 && detected[n - 1] == 'P') detected[n - 1] = 0;
    return FitsBoardName(detected);
}

void PromptForRestart(const char* board) {
    const HMODULE own = Process().ownModule;
    char text[512] = "";
    HMODULE language = suite::LoadLanguageLibrary(KEY_QUERY_VALUE);
    // The language library is freed right after the load; the text comes from the program's own
    // module when that library is absent or lacks the string.
    int n = language ? LoadStringA(language, 3344, text, sizeof text) : 0;
    suite::FreeLibraryIfLoaded(language);
    if (n == 0) LoadStringA(own, 3344, text, sizeof text);
    // Any answer other than Yes leaves the restart to the user.
    if (MessageBoxA(GetForegroundWindow(), text, "Lumetra 95 Plug 'n Play", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    char key[128];
    BoardKey(board, key, sizeof key);
    char command[MAX_PATH + 32];
    char folder[256];
    if (suite::ReadMachineString(key, KEY_QUERY_VALUE, "Lumetra Directory", folder, sizeof folder)) {
        size_t len = strlen(folder);
        // A separator is added only when the folder lacks one: "C:\App" gives
        // "C:\App\restart.exe", and "C:\App\" gives the same path.
        snprintf(command, sizeof command, "%s%srestart.exe", folder, len && folder[len - 1] == '\\' ? "" : "\\");
    } else {
        char windows[MAX_PATH] = "";
        UINT len = GetWindowsDirectoryA(windows, sizeof windows);
        snprintf(command, sizeof command, "%s%sCorvane\\restart.exe", windows,
                 len && windows[len - 1] == '\\' ? "" : "\\");
    }
    WinExec(command, SW_SHOWNORMAL);
}

// Runs the board's configuration builder and records the new board. False when the set-up
// stops here.
bool ReactToNewBoard(const char* detected) {
    char key[128];
    BoardKey(detected, key, sizeof key);
    char builder[kRegistryText];
    if (!suite::ReadMachineString(key, KEY_QUERY_VALUE, "Configuration Builder", builder, sizeof builder)) return false;
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, sizeof windows);
    char command[MAX_PATH + kRegistryText + 2];
    snprintf(command, sizeof command, "%s\\%s", windows, builder);
    // WinExec answers 32 or more on success and does not wait for the builder to finish; a failed
    // start ends the first attach before the new name is recorded.
    if (WinExec(command, SW_SHOW) < 32) return false;

    HKEY settings;
    // If the settings key cannot be opened, the name is not stored, so the next first attach sees
    // the board as changed again.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, suite::kCurrentSettingsKey, 0, KEY_SET_VALUE, &settings) == ERROR_SUCCESS) {
        RegSetValueExA(settings, "Board Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(detected),
                       (DWORD)strlen(detected) + 1);
        RegCloseKey(settings);
    }
    PromptForRestart(detected);
    return true;
}

// Sets this process's board name. False when the first attach ends here.
bool IdentifyBoard() {
    char detected[kRegistryText];
    char stored[kRegistryText];
    // A stored name that is unreadable or too long is treated like no stored name.
    bool haveStored = suite::ReadMachineString(suite::kCurrentSettingsKey, KEY_QUERY_VALUE, "Board Name", stored,
                                               sizeof stored) &&
                      FitsBoardName(stored);
    if (!DetectBoard(detected)) {
        // When detection fails, the stored name is trusted, or the name is left empty.
        SetBoardName(haveStored ? stored : "");
        return true;
    }
    // A missing stored name or one that differs from the detected board sends set-up through the
    // configuration builder.
    if (!haveStored || strcmp(detected, stored) != 0) {
        if (!ReactToNewBoard(detected)) return false;
    }
    SetBoardName(detected);
    return true;
}

// Loads the board-information library and runs its checks; 0 (with the error text set)
// when the suite may not run.
HMODULE BindHardwareLibrary(HMODULE textModule) {
    ProcessState& p = Process();
    char key[128];
    BoardKey(p.boardName, key, sizeof key);
    char path[kLibraryPath];
    // With no library path for the board, there is nothing to load, so the failure is recorded as
    // text.
    if (!suite::ReadMachineString(key, KEY_QUERY_VALUE, "Hardware Information", path, sizeof path)) {
        SetErrorText("Unable to Locate Registry Setting for Hardware Library");
        return 0;
    }
    HMODULE library = LoadLibraryA(path);
    if (!library) {
        suite::BuildLoadErrorText(p.errorText, kErrorText, path, textModule, 0);
        return 0;
    }
    InfoProc checkEnvironment = Ordinal(library, kOrdCheckEnvironment);
    // A check export that is absent counts as a pass; only an export that answers 0 blocks the
    // suite.
    if (checkEnvironment && checkEnvironment() == 0) {
        auto getError = reinterpret_cast<EnvironmentErrorProc>(Ordinal(library, kOrdGetEnvironmentError));
        if (getError) getError(p.errorText, kErrorText);
        // The terminator is forced because the library's text may fill the buffer without one.
        p.errorText[kErrorText - 1] = 0;
        // A library that fails a check is freed at once, so only a library that passed every check
        // is ever returned.
        FreeLibrary(library);
        return 0;
    }
    // A library without the hardware check passes it, as one without the environment check.
    InfoProc checkHardware = Ordinal(library, kOrdCheckHardware);
    if (checkHardware && checkHardware() == 0) {
        char joined[200] = "";
        // Strings 422 to 424 are appended one after another, each into the space left after the
        // text already joined.
        for (UINT id = 422; id <= 424; ++id) {
            size_t used = strlen(joined);
            suite::LoadSuiteString(textModule, p.ownModule, id, joined + used, (int)(sizeof joined - used));
        }
        char title[64] = "";
        LoadStringA(p.ownModule, 16, title, sizeof title);
        // The title and board name go in as the first two parameters; the result replaces the
        // error text.
        suite::SubstituteParameters(joined, p.errorText, kErrorText, title, p.boardName, nullptr, nullptr);
        FreeLibrary(library);
        return 0;
    }
    return library;
}

} // namespace

void FirstAttach(FilterSharedBlock* b) {
    ProcessState& p = Process();
    const HMODULE own = p.ownModule;

    // The module, owner program and unused message are stored before identification, so they are
    // set even when the attach stops early.
    b->longs[LONG_FILTER_MODULE] = own;
    GetModuleFileNameA(0, b->ownerProgram, sizeof b->ownerProgram);
    b->ownerProgram[sizeof b->ownerProgram - 1] = 0;
    b->longs[LONG_MSG_UNUSED] = RegisterWindowMessageA("Corvane Unused Message");

    HMODULE language = suite::LoadLanguageLibrary(KEY_QUERY_VALUE);
    b->longs[LONG_LANGUAGE_MODULE] = language;
    // Text lookups prefer the language library and fall back to this module.
    const HMODULE textModule = language ? language : own;

    if (!IdentifyBoard()) return;

    HMODULE library = BindHardwareLibrary(textModule);
    if (!library) {
        b->longs[LONG_HARDWARE_MODULE] = 0;
        return;
    }

    // Board values.
    InfoProc checkDriver = Ordinal(library, kOrdCheckDriver);
    // Without a driver check, driverOk is 0 and the screen size, a pan alignment of 1 and module 0
    // stay in force.
    const DWORD driverOk = checkDriver ? checkDriver() : 0;
    DWORD viewWidth = (DWORD)GetSystemMetrics(SM_CXSCREEN);
    DWORD viewHeight = (DWORD)GetSystemMetrics(SM_CYSCREEN);
    DWORD panAlign = 1, moduleNumber = 0;
    if (driverOk) {
        if (InfoProc view = Ordinal(library, kOrdGetViewDimensions)) {
            DWORD v = view();
            // The high word is the width and the low word the height: 0x03200258 gives 800 by 600.
            viewWidth = HIWORD(v);
            viewHeight = LOWORD(v);
        }
        if (InfoProc align = Ordinal(library, kOrdPanAlignment)) panAlign = align();
        if (InfoProc number = Ordinal(library, kOrdModuleNumber)) moduleNumber = number();
    }
    b->longs[LONG_ZOOM_PAGE] = 0;
    b->words[WORD_ZOOM_LEVEL] = 0;
    b->words[WORD_ZOOM_COUNT] = 0;
    // Each value is cut to 16 bits to fit its word slot.
    b->words[WORD_DRIVER_OK] = (uint16_t)driverOk;
    b->words[WORD_MODULE_NUMBER] = (uint16_t)moduleNumber;
    b->words[WORD_VIEW_WIDTH] = (uint16_t)viewWidth;
    b->words[WORD_VIEW_HEIGHT] = (uint16_t)viewHeight;
    b->words[WORD_VIEW_X] = 0;
    b->words[WORD_VIEW_Y] = 0;
    b->words[WORD_PAN_ALIGN] = (uint16_t)panAlign;

    b->screenWidth = (int16_t)GetSystemMetrics(SM_CXSCREEN);
    b->screenHeight = (int16_t)GetSystemMetrics(SM_CYSCREEN);

    HDC dc = GetDC(0);
    // The pan-escape word records whether the screen DC answers the pan-origin escape.
    b->words[WORD_PAN_ESCAPES] =
        suite::EscapeSupported(dc, ESC_GET_PAN_ORIGIN) ? PAN_ESCAPES_SUPPORTED : PAN_ESCAPES_UNSUPPORTED;
    ReleaseDC(0, dc);
    // With the flag false, the next NotifyViewChange installs the view hooks once the view differs
    // from the screen.
    p.viewHooksOn = false;

    // After a successful attach, errorText holds string 431 from the text module.
    suite::LoadSuiteString(textModule, own, 431, p.errorText, kErrorText);

    // The hardware library is published only after every check has passed; OwnerLastDetach frees
    // it.
    b->longs[LONG_HARDWARE_MODULE] = library;
    // RegisterWindowMessageA gives the same identifier for the same name in every process, so all
    // processes can use these slots.
    b->longs[LONG_MSG_ACTIVATE] = RegisterWindowMessageA("Corvane Activate Message");
    b->longs[LONG_MSG_VIEW_RESET] = RegisterWindowMessageA("Corvane View Reset Message");
    b->longs[LONG_MSG_ZOOM_RESET] = RegisterWindowMessageA("Corvane Zoom Reset Message");
    b->longs[LONG_MSG_ZOOM_REINIT] = RegisterWindowMessageA("Corvane Zoom Reinit Message");

    // Zero stop flags leave the cursor free until a view direction is stopped.
    b->words[WORD_STOP_X] = 0;
    b->words[WORD_STOP_Y] = 0;
}

void OwnerLastDetach(FilterSharedBlock* b) {
    // Its hooks went with its detach; the hot keys go, the table stays.
    if (b->hotKeyCount) DisableFunctionKeys();
    // Both handles were stored by FirstAttach in the owner process, and a zero slot is skipped.
    if (HMODULE language = b->longs[LONG_LANGUAGE_MODULE]) FreeLibrary(language);
    if (HMODULE hardware = b->longs[LONG_HARDWARE_MODULE]) FreeLibrary(hardware);
}

} // namespace hf
