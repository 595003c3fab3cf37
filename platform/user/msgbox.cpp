// MessageBoxA: a real modal dialog (class "#32770": the text, an icon, the buttons), answered
// by the simulated user from inside its own modal loop: the responder if one is set, else the
// next pushed answer, else the default button. Each box is recorded.
#include <algorithm>
#include <cstring>
#include <deque>

#include "plat/guarded.h"
#include "user_internal.h"

namespace user {

namespace {

// This is posted, not sent, from OnInitDialog, so the answer arrives only once RunModalDialog is
// pumping the box's messages.
constexpr UINT kAskUser = WM_USER + 0x7F00;
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;

// Shared by every box. Pushed answers are taken oldest first, one per box, and the records are
// kept in the order the boxes opened.
struct BoxScript {
    std::deque<int> answers;
    PlatMessageBoxResponder responder = nullptr;
    void* context = nullptr;
    std::vector<PlatMessageBoxRecord> records;
};

BoxScript& TheBoxScript() {
    static auto* s = new BoxScript;
    return *s;
}

// Lives on MessageBoxA's stack for the whole modal loop, and its address reaches BoxProc as the
// init parameter. record is an index into the script's records; owner is a top-level window or 0.
struct Box {
    std::vector<int> buttons;
    int defId;
    size_t record;
    HWND owner;
};

// MB_HELP adds Help last, so MB_YESNO | MB_HELP gives Yes, No, Help. Any type not listed, MB_OK
// included, gives OK alone, so the list is never empty.
std::vector<int> ButtonsOf(UINT type) {
    std::vector<int> b;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: b = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: b = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: b = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: b = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: b = {IDRETRY, IDCANCEL}; break;
    default: b = {IDOK}; break;
    }
    if (type & MB_HELP) b.push_back(IDHELP);
    return b;
}

// An unknown id gets empty text.
const char* ButtonText(int id) {
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    case IDHELP: return "Help";
    }
    return "";
}

bool Has(const Box* b, int id) {
    for (int x : b->buttons)
        if (x == id) return true;
    return false;
}

// ---- the box's dialog procedure ----------------------------------------------------------------------

// The default button gets the focus, then the simulated user is asked from inside the modal
// loop.
INT_PTR OnInitDialog(HWND hwnd, Box* box) {
    // Returning FALSE from WM_INITDIALOG tells the dialog manager that the focus has already been
    // set.
    SendMessageA(hwnd, DM_SETDEFID, (WPARAM)box->defId, 0);
    SetFocus(GetDlgItem(hwnd, box->defId));
    PostMessageA(hwnd, kAskUser, 0, 0);
    return FALSE;
}

// The responder answers (0: leave it to the user's keys and clicks), else the next pushed
// answer; an answer that names no button of the box is its default button.
INT_PTR AskUser(HWND hwnd, Box* box) {
    // Only copies are taken under the lock. The responder runs after the lock is released and sees
    // a copy of the record, whose answer is not filled in yet. A pushed answer is consumed only
    // when no responder is set.
    int answer = 0;
    PlatMessageBoxResponder responder;
    void* ctx;
    PlatMessageBoxRecord rec{};
    {
        Lock lock;
        BoxScript& s = TheBoxScript();
        responder = s.responder;
        ctx = s.context;
        if (box->record < s.records.size()) rec = s.records[box->record];
        if (!responder && !s.answers.empty()) {
            answer = s.answers.front();
            s.answers.pop_front();
        }
    }
    if (responder) {
        answer = responder(ctx, hwnd, &rec);
        if (!answer) return TRUE;
    }
    // Help does not end the box, so it also falls back to the default. With MB_YESNO |
    // MB_DEFBUTTON2, a pushed IDOK becomes IDNO.
    if (!answer || answer == IDHELP || !Has(box, answer)) answer = box->defId;
    // The responder may already have closed the box.
    if (IsWindow(hwnd))
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, answer));
    return TRUE;
}

// A button ends the box with its id; Help asks the owner instead; Escape on a box with only OK
// is OK.
INT_PTR OnCommand(HWND hwnd, Box* box, int id) {
    // Help on a box without an owner does nothing, and the box stays open. Escape on a box with
    // Cancel ends it through Has; a Yes/No box ignores Escape.
    if (id == IDHELP && Has(box, IDHELP)) {
        HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, IDHELP, hwnd, 0, {0, 0}};
        if (box->owner) SendMessageA(box->owner, WM_HELP, 0, (LPARAM)&hi);
    } else if (Has(box, id)) {
        EndDialog(hwnd, id);
    } else if (id == IDCANCEL && box->buttons.size() == 1 && box->buttons[0] == IDOK) {
        EndDialog(hwnd, IDOK);
    }
    return TRUE;
}

INT_PTR CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The Box pointer is stored at WM_INITDIALOG before it is read back. Messages that arrive
    // earlier find none and return FALSE.
    if (msg == WM_INITDIALOG) SetWindowLongA(hwnd, DWL_USER, lParam);
    Box* box = reinterpret_cast<Box*>(GetWindowLongA(hwnd, DWL_USER));
    if (!box) return FALSE;
    switch (msg) {
    case WM_INITDIALOG: return OnInitDialog(hwnd, box);
    case kAskUser: return AskUser(hwnd, box);
    case WM_COMMAND: return OnCommand(hwnd, box, LOWORD(wParam));
    }
    return FALSE;
}

// ---- the box's layout ------------------------------------------------------------------------------

// Laid out in dialog units of an 8-point font: text lines 8 high, roughly 4 per character;
// the icon on the left, the buttons centred below.
struct BoxSize {
    int textX, textHeight, width, height, buttonsWidth;
};

// For example, "Save changes?\nNow" with an icon and two buttons has 2 lines, the longest 13
// characters long. That gives textX 40, buttonsWidth 106, width max(102, 126) = 126, textHeight
// max(16, 20) = 20 and height 62. Only the first 120 characters of a line count.
BoxSize Measure(const std::string& text, bool icon, int buttons) {
    int lines = 1, longest = 0, cur = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            cur = 0;
        } else if (++cur > longest) {
            longest = cur;
        }
    }
    BoxSize b;
    b.textX = icon ? 40 : 10;
    b.buttonsWidth = buttons * 50 + (buttons - 1) * 6;
    b.width = std::max(b.textX + std::min(longest, 120) * 4 + 10, b.buttonsWidth + 20);
    b.textHeight = std::max(lines * 8, icon ? 20 : 8);
    // Top margin, text, gap, a button row 14 high, then the bottom margin.
    b.height = 10 + b.textHeight + 10 + 14 + 8;
    return b;
}

DialogItemRecord Item(const char* cls, int id, std::string text, DWORD style, int x, int y, int cx, int cy) {
    DialogItemRecord i;
    i.className = cls;
    i.id = id;
    i.text = std::move(text);
    i.style = style;
    i.x = (short)x;
    i.y = (short)y;
    i.cx = (short)cx;
    i.cy = (short)cy;
    return i;
}

DialogLayout BoxLayout(const Box& box, const std::string& text, const char* caption, UINT type) {
    // Indexed by the icon bits shifted down four places; an index of 5 or more gets an empty name.
    static const char* kIcons[] = {"", "#32513", "#32514", "#32515", "#32516"};
    bool icon = (type & MB_ICONMASK) != 0;
    int nButtons = (int)box.buttons.size();
    BoxSize size = Measure(text, icon, nButtons);
    DialogLayout layout;
    layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT |
                   ((type & MB_SYSTEMMODAL) ? DS_SYSMODAL : 0);
    layout.exStyle = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
    layout.cx = (short)size.width;
    layout.cy = (short)size.height;
    layout.caption = caption ? caption : "Error";
    layout.hasFont = true;
    layout.fontSize = 8;
    layout.fontName = "MS Sans Serif";
    UINT which = (type & MB_ICONMASK) >> 4;
    if (icon)
        layout.items.push_back(
            Item("STATIC", kIconId, which < 5 ? kIcons[which] : "", SS_ICON | WS_VISIBLE, 10, 10, 20, 20));
    layout.items.push_back(Item("STATIC", kTextId, text, SS_LEFT | SS_NOPREFIX | WS_VISIBLE | WS_GROUP, size.textX, 10,
                                size.width - size.textX - 10, size.textHeight));
    // The row is centred: a width of 126 and a row of 106 put the buttons at x 10 and 66.
    int bx = (size.width - size.buttonsWidth) / 2;
    for (int i = 0; i < nButtons; ++i) {
        int id = box.buttons[(size_t)i];
        DWORD style = (id == box.defId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_VISIBLE | WS_TABSTOP |
                      (i == 0 ? WS_GROUP : 0);
        int y = 10 + size.textHeight + 10;
        layout.items.push_back(Item("BUTTON", id, ButtonText(id), style, bx + i * 56, y, 50, 14));
    }
    return layout;
}

} // namespace

// Takes no lock; PlatUserReset calls it with the lock held.
void ClearMessageBoxScript() {
    BoxScript& s = TheBoxScript();
    s.answers.clear();
    s.responder = nullptr;
    s.context = nullptr;
    s.records.clear();
}

} // namespace user

using namespace user;

WINBASEAPI int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) try {
    Box box;
    box.buttons = ButtonsOf(type);
    // The default-button bits pick a position in the list, and a position past the end falls back
    // to the first, so MB_YESNO | MB_DEFBUTTON3 gives IDYES.
    size_t def = (type & MB_DEFMASK) >> 8;
    box.defId = box.buttons[def < box.buttons.size() ? def : 0];
    {
        Lock lock;
        Window* o = LiveWindow(owner);
        // An owner that is dead or is the desktop gives no owner at all, and a child owner is
        // replaced by its top-level window.
        box.owner = o && o != UserState().desktop ? TopLevelOf(o)->hwnd : 0;
        PlatMessageBoxRecord rec{};
        rec.owner = owner;
        rec.type = type;
        // A null caption is recorded as "Error", just as the box shows it. Truncated strings stay
        // terminated in the zeroed record.
        strncpy(rec.caption, caption ? caption : "Error", sizeof rec.caption - 1);
        strncpy(rec.text, text ? text : "", sizeof rec.text - 1);
        // The index is taken before the push, so it names this box's own record.
        box.record = TheBoxScript().records.size();
        TheBoxScript().records.push_back(rec);
    }
    DialogLayout layout = BoxLayout(box, text ? text : "", caption, type);
    HWND boxWindow = CreateDialogFromLayout(0, layout, box.owner, BoxProc, (LPARAM)&box, true);
    // If the box cannot be created, the call returns 0 and the record's answer stays 0.
    if (!boxWindow) return 0;
    int result = (int)RunModalDialog(boxWindow, box.owner);
    Lock lock;
    auto& recs = TheBoxScript().records;
    // If the records were cleared while the box was open, this check skips storing the answer.
    if (box.record < recs.size()) recs[box.record].answer = result;
    return result;
} catch (...) {
    return plat::CallFailed(0);
}

// Answers wait in order while a responder is set, and each later box without a responder takes the
// oldest.
PLATUSERAPI void PlatUserPushMessageBoxAnswer(int answer) try {
    Lock lock;
    TheBoxScript().answers.push_back(answer);
} catch (...) {
    plat::CallFailed();
}

// A null responder falls back to pushed answers. The context is handed back unchanged on every
// call.
PLATUSERAPI void PlatUserSetMessageBoxResponder(PlatMessageBoxResponder responder, void* context) {
    Lock lock;
    TheBoxScript().responder = responder;
    TheBoxScript().context = context;
}

PLATUSERAPI UINT PlatUserMessageBoxCount(void) {
    Lock lock;
    return (UINT)TheBoxScript().records.size();
}

PLATUSERAPI BOOL PlatUserGetMessageBox(UINT index, PlatMessageBoxRecord* record) {
    Lock lock;
    auto& r = TheBoxScript().records;
    if (index >= r.size() || !record) return FALSE;
    *record = r[index];
    return TRUE;
}
