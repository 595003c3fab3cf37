// The user answering the modal dialogs a page opens (file dialogs, options, tests): each
// answer runs once, on the next dialog that comes up in this thread, right after its
// WM_INITDIALOG, and typically sets controls and posts a button. Message boxes are left to
// their own answers.
#pragma once

#include <functional>
#include <vector>

#include "win32/user.h"

using DialogAnswer = std::function<void(HWND dialog)>;

class DialogAnswers {
public:
    explicit DialogAnswers(std::vector<DialogAnswer> answers);
    ~DialogAnswers();
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;
    size_t Left() const { return answers_.size(); }

    // Common answers: press a button; type a file name and press OK.
    static DialogAnswer Press(int button);
    static DialogAnswer FileName(const char* name);

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    std::vector<DialogAnswer> answers_;
    HHOOK hook_ = 0;
};
