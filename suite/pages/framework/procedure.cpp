// The one procedure of every page's window, in a sheet and on its own: it dispatches each
// message to one function, which calls the hooks of the page's definition.
#include "pageframework.h"
#include "win32/prsht.h"

namespace {

BOOL g_inSheet = FALSE;

const PageDefinition& Page() { return g_pageDefinition; }

// What the procedure answers, and whether it answered at all (else the default does).
struct Answer {
    LRESULT value;
    bool handled;
};
constexpr Answer kUnhandled{0, false};
constexpr Answer Handled(LRESULT value = 0) { return Answer{value, true}; }

// Whether the page runs in a sheet is known from its creation parameter alone.
void Create(HWND page, LPARAM creation) {
    g_inSheet = IsSheetPage(creation);
    if (Page().create) Page().create(page, creation);
}

Answer OnInitDialog(HWND page, UINT, WPARAM, LPARAM lParam) {
    Create(page, lParam);
    return Handled(IsWindow(page) && Page().focusFirstTabStop);
}

Answer OnCreate(HWND page, UINT, WPARAM, LPARAM lParam) {
    Create(page, (LPARAM)reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
    return Handled(IsWindow(page) ? 0 : -1);
}

Answer OnCommand(HWND page, UINT, WPARAM wParam, LPARAM lParam) {
    if (!Page().command) return kUnhandled;
    Page().command(page, wParam, lParam);
    return Handled();
}

Answer RunHook(PAGEHOOK hook, HWND page) {
    if (!hook) return kUnhandled;
    hook(page);
    return Handled();
}

// The notifications whose hook takes the page alone.
const struct {
    UINT code;
    PAGEHOOK PageDefinition::*hook;
} kNotificationHooks[] = {
    {PSN_SETACTIVE, &PageDefinition::setActive},
    {PSN_KILLACTIVE, &PageDefinition::killActive},
    {PSN_RESET, &PageDefinition::reset},
    {PSN_QUERYCANCEL, &PageDefinition::queryCancel},
};

Answer OnNotify(HWND page, UINT, WPARAM, LPARAM lParam) {
    const auto* n = reinterpret_cast<const PSHNOTIFY*>(lParam);
    if (n->hdr.code == PSN_APPLY) {
        if (!Page().apply) return kUnhandled;
        Page().apply(page, (BOOL)n->lParam);
        return Handled(PSNRET_NOERROR);
    }
    if (n->hdr.code == PSN_HELP) {
        if (Page().help) Page().help(page);
        else ShowPageHelp(page, (UINT)PSN_HELP, 0, nullptr);
        return Handled();
    }
    for (const auto& h : kNotificationHooks)
        if (h.code == n->hdr.code) return RunHook(Page().*h.hook, page);
    return kUnhandled;
}

Answer OnHelp(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return Handled(ShowPageHelp(page, message, wParam, reinterpret_cast<const HELPINFO*>(lParam)));
}

// The page's closing work; then the default closes the window (or, in a dialog, cancels).
Answer OnClose(HWND page, UINT, WPARAM, LPARAM) {
    RunHook(Page().close, page);
    return kUnhandled;
}

Answer OnDestroy(HWND page, UINT, WPARAM, LPARAM) { return RunHook(Page().destroy, page); }

// The sheet sized the page: its child dialog follows.
Answer OnSize(HWND page, UINT, WPARAM, LPARAM) {
    FitPageChild(page);
    return kUnhandled;
}

const struct {
    UINT message;
    Answer (*handle)(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
} kMessages[] = {
    {WM_INITDIALOG, OnInitDialog}, {WM_CREATE, OnCreate}, {WM_COMMAND, OnCommand},   {WM_NOTIFY, OnNotify},
    {WM_HELP, OnHelp},             {WM_CONTEXTMENU, OnHelp}, {WM_CLOSE, OnClose}, {WM_DESTROY, OnDestroy},
    {WM_SIZE, OnSize},
};

Answer Dispatch(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Page().message) {
        bool handled = false;
        const LRESULT r = Page().message(page, message, wParam, lParam, &handled);
        if (handled) return Handled(r);
    }
    for (const auto& m : kMessages)
        if (m.message == message) return m.handle(page, message, wParam, lParam);
    return kUnhandled;
}

} // namespace

INT_PTR CALLBACK PageDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    const Answer a = Dispatch(page, message, wParam, lParam);
    if (!a.handled) return FALSE;
    if (message != WM_NOTIFY) return (INT_PTR)a.value;
    SetWindowLongA(page, DWL_MSGRESULT, a.value);
    return TRUE;
}

LRESULT CALLBACK PageWindowProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    const Answer a = Dispatch(page, message, wParam, lParam);
    return a.handled ? a.value : DefWindowProcA(page, message, wParam, lParam);
}

INT_PTR CALLBACK PageMessageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return g_inSheet ? PageDialogProc(page, message, wParam, lParam) : PageWindowProc(page, message, wParam, lParam);
}

BOOL PageInSheet(void) { return g_inSheet; }
