// The page framework that every feature page library carries besides its own page: the
// library entry, the in-process COM server for the page's one class id (class factory and
// shell property-sheet extension), the property-sheet page, the one procedure of the page's
// window in a sheet and on its own, and the page's services (help, registry values, the dialog
// font, two text routines, the language and look libraries).
//
// A page library supplies one `PageDefinition` named `g_pageDefinition` (its class id,
// location text, help topics, value table, entry function, own window, the hooks the
// procedure calls and the differences of its framework build), declares its module with
// PageDllMain as entry and PAGE_FRAMEWORK_EXPORTS in its export table, and links the static
// library `pageframework`.
#pragma once

#include "feature_contract.h"
#include "hookfilter.h"
#include "language_loader.h"
#include "lookbind.h"
#include "text_format.h"
#include "win32/ole.h"
#include "win32/registry.h"
#include "win32/user.h"

// {control id, help topic}, ended by {0, 0}; a topic of -1 means the control has no help.
struct HelpIdEntry {
    DWORD control;
    DWORD topic;
};

// One persistent page value: the variable, its registry type, its size, the value's name.
// The table ends with a row whose name is null.
struct PageValue {
    void* data;
    DWORD type;
    DWORD size;
    const char* name;
};

// The page's entry function: (page module, reason, reserved); at process attach a nonzero
// result means the page can be used.
typedef BOOL(WINAPI* PAGEENTRYPROC)(HINSTANCE module, DWORD reason, LPVOID reserved);

// How the help service answers WM_COMMAND in a library.
enum class CommandHelp {
    None,   // ignored
    Listed, // the listed commands open the command topic, any other the contents
    Any,    // every command opens the command topic
};

// The background of a window class of the page library.
enum class PageBrush {
    None,
    Window,    // the system colour COLOR_WINDOW
    LightGrey, // the stock light grey brush
};

// A window class of the page library: redrawn whole when resized, with the arrow cursor.
struct PageClass {
    const char* name;
    PageBrush background = PageBrush::None;
    const char* menu = nullptr; // the menu resource of that name
    bool icon = false;          // the icon PAGE_ICON_WINDOW
};

// A page's message handler: the result, and whether it handled the message at all.
typedef LRESULT (*PAGEHANDLER)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
// A hook of the page: what it does at one point of its window's life.
typedef void (*PAGEHOOK)(HWND page);

struct PageDefinition {
    CLSID classId;
    const char* location; // "Display", "Keyboard" or ""
    const HelpIdEntry* helpIds;
    const PageValue* values = nullptr;
    PAGEENTRYPROC entry = nullptr;
    // The page's own top-level window (the contract's ChangeSettings), whose class the framework
    // registers once the entry found the page usable; no name: the page has none.
    PageClass ownWindow = {nullptr};

    // ---- the hooks the framework's procedure calls (PageDialogProc) -------------------------------
    // A null hook leaves its message to the default.
    // WM_INITDIALOG in a sheet, WM_CREATE in the own window: the page makes its window's
    // contents. A page that cannot open destroys its window; its creation then fails.
    void (*create)(HWND page, LPARAM creationParameter) = nullptr;
    void (*command)(HWND page, WPARAM wParam, LPARAM lParam) = nullptr; // WM_COMMAND
    // The sheet's notifications: PSN_APPLY (`closing`: the OK button rather than Apply),
    // PSN_RESET, PSN_HELP (no hook: the help service opens the topic psnHelpTopic),
    // PSN_SETACTIVE, PSN_KILLACTIVE and PSN_QUERYCANCEL; each answers PSNRET_NOERROR.
    void (*apply)(HWND page, BOOL closing) = nullptr;
    PAGEHOOK reset = nullptr;
    PAGEHOOK help = nullptr;
    PAGEHOOK setActive = nullptr;
    PAGEHOOK killActive = nullptr;
    PAGEHOOK queryCancel = nullptr;
    PAGEHOOK close = nullptr;   // WM_CLOSE, before the default closes the window
    PAGEHOOK destroy = nullptr; // WM_DESTROY
    // Every message first, before the framework's own handling: what only the page answers
    // (paint, size, keys, focus); a message it leaves unhandled goes on.
    PAGEHANDLER message = nullptr;
    // WM_INITDIALOG asks the dialog manager to focus the first tab stop.
    bool focusFirstTabStop = true;

    // ---- the differences between the framework's builds -----------------------------------------
    bool needsDriverOk = false;          // DllGetClassObject also needs WORD_DRIVER_OK (pagemonitor)
    REGSAM languageAccess = KEY_READ;    // how GetLanguageName opens the Current Settings
    CommandHelp commandHelp = CommandHelp::None;
    UINT commandIds[2] = {0, 0};         // with CommandHelp::Listed; 0 where unused
    UINT commandTopic = 0;
    UINT psnHelpTopic = 0;               // the topic of the sheet's Help button
    int helpDirectoryBuffer = 120;       // 120 or 80
    int helpNameBuffer = 40;             // 40 or 80
    REGSAM valueWriterAccess = 0;        // 0: the library writes no values
};

extern const PageDefinition g_pageDefinition;

// The class ids of the pages: one family, differing in the last digit of the first field.
#define PAGE_CLASS_ID(digit) \
    CLSID { 0x5C0A3E60u + (digit), 0x8F21, 0x11D1, {0xA4, 0x6B, 0x00, 0x60, 0x97, 0x3C, 0x1E, 0x55} }

// The resources every page library carries that the framework reads.
#define PAGE_STRING_TITLE 16
#define PAGE_STRING_HELP_FILE 161
#define PAGE_ICON_SHELL 210
#define PAGE_ICON_WINDOW 200 // the own window's, where the page has one

// The framework's exports in a page library's export table; `location` is the ordinal of
// GetCLSIDLocationString (6, or 8 in the language page's library).
#define PAGE_FRAMEWORK_EXPORTS(location)                                                     \
    MODULE_EXPORT_FN(FEATURE_ORD_DLLCANUNLOADNOW, DllCanUnloadNow),                          \
        MODULE_EXPORT_FN(FEATURE_ORD_DLLGETCLASSOBJECT, DllGetClassObject),                  \
        MODULE_EXPORT_FN(FEATURE_ORD_CREATEPAGE, CreatePage),                                \
        MODULE_EXPORT_FN(FEATURE_ORD_GETCLSIDTEXTSTRING, GetCLSIDTextString),                \
        MODULE_EXPORT_FN(location, GetCLSIDLocationString)
// The contract's exports that most page libraries carry, under their usual names.
#define PAGE_CONTRACT_EXPORTS                                                                \
    MODULE_EXPORT_FN(FEATURE_ORD_VERSION, FeatureVersion),                                   \
        MODULE_EXPORT_FN(FEATURE_ORD_INITIALIZE, Initialize),                                \
        MODULE_EXPORT_FN(FEATURE_ORD_CHANGESETTINGS, ChangeSettings),                        \
        MODULE_EXPORT_FN(FEATURE_ORD_VIEWRESET, ViewReset),                                  \
        MODULE_EXPORT_FN(FEATURE_ORD_GETSTRINGIDS, GetStringIds)
// The page's procedure as a host takes it, FeatureMessageProc at `ordinal`: `proc` is one of
// the framework's three (PageDialogProc, PageWindowProc, PageMessageProc).
#define PAGE_MESSAGE_PROC_EXPORT(ordinal, proc) \
    ModuleExport { (WORD)(ordinal), "FeatureMessageProc", reinterpret_cast<void*>(&proc) }

// ---- the framework's exports ---------------------------------------------------------------------
WINEXPORT HRESULT WINAPI DllCanUnloadNow(void);
WINEXPORT HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** object);
WINEXPORT HPROPSHEETPAGE WINAPI CreatePage(DWORD fromShell);
WINEXPORT int WINAPI GetCLSIDTextString(LPSTR buffer, int size);
WINEXPORT LPSTR WINAPI GetCLSIDLocationString(LPSTR buffer, int size);

// The library entry: stores the module and the page entry function's verdict at process
// attach, passes the other reasons on; always 1.
BOOL WINAPI PageDllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

// ---- the framework's state -----------------------------------------------------------------------
HMODULE PageModule();
BOOL PageUsable();
// Live class factories and extensions, and pages whose record counts in it.
extern LONG PageLockCount;

// ---- services for the page ---------------------------------------------------------------------------
// 1 when the creation parameter (lParam of WM_INITDIALOG or WM_CREATE) is a property-sheet
// page record (its first u32 is the record's size): the page runs in a sheet.
BOOL IsSheetPage(LPARAM creationParameter);
// Opens help for WM_HELP, WM_CONTEXTMENU, WM_COMMAND (as the library's build answers it) and
// PSN_HELP (the notification code passed as the message); 1.
BOOL ShowPageHelp(HWND window, UINT message, WPARAM argument, const HELPINFO* help);
void QuitPageHelp(HWND window);
// The page values of SOFTWARE\Corvane\Lumetra\<string 16 of module>: missing ones keep their
// defaults; writing creates the key (access per library) and writes every row.
void ReadPageValues(HMODULE module);
void WritePageValues(HMODULE module);
// The page's dialog font: 8 high, "MS Sans Serif", or "System" on Far East Windows.
HFONT CreatePageFont(void);
// The page font the page's texts share: made by CreatePageFont at its first use, deleted when
// the library unloads (FreePageFont).
HFONT PageFont(void);
void FreePageFont(void);
// StripAmpersand and FormatDecimal: text_format.h (suite::).
// Registers a window class of the page library with `proc`, the class style's bits `style`
// besides the redraws, and `extraBytes` of window memory.
void RegisterPageClass(HINSTANCE module, WNDPROC proc, const PageClass& kind, UINT style = 0, int extraBytes = 0);
// The language resource library as this library opens it (its own key access).
HMODULE LoadPageLanguageLibrary(void);

// A text of the language resource library, else of the page library, into buffer[size]; its
// length.
int PageString(UINT id, char* buffer, int size);
// Whether the look library found Far East Windows, whose dialogs have templates of their own.
bool FarEastWindows(void);
// The size, in dialog units of the pages' 8-point font, of the pages' child dialogs: the
// largest page's (the resolution page's), so that every page has the same area in any sheet
// and the look's pictures, placed from the area's edges, lie where the page's layout leaves
// room for them.
constexpr short kPageDialogWidth = 250, kPageDialogHeight = 210;
// The page's child dialog of the template `templateId`, or `farEastTemplateId` on Far East
// Windows; the dialog's procedure is `proc`. In a sheet the page grows to the dialog's size
// (the sheet sizes every page to its largest one); the dialog fills the page's client area,
// now and whenever the page is sized.
HWND CreatePageChild(HWND page, UINT templateId, UINT farEastTemplateId, DLGPROC proc);
// Sizes the child dialog of `page` (CreatePageChild's) to the page's client area.
void FitPageChild(HWND page);
// Loads the look library for the page; when it is missing the user is told (string 436) and
// the page's window destroyed: false then.
bool LoadPageLook(HWND page);
// Shows the page's child dialog (normal, redrawn at once); TRUE, as its WM_INITDIALOG answers.
BOOL ShowPageChild(HWND child);
// Paints a page window's or child dialog's client area in the look (DrawSurfaceArea, then
// DrawTopBitmaps with the page kind), inside BeginPaint and EndPaint; `more` draws on top.
void PaintPageLook(HWND window, UINT pageKind, void (*more)(HWND window, HDC dc) = nullptr);

// ---- the framework's procedure ------------------------------------------------------------------------
// One procedure runs every page, through the hooks of its definition: the sheet page's dialog
// procedure, whose notifications answer through DWL_MSGRESULT and whose unhandled messages are
// FALSE...
INT_PTR CALLBACK PageDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// ...the own window's procedure, whose unhandled messages go to DefWindowProc...
LRESULT CALLBACK PageWindowProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// ...and, for the hosts that take the page's procedure for either, the one of the two that fits
// the page as it was last created.
INT_PTR CALLBACK PageMessageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// 1 while the page last created runs in a sheet, 0 in its own window (and before any).
BOOL PageInSheet(void);

// ---- what the pages draw and say alike -----------------------------------------------------------
// The box a page shows when the look library is missing: string 436, caption string 16.
void ShowLookLibraryMissing(void);
// WinHelp `command` with `topic` on the product directory's help file (string 161).
void OpenPageHelp(HWND window, UINT command, DWORD topic);
// Where an own window of `width` x `height` goes: centred in the visible view, each offset
// taken only when positive.
POINT PlaceInView(int width, int height);

// The page's own window of `className` with `style` at x, y: titled string 16, owned by
// `parent`, shown and updated.
HWND OpenPageWindow(LPCSTR className, DWORD style, HWND parent, int x, int y, int width, int height);
// The information window of the options and status pages: 640 x 560 when the view is larger
// than that, else 520 x 460, placed in the view, with a caption, system menu and minimize box.
HWND OpenInformationWindow(LPCSTR className, HWND parent);
// The resident program's window restored, sent command 256 and made the foreground window.
void ShowResidentWindow(void);

// ---- own-window mode (the contract's ChangeSettings) -------------------------------------------------
// The page's own top-level window: activated when `*own` is up, else created with the class,
// title string 16, owner and place given, shown and remembered in `*own`. Returns 1.
DWORD OpenOwnWindow(HWND* own, LPCSTR className, HWND owner, int x, int y, int width, int height);
// What the page's WM_CLOSE does first: help closes, WM_PAGE_CLOSED (wParam the page module,
// lParam `value`) goes to the parent when it is a window, and `*own` is forgotten.
void CloseOwnWindow(HWND window, HWND* own, LPARAM value);
