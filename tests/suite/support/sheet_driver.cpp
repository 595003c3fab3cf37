// The sheet driver and the feature library binding.
#include "sheet_driver.h"

#include "plat/comctl.h"
#include "win32/user.h"

namespace {

// The private message HelperProc answers by running one queued step; each step posts the next, so
// the sheet's own modal loop dispatches every step and handles its other messages between steps.
constexpr UINT kStep = WM_APP + 0x51;
constexpr char kHelperClass[] = "SheetDriverHelper";

// Enumeration stops (FALSE) at the first window PlatIsPropertySheet accepts, so OpenSheet yields
// the first sheet of the thread, or 0 when none is open.
BOOL CALLBACK FindSheet(HWND window, LPARAM found) {
    if (!PlatIsPropertySheet(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The sheet the user sees now: a property sheet among this thread's windows.
HWND OpenSheet() {
    HWND sheet = 0;
    EnumThreadWindows(GetCurrentThreadId(), FindSheet, (LPARAM)&sheet);
    return sheet;
}

} // namespace

SheetDriver::SheetDriver() = default;

SheetDriver::~SheetDriver() {
    if (IsWindow(helper_)) DestroyWindow(helper_);
}

// The driver is read from the helper's GWL_USERDATA, which Queue sets right after creating the
// window; any other message gets default handling.
LRESULT CALLBACK SheetDriver::HelperProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kStep) {
        reinterpret_cast<SheetDriver*>(GetWindowLongA(hwnd, GWL_USERDATA))->Next();
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Runs the next step once a sheet is up, then asks for the one after.
void SheetDriver::Next() {
    HWND sheet = OpenSheet();
    // With no sheet open the step stays queued and nothing is posted again, so Left() still counts
    // it.
    if (steps_.empty() || !sheet) return;
    // The step leaves the queue before it runs, so a step that closes the sheet is not counted by
    // Left().
    SheetStep step = steps_.front();
    steps_.erase(steps_.begin());
    step(sheet);
    // Posting instead of calling lets the sheet's loop handle whatever the step caused before the
    // next step runs.
    if (!steps_.empty()) PostMessageA(helper_, kStep, 0, 0);
}

void SheetDriver::Queue(std::vector<SheetStep> steps) {
    // Made when first needed: a test's machine set-up destroys the windows made before it.
    if (!IsWindow(helper_)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = HelperProc;
        wc.lpszClassName = kHelperClass;
        RegisterClassA(&wc);
        helper_ = CreateWindowExA(0, kHelperClass, "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        // HelperProc finds the driver through this pointer; the destructor destroys the helper so
        // it never outlives the driver.
        SetWindowLongA(helper_, GWL_USERDATA, (LONG_PTR)this);
    }
    // The new steps replace any left from an earlier sheet.
    steps_ = std::move(steps);
    if (!steps_.empty()) PostMessageA(helper_, kStep, 0, 0);
}

// The steps are queued first so the first kStep already waits when PropertySheetA's modal loop
// starts; `list` is a copy because the header takes a non-const page array.
INT_PTR SheetDriver::Run(const std::vector<HPROPSHEETPAGE>& pages, std::vector<SheetStep> steps, const char* caption) {
    Queue(std::move(steps));
    std::vector<HPROPSHEETPAGE> list = pages;
    PROPSHEETHEADERA h{};
    h.dwSize = sizeof h;
    h.pszCaption = caption;
    h.nPages = (UINT)list.size();
    h.phpage = list.data();
    return PropertySheetA(&h);
}

HWND SheetDriver::CurrentPage(HWND sheet) { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }

// PSM_SETCURSEL answers nonzero when the page was selected.
bool SheetDriver::Select(HWND sheet, int index) { return SendMessageA(sheet, PSM_SETCURSEL, (WPARAM)index, 0) != 0; }

void SheetDriver::Press(HWND sheet, WPARAM button) { SendMessageA(sheet, PSM_PRESSBUTTON, button, 0); }

void SheetDriver::Click(HWND page, int control) {
    HWND button = GetDlgItem(page, control);
    SendMessageA(button, BM_CLICK, 0, 0);
}

// The sheet's Apply button stays disabled until a page reports a change.
bool SheetDriver::ApplyEnabled(HWND sheet) { return IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)) != 0; }

namespace {

constexpr char kLaterClass[] = "SheetDriverLater";

// The carrier is destroyed before the action runs, so an action that enters a modal loop leaves no
// window behind; the action is heap-owned and deleted after it returns.
LRESULT CALLBACK LaterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_APP) return DefWindowProcA(hwnd, msg, wParam, lParam);
    auto* action = reinterpret_cast<std::function<void()>*>(lParam);
    DestroyWindow(hwnd);
    (*action)();
    delete action;
    return 0;
}

} // namespace

// Each call makes its own carrier window with one message; the action is moved to the heap because
// LPARAM can carry only a pointer, and LaterProc takes ownership of it.
void SheetDriver::Later(std::function<void()> action) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = LaterProc;
    wc.lpszClassName = kLaterClass;
    RegisterClassA(&wc);
    HWND carrier = CreateWindowExA(0, kLaterClass, "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    PostMessageA(carrier, WM_APP, 0, (LPARAM) new std::function<void()>(std::move(action)));
}

void SheetDriver::AnswerDialog(int id) {
    // The dialog must already be the active window, which is why AnswerDialog is run from Later.
    HWND dialog = GetActiveWindow();
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

std::vector<std::string> SheetDriver::PageTitles(HWND sheet) {
    std::vector<std::string> titles;
    for (UINT i = 0; i < PlatPropertySheetPageCount(sheet); ++i) {
        char title[64] = "";
        // Titles longer than 63 characters are cut to fit the buffer.
        PlatPropertySheetPageTitle(sheet, i, title, sizeof title);
        titles.push_back(title);
    }
    return titles;
}

bool FeatureLibrary::Load(const std::string& path) {
    module = LoadLibraryA(path.c_str());
    if (!module) return false;
    // A missing export binds to null; a failed load returns false and leaves every binding
    // unchanged.
    auto bind = [this](const char* name) { return GetProcAddress(module, name); };
    Initialize = reinterpret_cast<FEATUREINITIALIZEPROC>(bind("Initialize"));
    CreatePage = reinterpret_cast<FEATURECREATEPAGEPROC>(bind("CreatePage"));
    GetCLSIDTextString = reinterpret_cast<FEATURECLSIDTEXTPROC>(bind("GetCLSIDTextString"));
    GetCLSIDLocationString = reinterpret_cast<decltype(GetCLSIDLocationString)>(bind("GetCLSIDLocationString"));
    DllCanUnloadNow = reinterpret_cast<decltype(DllCanUnloadNow)>(bind("DllCanUnloadNow"));
    DllGetClassObject = reinterpret_cast<decltype(DllGetClassObject)>(bind("DllGetClassObject"));
    ChangeSettings = reinterpret_cast<decltype(ChangeSettings)>(bind("ChangeSettings"));
    // ViewReset and Action are bound by ordinal, since a stub exports its action under a name of
    // its own.
    ViewReset = reinterpret_cast<FEATUREPROC>(GetProcAddress(module, MAKEINTRESOURCEA(FEATURE_ORD_VIEWRESET)));
    Action = reinterpret_cast<FEATUREPROC>(GetProcAddress(module, MAKEINTRESOURCEA(FEATURE_ORD_ACTIVATE)));
    return true;
}

void FeatureLibrary::Free() {
    if (module) FreeLibrary(module);
    *this = FeatureLibrary{};
}
