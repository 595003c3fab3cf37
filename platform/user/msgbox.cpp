// MessageBoxA: a real modal dialog (class "#32770": the text, an icon, the buttons), answered
// by the simulated user from inside its own modal loop: the responder if one is set, else the
// next pushed answer, else the default button. Each box is recorded.
#include <algorithm>
#include <cstring>
#include <deque>

#include "user_internal.h"

namespace user {

namespace {

constexpr UINT kAskUser = WM_USER + 0x7F00;
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;

struct BoxScript {
    std::deque<int> answers;
    PlatMessageBoxResponder responder = nullptr;
    void* context = nullptr;
    std::vector<PlatMessageBoxRecord> records;
};

BoxScript& Script() {
    static auto* s = new BoxScript;
    return *s;
}

struct Box {
    std::vector<int> buttons;
    int defId;
    size_t record;
    HWND owner;
};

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

INT_PTR CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Box* box = reinterpret_cast<Box*>(GetWindowLongA(hwnd, DWL_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongA(hwnd, DWL_USER, lParam);
        box = reinterpret_cast<Box*>(lParam);
        SendMessageA(hwnd, DM_SETDEFID, (WPARAM)box->defId, 0);
        SetFocus(GetDlgItem(hwnd, box->defId));
        PostMessageA(hwnd, kAskUser, 0, 0);
        return FALSE;
    case kAskUser: {
        int answer = 0;
        PlatMessageBoxResponder responder;
        void* ctx;
        PlatMessageBoxRecord rec{};
        {
            Lock lock;
            BoxScript& s = Script();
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
            if (!answer) return TRUE; // the simulated user's own keys and clicks will answer
        }
        if (!answer || answer == IDHELP || !Has(box, answer)) answer = box->defId;
        if (IsWindow(hwnd))
            SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, answer));
        return TRUE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id == IDHELP && Has(box, IDHELP)) {
            HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, IDHELP, hwnd, 0, {0, 0}};
            if (box->owner) SendMessageA(box->owner, WM_HELP, 0, (LPARAM)&hi);
            return TRUE;
        }
        if (Has(box, id)) {
            EndDialog(hwnd, id);
            return TRUE;
        }
        // Escape on a box with only OK is OK.
        if (id == IDCANCEL && box->buttons.size() == 1 && box->buttons[0] == IDOK) EndDialog(hwnd, IDOK);
        return TRUE;
    }
    }
    return FALSE;
}

} // namespace

void ClearMessageBoxScript() {
    BoxScript& s = Script();
    s.answers.clear();
    s.responder = nullptr;
    s.context = nullptr;
    s.records.clear();
}

} // namespace user

using namespace user;

WINBASEAPI int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Box box;
    box.buttons = ButtonsOf(type);
    size_t def = (type & MB_DEFMASK) >> 8;
    box.defId = box.buttons[def < box.buttons.size() ? def : 0];
    {
        Lock lock;
        Window* o = LiveWindow(owner);
        box.owner = o && o != UserState().desktop ? TopLevelOf(o)->hwnd : 0;
        PlatMessageBoxRecord rec{};
        rec.owner = owner;
        rec.type = type;
        strncpy(rec.caption, caption ? caption : "Error", sizeof rec.caption - 1);
        strncpy(rec.text, text ? text : "", sizeof rec.text - 1);
        box.record = Script().records.size();
        Script().records.push_back(rec);
    }

    // Laid out in dialog units of an 8-point font: text lines 8 high, roughly 4 per character.
    std::string t = text ? text : "";
    int lines = 1, longest = 0, cur = 0;
    for (char c : t) {
        if (c == '\n') {
            ++lines;
            cur = 0;
        } else if (++cur > longest) {
            longest = cur;
        }
    }
    bool icon = (type & MB_ICONMASK) != 0;
    int textX = icon ? 40 : 10;
    int nButtons = (int)box.buttons.size();
    int buttonsWidth = nButtons * 50 + (nButtons - 1) * 6;
    int width = std::max(textX + std::min(longest, 120) * 4 + 10, buttonsWidth + 20);
    int textHeight = std::max(lines * 8, icon ? 20 : 8);
    int height = 10 + textHeight + 10 + 14 + 8;

    DialogLayout layout;
    layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT |
                 ((type & MB_SYSTEMMODAL) ? DS_SYSMODAL : 0);
    layout.exStyle = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
    layout.cx = (short)width;
    layout.cy = (short)height;
    layout.caption = caption ? caption : "Error";
    layout.hasFont = true;
    layout.fontSize = 8;
    layout.fontName = "MS Sans Serif";
    if (icon) {
        static const char* kIcons[] = {"", "#32513", "#32514", "#32515", "#32516"};
        UINT which = (type & MB_ICONMASK) >> 4;
        DialogItemSpec i;
        i.className = "STATIC";
        i.id = kIconId;
        i.text = which < 5 ? kIcons[which] : "";
        i.style = SS_ICON | WS_VISIBLE;
        i.x = 10;
        i.y = 10;
        i.cx = 20;
        i.cy = 20;
        layout.items.push_back(i);
    }
    DialogItemSpec label;
    label.className = "STATIC";
    label.id = kTextId;
    label.text = t;
    label.style = SS_LEFT | SS_NOPREFIX | WS_VISIBLE | WS_GROUP;
    label.x = (short)textX;
    label.y = 10;
    label.cx = (short)(width - textX - 10);
    label.cy = (short)textHeight;
    layout.items.push_back(label);
    int bx = (width - buttonsWidth) / 2;
    for (int i = 0; i < nButtons; ++i) {
        DialogItemSpec b;
        b.className = "BUTTON";
        b.id = box.buttons[(size_t)i];
        b.text = ButtonText(b.id);
        b.style = (b.id == box.defId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0);
        b.x = (short)(bx + i * 56);
        b.y = (short)(10 + textHeight + 10);
        b.cx = 50;
        b.cy = 14;
        layout.items.push_back(b);
    }
    HWND boxWindow = CreateDialogFromLayout(0, layout, box.owner, BoxProc, (LPARAM)&box, true);
    if (!boxWindow) return 0;
    int result = (int)RunModalDialog(boxWindow, box.owner);
    Lock lock;
    auto& recs = Script().records;
    if (box.record < recs.size()) recs[box.record].answer = result;
    return result;
}

PLATUSERAPI void PlatUserPushMessageBoxAnswer(int answer) {
    Lock lock;
    Script().answers.push_back(answer);
}

PLATUSERAPI void PlatUserSetMessageBoxResponder(PlatMessageBoxResponder responder, void* context) {
    Lock lock;
    Script().responder = responder;
    Script().context = context;
}

PLATUSERAPI UINT PlatUserMessageBoxCount(void) {
    Lock lock;
    return (UINT)Script().records.size();
}

PLATUSERAPI BOOL PlatUserGetMessageBox(UINT index, PlatMessageBoxRecord* record) {
    Lock lock;
    auto& r = Script().records;
    if (index >= r.size() || !record) return FALSE;
    *record = r[index];
    return TRUE;
}
