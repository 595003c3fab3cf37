// System-wide hooks and view changes: the hook records' switch, the view hooks that hold the
// cursor inside a stopped view, the mouse-action and keyboard hooks that turn input into
// feature activations, the placement hook that fits new dialogs into the view, and the
// notification of a view change.
#include "feature_contract.h"
#include "filter_block.h"
#include "win32/user.h"

namespace hf {

namespace {

LRESULT CALLBACK PlaceWindowsProc(int code, WPARAM wParam, LPARAM lParam);

// The hook this process runs for a record: the one to call on after its procedure.
HHOOK OwnHook(FilterHookIndex index) { return Process().ownHooks[index]; }

// The procedure a record names, in this process.
HOOKPROC HookProcedure(uint32_t procedure) {
    switch (procedure) {
    case HOOKPROC_GETMSG_SCROLL:
        return GetMsgScrollProc;
    case HOOKPROC_CALLWND_SCROLL:
        return CallWndScrollProc;
    case HOOKPROC_GETMSG_MOUSE:
        return GetMsgMouseProc;
    case HOOKPROC_CALLWND_MOUSE:
        return CallWndMouseProc;
    case HOOKPROC_KEYBOARD:
        return KeyboardProc;
    case HOOKPROC_PLACE_WINDOWS:
        return PlaceWindowsProc;
    }
    return nullptr;
}

// ---- the view hooks ----------------------------------------------------------------------------

bool IsViewMessage(UINT message) {
    return message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE || message == WM_NCHITTEST || message == WM_SETCURSOR;
}

// The range [origin, origin + size] of a stopped direction (its upper end is the first
// column or row past the view).
LONG Clamp(LONG v, int16_t origin, int16_t size) {
    const LONG low = origin, high = (LONG)origin + size;
    return v < low ? low : v > high ? high : v;
}

// Holds the cursor inside the view in each stopped direction. The words are read straight
// from the block: the hooks must not send escapes from every program's input.
void ClampCursor(POINT at) {
    const FilterSharedBlock* b = Block();
    const auto word = [b](int slot) { return (int16_t)b->words[slot]; };
    POINT clamped = at;
    if (b->words[WORD_STOP_X]) clamped.x = Clamp(at.x, word(WORD_VIEW_X), word(WORD_VIEW_WIDTH));
    if (b->words[WORD_STOP_Y]) clamped.y = Clamp(at.y, word(WORD_VIEW_Y), word(WORD_VIEW_HEIGHT));
    if (clamped.x != at.x || clamped.y != at.y) SetCursorPos(clamped.x, clamped.y);
}

// ---- mouse actions -------------------------------------------------------------------------------

bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }

// The entry for a message and modifier bits, or null.
const MouseActionEntry* MatchMouseAction(UINT message, WORD modifiers) {
    const FilterSharedBlock* b = Block();
    const int count = b->mouseActionCount < kMouseActions ? b->mouseActionCount : kMouseActions;
    for (int i = 0; i < count; ++i) {
        const MouseActionEntry& e = b->mouseActions[i];
        if (e.message == LOWORD(message) && e.modifiers == modifiers) return &e;
    }
    return nullptr;
}

// The click inside a WM_PARENTNOTIFY or WM_MOUSEACTIVATE, matched with the modifiers now
// down (neither message carries them).
bool MatchesNotification(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PARENTNOTIFY) return MatchMouseAction(LOWORD(wParam), GetKeyControlValue()) != nullptr;
    if (message == WM_MOUSEACTIVATE) return MatchMouseAction(HIWORD(lParam), GetKeyControlValue()) != nullptr;
    return false;
}

// Asks the resident program to call an export of a feature.
void Activate(WORD ordinal, HMODULE module) {
    const FilterSharedBlock* b = Block();
    SendMessageA(b->longs[LONG_RESIDENT_WINDOW], b->longs[LONG_MSG_ACTIVATE], ordinal, (LPARAM)module);
}

UINT UnusedMessage() { return Block()->longs[LONG_MSG_UNUSED]; }

LRESULT NeutralisePosted(MSG* msg) {
    msg->message = UnusedMessage();
    msg->wParam = 0;
    msg->lParam = 0;
    return 1;
}

// ---- placement ---------------------------------------------------------------------------------------

// Fits the dialog into the visible view and centres it there.
void PlaceDialog(HWND window) {
    RECT r;
    if (!GetWindowRect(window, &r) || IsIconic(window)) return;
    const int viewWidth = (int16_t)GetLumetraWord(WORD_VIEW_WIDTH);
    const int viewHeight = (int16_t)GetLumetraWord(WORD_VIEW_HEIGHT);
    int width = r.right - r.left, height = r.bottom - r.top;
    if (GetWindowLongA(window, GWL_STYLE) & WS_THICKFRAME) {
        if (width == CW_USEDEFAULT) {
            width = viewWidth;
            height = viewHeight;
        }
        if (width > viewWidth) width = viewWidth;
        if (height > viewHeight) height = viewHeight;
    }
    int x = (int16_t)GetLumetraWord(WORD_VIEW_X) + (viewWidth - width) / 2;
    int y = (int16_t)GetLumetraWord(WORD_VIEW_Y) + (viewHeight - height) / 2;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (IsZoomed(window)) {
        SetWindowPos(window, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        ShowWindow(window, SW_RESTORE);
    } else {
        SetWindowPos(window, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CALLBACK PlaceWindowsProc(int code, WPARAM wParam, LPARAM lParam) {
    auto* sent = reinterpret_cast<CWPSTRUCT*>(lParam);
    FilterSharedBlock* b = Block();
    if (code < 0 || !sent) return CallNextHookEx(OwnHook(HOOK_PLACEMENT), code, wParam, lParam);
    const HWND waiting = b->longs[LONG_PLACE_WINDOW];
    if (sent->message == WM_INITDIALOG) {
        if (!(GetWindowLongA(sent->hwnd, GWL_STYLE) & WS_CHILD)) b->longs[LONG_PLACE_WINDOW] = sent->hwnd;
        b->longs[LONG_PLACE_SUSPEND] = 0;
    } else if (b->longs[LONG_PLACE_SUSPEND] || !waiting || sent->hwnd != waiting) {
        // Suspended, or not the dialog waiting for its place: nothing to do.
    } else if (sent->message == WM_NCPAINT) {
        b->longs[LONG_PLACE_WINDOW] = 0;
        PlaceDialog(sent->hwnd);
    } else if (sent->message == WM_NCDESTROY) {
        b->longs[LONG_PLACE_WINDOW] = 0;
    } else if (sent->message == WM_ACTIVATE) {
        // Not activated before it has its place.
        sent->message = UnusedMessage();
        sent->lParam = 0;
        return 0;
    }
    return CallNextHookEx(OwnHook(HOOK_PLACEMENT), code, wParam, lParam);
}

} // namespace

HHOOK SetFilterHook(FilterHookIndex index, bool on) {
    FilterSharedBlock* b = Block();
    HookRecord& record = b->hooks[index];
    HHOOK& own = Process().ownHooks[index];
    const DWORD me = GetCurrentProcessId();
    if (on) {
        if (!own) own = SetWindowsHookExA((int)record.hookType, HookProcedure(record.procedure),
                                          b->longs[LONG_FILTER_MODULE], 0);
        if (own) {
            record.hook = own;
            record.process = me;
        }
        return own;
    }
    if (!own) return 0;
    BOOL removed = UnhookWindowsHookEx(own);
    if (record.process == me && record.hook == own) record.hook = record.process = 0;
    own = 0;
    return (HHOOK)removed;
}

void RemoveOwnHooks(FilterSharedBlock* b) {
    for (int i = 0; i < HOOK_COUNT; ++i) SetFilterHook((FilterHookIndex)i, false);
    Process().viewHooksOn = false;
}

} // namespace hf

using namespace hf;

void WINAPI NotifyViewChange(void) {
    FilterSharedBlock* b = Block();
    b->screenWidth = (int16_t)GetSystemMetrics(SM_CXSCREEN);
    b->screenHeight = (int16_t)GetSystemMetrics(SM_CYSCREEN);
    const bool differs = (int16_t)GetLumetraWord(WORD_VIEW_WIDTH) != b->screenWidth ||
                         (int16_t)GetLumetraWord(WORD_VIEW_HEIGHT) != b->screenHeight;
    ProcessState& p = Process();
    if (differs != p.viewHooksOn) {
        SetFilterHook(HOOK_VIEW_POSTED, differs);
        SetFilterHook(HOOK_VIEW_SENT, differs);
        p.viewHooksOn = differs;
    }
    if (HWND resident = b->longs[LONG_RESIDENT_WINDOW]) {
        SendMessageA(resident, b->longs[LONG_MSG_VIEW_RESET], 0, 0);
        return;
    }
    const int count = b->featureModuleCount < kFeatureModules ? b->featureModuleCount : kFeatureModules;
    for (int i = 0; i < count; ++i) {
        if (!FeatureModuleUsable(b, b->featureModules[i])) continue;
        FARPROC viewReset = GetProcAddress(b->featureModules[i], MAKEINTRESOURCEA(FEATURE_ORD_VIEWRESET));
        if (viewReset) reinterpret_cast<FEATUREPROC>(viewReset)();
    }
}

HHOOK WINAPI SetPlaceWindowsFilter(BOOL on) { return SetFilterHook(HOOK_PLACEMENT, on != 0); }

LRESULT WINAPI GetMsgScrollProc(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code >= 0 && msg && IsViewMessage(msg->message)) ClampCursor(msg->pt);
    return CallNextHookEx(OwnHook(HOOK_VIEW_POSTED), code, wParam, lParam);
}

LRESULT WINAPI CallWndScrollProc(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && sent && IsViewMessage(sent->message)) {
        POINT at;
        if (GetCursorPos(&at)) ClampCursor(at);
    }
    return CallNextHookEx(OwnHook(HOOK_VIEW_SENT), code, wParam, lParam);
}

LRESULT WINAPI GetMsgMouseProc(int code, WPARAM wParam, LPARAM lParam) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (code >= 0 && msg) {
        if (MatchesNotification(msg->message, msg->wParam, msg->lParam)) return NeutralisePosted(msg);
        if (IsMouseMessage(msg->message)) {
            const WORD modifiers = (WORD)(msg->wParam & (MK_SHIFT | MK_CONTROL));
            if (const MouseActionEntry* e = MatchMouseAction(msg->message, modifiers)) {
                if (e->module) Activate(e->ordinal, e->module);
                return NeutralisePosted(msg);
            }
        }
    }
    return CallNextHookEx(OwnHook(HOOK_MOUSE_POSTED), code, wParam, lParam);
}

LRESULT WINAPI CallWndMouseProc(int code, WPARAM wParam, LPARAM lParam) {
    CWPSTRUCT* sent = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (code >= 0 && sent && MatchesNotification(sent->message, sent->wParam, sent->lParam)) {
        sent->message = UnusedMessage();
        sent->wParam = 0;
        sent->lParam = 0;
    }
    return CallNextHookEx(OwnHook(HOOK_MOUSE_SENT), code, wParam, lParam);
}

LRESULT WINAPI KeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
    const FilterSharedBlock* b = Block();
    if (code == HC_ACTION) {
        const WORD modifiers = GetKeyControlValue();
        const bool released = ((DWORD)lParam & 0x80000000u) != 0;
        bool matched = false;
        const int count = b->hotKeyCount < kHotKeys ? b->hotKeyCount : kHotKeys;
        for (int i = 0; i < count; ++i) {
            const HotKeyEntry& e = b->hotKeys[i];
            if (e.virtualKey != (UINT)wParam || e.keyContext != modifiers) continue;
            matched = true;
            if (released) Activate(e.ordinal, e.module);
        }
        if (matched) return 1;
    }
    return CallNextHookEx(OwnHook(HOOK_KEYBOARD), code, wParam, lParam);
}
