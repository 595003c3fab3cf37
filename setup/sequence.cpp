// The install sequence, run by the background window's start command: checks, dialogs, the
// copy loop, the programs to run after it, registration, and the resident program.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "langsupport.h"
#include "setup.h"

namespace setup {

namespace {

typedef BOOL(WINAPI* GetDiskVersionProc)(LPCSTR folder, LPSTR text, int size);

constexpr const char* kRetiredBoard = "Orrery-Gen1";

// Sends WM_CLOSE only to the first window of each class that FindWindowA finds, and waits until
// that window has handled it.
void CloseRunningPrograms() {
    for (const char* cls : {"LumetraClass", "CabinetWClass"})
        if (HWND window = FindWindowA(cls, nullptr)) SendMessageA(window, WM_CLOSE, 0, 0);
}

// The board library's version text of the setup disk, for the about dialog.
void ReadDiskVersion() {
    State& s = S();
    // The " " stays when the library or its export is missing.
    CopyCut(s.diskVersion, sizeof s.diskVersion, " ");
    HMODULE board = LoadLibraryA(s.config.hardwareInformation);
    if (!board) return;
    if (auto get = reinterpret_cast<GetDiskVersionProc>(GetProcAddress(board, "GetDiskVersion")))
        get(s.sourceFolder, s.diskVersion, 144);
    // The library is told 144 of the 145 bytes, and the last byte is zeroed whatever it wrote.
    s.diskVersion[144] = 0;
    FreeLibrary(board);
}

// A command line of a program in `folder`: the program's path quoted, its arguments after it;
// false when it does not fit.
bool CommandLine(char* out, size_t size, const char* folder, const char* program) {
    // For example, folder "C:\P\" and program "VIEW.EXE /x" give "\"C:\P\VIEW.EXE\" /x". A
    // snprintf count of `size` or more means the result was cut.
    size_t name = strcspn(program, " \t");
    int n = snprintf(out, size, "\"%s%.*s\"%s", folder, (int)name, program, program + name);
    return n > 0 && (size_t)n < size;
}

void StartExecApps() {
    const Configuration& c = S().config;
    for (UINT i = 0; i < c.execAppCount; ++i) {
        char command[MAX_PATH + kExecAppBytes];
        // WinExec values below 32 are failures. A command that does not fit reports
        // ERROR_PATH_NOT_FOUND, which is below 32 too. Each failure gets its own box, and the loop
        // goes on.
        UINT result = CommandLine(command, sizeof command, S().productFolder, c.execApps[i])
                          ? WinExec(command, SW_SHOWNORMAL)
                          : ERROR_PATH_NOT_FOUND;
        if (result < 32) {
            char number[16];
            snprintf(number, sizeof number, "%u", result);
            ShowMessage(kMsgCannotRun, MB_OK, command, number);
        }
    }
}

void StartResidentProgram() {
    char command[MAX_PATH + 2];
    // Starts the program from the fixed product folder without waiting for it. A failure is
    // silent.
    if (!CommandLine(command, sizeof command, S().fixedProductFolder, "residentnt.EXE")) return;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

void ShowBoardOnly() {
    char* text = S().text[1];
    BuildText(text, kTxtBoardOnly, kTxtBoardOnly + 1, kTxtBoardOnly + 2, "Setup", "Orrery-Gen2", "Orrery-Gen2", "Setup");
    MessageBoxA(S().background, text, "Setup", MB_OK | MB_ICONEXCLAMATION);
}

bool LoadScriptFile() {
    State& s = S();
    char name[120], path[MAX_PATH];
    ScriptName(name, sizeof name);
    char* text = s.text[1];
    if (JoinPath(path, sizeof path, s.sourceFolder, name) && QueryScript(s.script, kLoadScript, 0, path, sizeof path) == kScriptLoaded) {
        if (s.script.droppedFiles == 0) return true;
        // A file record that could not be read names a file that would not be installed: the
        // script is a damaged disk file, and nothing is copied rather than success reported.
        BuildText(text, kTxtCorrupt, 0, 0, path);
    } else {
        // When JoinPath failed, `path` is empty and the bare name is shown instead.
        BuildText(text, kTxtCannotFind, 0, 0, s.config.boardName, path[0] ? path : name);
    }
    MessageBoxA(0, text, s.title, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
    return false;
}

// After the copy loop: the run programs, the program group, the registry, the shortcuts.
void FinishInstallation() {
    State& s = S();
    // The run programs start while the status dialog still exists. The message table is released
    // only after the last ShowMessage.
    StartExecApps();
    DestroyWindow(s.status);
    s.status = 0;
    bool group = CreateProgramGroup();
    ShowMessage(group ? kMsgInstalled : kMsgNoGroup, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
    WriteRegistry();
    RemoveOldHandlers();
    SetResolutionCapping();
    CreateStartupShortcut();
    CleanWinIniLoad();
    ReleaseMessageTable();
    StartResidentProgram();
}

} // namespace

bool IsFarEastLocale() {
    // Returns true for eight language ids of the system default locale.
    switch (LANGIDFROMLCID(GetSystemDefaultLCID())) {
    case 1041: case 1042: case 2066: case 1028: case 2052: case 3076: case 4100: case 1054: return true;
    default: return false;
    }
}

bool EnoughFreeSpace(UINT neededKb, ULONGLONG* neededBytes) {
    State& s = S();
    char root[4] = {s.windowsFolder[0], ':', '\\', 0};
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    // If the call fails the counts stay zero, so only a need of 0 passes. For example, 2048 KB is
    // 2,097,152 bytes.
    GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters);
    ULONGLONG free = (ULONGLONG)freeClusters * sectorsPerCluster * bytesPerSector;
    *neededBytes = (ULONGLONG)neededKb * 1024;
    return free >= *neededBytes;
}

void RunInstallation() {
    State& s = S();
    if (strcmp(s.config.boardName, kRetiredBoard) == 0) {
        ShowBoardOnly();
        return;
    }
    CloseRunningPrograms();
    // Only a command line that starts with "/N" or "/n" sets landeploy.
    s.landeploy = (s.commandLine[0] == '/' && (s.commandLine[1] == 'N' || s.commandLine[1] == 'n'));
    CopyCut(s.sourceFolder, sizeof s.sourceFolder, s.programFolder);

    ULONGLONG needed;
    if (!EnoughFreeSpace(s.config.spaceNeededKb, &needed)) {
        char number[24];
        snprintf(number, sizeof number, "%llu", (unsigned long long)needed);
        BuildText(s.text[1], kTxtNoSpace, kTxtNoSpace + 1, 0, number);
        MessageBoxA(s.background, s.text[1], s.title, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ReadDiskVersion();
    if (!RunWelcomeDialog()) return;
    // Checked after the welcome dialog and before the summary. A rejected version shows the
    // version dialog and ends the sequence.
    if (!WindowsVersionAccepted(GetVersion(), s.config.windowsVersion)) {
        RunVersionDialog();
        return;
    }
    if (RunSummaryDialog() == IDCANCEL) return;
    if (!LoadScriptFile()) return;

    // The message table is built while the language library is still loaded, because later
    // messages come from the table.
    BuildMessageTable();
    ReleaseIntlDLL(s.instance, s.intlLibrary);
    char path[MAX_PATH];
    if (JoinPath(path, sizeof path, s.fixedProductFolder, "pagelanguage.DLL")) DeleteFileA(path);

    s.status = CreateStatusDialog();
    ShowWindow(s.status, SW_SHOW);
    bool completed = RunCopyLoop();
    ShowWindow(s.status, SW_HIDE);
    // Written whether the copy completed or was cancelled.
    WriteUninstallEntry();
    if (!completed) {
        DestroyWindow(s.status);
        s.status = 0;
        ShowMessage(kMsgNotInstalled, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
        ReleaseMessageTable();
        return;
    }
    FinishInstallation();
}

} // namespace setup
