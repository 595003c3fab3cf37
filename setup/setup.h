// The installer: its string and control ids, its state, and the steps its files share.
#pragma once

#include <string>

#include "script.h"
#include "win32/kernel.h"
#include "win32/user.h"

namespace setup {

// ---- texts (setup's own string table; the language library's table of the same ids first) ----
enum TextId : UINT {
    kTxtExit = 259,
    kTxtAbout = 263,
    kTxtOk = 272,
    kTxtCancel = 273,
    kTxtAboutCaption = 274,
    kTxtContinue = 280,
    kTxtNoDestination = 384, // 384, 385
    kTxtNoMemory = 386,      // 386, 387
    kTxtCannotLoad = 391,
    kTxtCannotFind = 393,
    kTxtCannotCreate = 394,
    kTxtCannotRun = 400,
    kTxtBoardOnly = 422,     // 422, 423, 424
    kTxtNoSpace = 434,       // 434, 435
    kTxtCorrupt = 438,
    kTxt16Bit = 439,
    kTxtSupports = 440,
    kTxtCurrent = 441,
    kTxtOldVersion = 464,    // 464, 465, 468, 469
    kTxtTitle = 1536,
    kTxtInstalled = 1568,    // 1568, 1569
    kTxtNoGroup = 1570,      // 1570, 1571, 1572
    kTxtNotInstalled = 1573, // 1573, 1574
    kTxtConfirmCancel = 1575, // 1575, 1576
    kTxtSummary = 1632,      // 1632, 1633, 1639, 1640, 1641
    kTxtNeedDisk = 1647,
    kTxtCopying = 1649,
    kTxtExpanding = 1650,
    kTxtNoBoard = 1683,      // 1683, 1684
};

// ---- dialog templates and their controls ----
enum DialogId : UINT {
    kDlgVersion = 6,
    kDlgWelcome = 7,
    kDlgInsertDisk = 20,
    kDlgStatus = 21,
    kDlgSummary = 23,
    kDlgAbout = 28,
};
enum ControlId : int {
    kCtlProgress = 100,
    kCtlDiskText = 102,
    kCtlStatusText = 103,
    kCtlFileText = 104,
    kCtlSourceFolder = 105,
    kCtlSummaryFirst = 111, // 111 to 115
    kCtlVersionFirst = 129, // 129 to 132
    kCtlInformation = 133,
    kCtlDiskHeading = 136,
    kCtlAboutTitle = 137,
    kCtlAboutButton = 502,
    kCtlDiskVersion = 503,
};
// Pictures of setup's own: the welcome dialog's bitmaps and the dialogs' icons.
enum PictureId : UINT { kBmpWelcome1 = 103, kBmpWelcome2 = 104, kBmpWelcome3 = 105 };
enum IconId : UINT { kIcoProgram = 1, kIcoDisk = 11, kIcoAbout = 13, kIcoSummary1 = 15, kIcoSummary2 = 17 };

// The order every dialog procedure takes as "reload all texts".
constexpr int kCmdReloadTexts = 40;
// The background window's commands.
constexpr int kCmdInstall = 0;
constexpr int kCmdNoConfiguration = 2;

// The message table: texts built before the language library goes (BuildMessageTable).
enum Message {
    kMsgNotInstalled,
    kMsgInstalled,
    kMsgNoGroup,
    kMsgNoMemory,
    kMsgNoDestination,
    kMsgConfirmCancel,
    kMsgCannotCreate,
    kMsgCannotRun,
    kMsgCopying,
    kMsgExpanding,
    kMsgNeedDisk,
    kMsgOk,
    kMsgCancel,
    kMsgDamaged, // a disk file that does not expand: #P1 names it (filled when shown)
    kMessageCount
};

// ---- LUMETRA.CFG ----
constexpr size_t kMaxFeatures = 15, kFeatureBytes = 600;
constexpr size_t kMaxExecApps = 8, kExecAppBytes = 120;

struct Configuration {
    char windowsVersion[10];
    UINT spaceNeededKb;
    char scriptName[120];
    char boardName[50];
    char setupName[50];
    // The board's libraries: file names in the product folder.
    char hardwareInformation[kFileNameField];
    char resolutionInformation[kFileNameField];
    char syncLibrary[kFileNameField];
    char zoomLibrary[kFileNameField];
    // "name,library" values of the feature keys, and the ExecApp programs, in key order.
    char featureText[kFeatureBytes];
    const char* features[kMaxFeatures];
    UINT featureCount;
    char execAppText[kExecAppBytes];
    const char* execApps[kMaxExecApps];
    UINT execAppCount;
};

// ---- the installer's state (one run, one thread) ----
constexpr int kTextBuffer = 512;
constexpr int kTitleLength = 40;

struct State {
    HINSTANCE instance;
    const char* commandLine;
    UINT intlTextMessage; // "QX_INIT_INTL_TEXT"
    HMODULE intlLibrary;  // what hInstallIntlDLL gave, handed back to ReleaseIntlDLL
    char* text[3];        // 512-byte scratch texts
    char title[kTitleLength + 1];
    char programFolder[MAX_PATH]; // the setup program's folder, with "\"
    char configPath[MAX_PATH];
    Configuration config;
    char windowsFolder[MAX_PATH];       // no trailing "\"
    char systemFolder[MAX_PATH];        // no trailing "\"
    char productFolder[MAX_PATH];       // with "\": "Lumetra Directory", or the Windows folder's CORVANE
    char fixedProductFolder[MAX_PATH];  // with "\": always the Windows folder's CORVANE
    char sourceFolder[MAX_PATH];        // with "\"
    bool landeploy;                     // started with /N
    bool cancel;                        // the user confirmed cancelling the copy
    char diskVersion[145];
    SetupScript script;
    char* messages[kMessageCount];      // nullptr until built
    HWND background;
    HWND status;
};

State& S();

// ---- paths and texts ----
// `a` followed by `b` in out[size]; false, with `out` empty, when that does not fit: a path
// is never cut.
bool JoinPath(char* out, size_t size, const char* a, const char* b);
// What fits of `text` in out[size] (texts shown to the user may be cut).
void CopyCut(char* out, size_t size, const char* text);
// Appends what fits of `text` to the text in out[size].
void AppendCut(char* out, size_t size, const char* text);

// Joins up to three texts by id and substitutes the parameters, into out[kTextBuffer].
void BuildText(char* out, UINT id1, UINT id2 = 0, UINT id3 = 0, const char* p1 = nullptr, const char* p2 = nullptr,
               const char* p3 = nullptr, const char* p4 = nullptr);
// One text by id into out[size] (the language library's, else setup's own).
int LoadText(UINT id, char* out, int size);
const char* MessageText(int entry); // "" while the table is not built
void BuildMessageTable();
void ReleaseMessageTable();
// A message of the table in a box with the title as caption; entries 7 and 13 take their
// parameters.
int ShowMessage(int entry, UINT type, const char* p1 = nullptr, const char* p2 = nullptr);

// ---- configuration (config.cpp) ----
// The setup program's folder and LUMETRA.CFG's path; whether the file exists.
bool LocateConfiguration();
void ReadConfiguration();
// The product folders and the destinations of the script's symbolic folders.
void ChooseFolders();
// Whether the running version (GetVersion's low word) is not newer than `configured`.
bool WindowsVersionAccepted(DWORD running, const char* configured);
// The script's file name (the Japanese keys, or LANDEPLOY.INF with /N).
void ScriptName(char* out, size_t size);

// ---- dialogs (dialogs.cpp) ----
INT_PTR RunWelcomeDialog();
void RunVersionDialog();
INT_PTR RunSummaryDialog();
HWND CreateStatusDialog();
void ShowStatusFile(const char* description);
void SetStatusText(int entry);
void AdvanceProgress();
INT_PTR RunInsertDiskDialog(const char* diskText);
// The library-load error box for the board-information library.
void ShowLibraryLoadError(const char* library, DWORD code);

// ---- copying (copy.cpp) ----
enum CopyResult { kCopied = 0, kCopyNoMemory = 1, kCopyNoSource = 2, kCopyNoDestination = 3 };
enum SourceKind { kSourceMissing = 0, kSourceOwnName = 1, kSourceCompressed = 3, kSourceExx = 4, kSourceOemSetup = 5 };
// FILE.EXT gives FILE.EX<c>, FILE.E gives FILE.E<c><c>, FILE gives FILE.<c><c><c> (the name
// part after the last "\" or ":").
void SubstitutedName(const char* name, char c, char* out, size_t size);
int BlockCopy(const char* source, const char* destination);
void PumpMessages();
// The copy loop: true when it completed, false when the user cancelled it.
bool RunCopyLoop();

// ---- the install sequence (sequence.cpp) ----
void RunInstallation();
// Free bytes of the Windows folder's drive against the need in kilobytes, in 64 bits.
bool EnoughFreeSpace(UINT neededKb, ULONGLONG* neededBytes);
bool IsFarEastLocale();

// ---- registration (registration.cpp) ----
// The board's key under HKEY_LOCAL_MACHINE: SOFTWARE\Corvane\<board name>.
std::string BoardKey();
bool CreateProgramGroup();
void WriteRegistry();
void RemoveOldHandlers();
void SetResolutionCapping();
void CreateStartupShortcut();
void CleanWinIniLoad();
void WriteUninstallEntry();

// ---- the background window (background.cpp) ----
void PaintBackground(HDC dc, const RECT& client, int screenHeight);

} // namespace setup

// The exports (setup's module table names them with their ordinals).
WINEXPORT INT_PTR CALLBACK StatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
WINEXPORT INT_PTR CALLBACK InsertDiskDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
WINEXPORT INT_PTR CALLBACK WelcomeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
WINEXPORT INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
WINEXPORT LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINEXPORT INT_PTR CALLBACK PostingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
WINEXPORT INT_PTR CALLBACK ErrorInVersionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
