// The page framework that every feature page library carries besides its own page: the
// library entry, the in-process COM server for the page's one class id (class factory and
// shell property-sheet extension), the property-sheet page, and the page's services (help,
// registry values, the dialog font, two text routines, the language and look libraries).
//
// A page library supplies one `PageDefinition` named `g_pageDefinition` (its class id,
// location text, help topics, value table, procedure, entry function and the differences of
// its framework build), declares its module with PageDllMain as entry and
// PAGE_FRAMEWORK_EXPORTS in its export table, and links the static library `pageframework`.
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

struct PageDefinition {
    CLSID classId;
    const char* location; // "Display", "Keyboard" or ""
    const HelpIdEntry* helpIds;
    const PageValue* values; // nullptr: none
    DLGPROC pageProc;        // the sheet page's dialog procedure (and its own window's)
    PAGEENTRYPROC entry;
    // The differences between the framework's builds.
    bool needsDriverOk;        // DllGetClassObject also needs WORD_DRIVER_OK (pagemonitor)
    REGSAM languageAccess;     // how GetLanguageName opens the Current Settings
    CommandHelp commandHelp;
    UINT commandIds[2];        // with CommandHelp::Listed; 0 where unused
    UINT commandTopic;
    UINT psnHelpTopic;         // the topic of the sheet's Help button
    int helpDirectoryBuffer;   // 120 or 80
    int helpNameBuffer;        // 40 or 80
    REGSAM valueWriterAccess;  // 0: the library writes no values
};

extern const PageDefinition g_pageDefinition;

// The class ids of the pages: one family, differing in the last digit of the first field.
#define PAGE_CLASS_ID(digit) \
    CLSID { 0x5C0A3E60u + (digit), 0x8F21, 0x11D1, {0xA4, 0x6B, 0x00, 0x60, 0x97, 0x3C, 0x1E, 0x55} }

// The resources every page library carries that the framework reads.
#define PAGE_STRING_TITLE 16
#define PAGE_STRING_HELP_FILE 161
#define PAGE_ICON_SHELL 210

// The framework's exports in a page library's export table; `location` is the ordinal of
// GetCLSIDLocationString (6, or 8 in the language page's library).
#define PAGE_FRAMEWORK_EXPORTS(location)                                                     \
    MODULE_EXPORT_FN(FEATURE_ORD_DLLCANUNLOADNOW, DllCanUnloadNow),                          \
        MODULE_EXPORT_FN(FEATURE_ORD_DLLGETCLASSOBJECT, DllGetClassObject),                  \
        MODULE_EXPORT_FN(FEATURE_ORD_CREATEPAGE, CreatePage),                                \
        MODULE_EXPORT_FN(FEATURE_ORD_GETCLSIDTEXTSTRING, GetCLSIDTextString),                \
        MODULE_EXPORT_FN(location, GetCLSIDLocationString)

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
// StripAmpersand and FormatDecimal: text_format.h (suite::).
// The language resource library as this library opens it (its own key access).
HMODULE LoadPageLanguageLibrary(void);

// A text of the language resource library, else of the page library, into buffer[size]; its
// length.
int PageString(UINT id, char* buffer, int size);
// Paints a page window's or child dialog's client area in the look (DrawSurfaceArea, then
// DrawTopBitmaps with the page kind), inside BeginPaint and EndPaint; `more` draws on top.
void PaintPageLook(HWND window, UINT pageKind, void (*more)(HWND window, HDC dc) = nullptr);

// ---- one procedure for the sheet and the own window -----------------------------------------------------
// A page's message handler: the result, and whether it handled the message at all.
typedef LRESULT (*PAGEHANDLER)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
// The handler as the sheet page's dialog procedure: notifications answer through
// DWL_MSGRESULT; an unhandled message is FALSE.
template <PAGEHANDLER Handler>
INT_PTR CALLBACK PageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    const LRESULT r = Handler(window, message, wParam, lParam, &handled);
    if (!handled) return FALSE;
    if (message == WM_NOTIFY) SetWindowLongA(window, DWL_MSGRESULT, r);
    return message == WM_NOTIFY || message == WM_INITDIALOG ? TRUE : (INT_PTR)r;
}
// The handler as the own window's procedure: an unhandled message goes to DefWindowProc.
template <PAGEHANDLER Handler>
LRESULT CALLBACK PageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    const LRESULT r = Handler(window, message, wParam, lParam, &handled);
    return handled ? r : DefWindowProcA(window, message, wParam, lParam);
}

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
