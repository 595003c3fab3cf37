/*
 * Answers the modal dialogs a test opens, one queued answer at a time. The constructor sets a
 * thread hook that fires after each window procedure call, and it makes its own instance the
 * current one in g_current. When a top-level, non-message-box dialog finishes WM_INITDIALOG, the
 * hook takes the front answer and runs it. Press and FileName build answers that post their button
 * click, so the click arrives once the dialog's own loop runs.
 */
#include "dialog_answers.h"

#include "win32/comdlg.h"

namespace {
// Points to the most recently constructed instance. The destructor clears it, so only one instance
// can answer at a time.
DialogAnswers* g_current = nullptr;
// Message boxes have their own answers (PlatUserPushMessageBoxAnswer); their text is item 0xFFFF.
bool IsMessageBox(HWND dialog) { return GetDlgItem(dialog, 0xFFFF) != 0; }
}

DialogAnswers::DialogAnswers(std::vector<DialogAnswer> answers) : answers_(std::move(answers)) {
    g_current = this;
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, Hook, 0, GetCurrentThreadId());
}

DialogAnswers::~DialogAnswers() {
    if (hook_) UnhookWindowsHookEx(hook_);
    g_current = nullptr;
}

LRESULT CALLBACK DialogAnswers::Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* r = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code >= 0 && r && r->message == WM_INITDIALOG && g_current && !g_current->answers_.empty() &&
        !(GetWindowLongA(r->hwnd, GWL_STYLE) & WS_CHILD) && !IsMessageBox(r->hwnd)) {
        // The answer is taken out before it runs, so a dialog the answer itself opens gets the
        // next answer instead of this one again.
        DialogAnswer a = g_current->answers_.front();
        g_current->answers_.erase(g_current->answers_.begin());
        a(r->hwnd);
    }
    return CallNextHookEx(0, code, wParam, lParam);
}

DialogAnswer DialogAnswers::Press(int button) {
    // Posted rather than sent, so the click is handled only after WM_INITDIALOG has returned and
    // the dialog is running.
    return [button](HWND d) { PostMessageA(d, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(d, button)); };
}

DialogAnswer DialogAnswers::FileName(const char* name) {
    // Only the pointer is captured, so the string must outlive the dialog that uses it.
    return [name](HWND d) {
        SetDlgItemTextA(d, FILE_DIALOG_NAME_EDIT, name);
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(d, IDOK));
    };
}
