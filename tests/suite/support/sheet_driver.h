// Drives property sheets and feature page libraries in tests: steps that run one at a time
// inside a sheet's modal loop (whoever opened the sheet: a test, the applet's DisplaySheet),
// the user's buttons on the sheet, and a feature library's exports bound as the hosts bind
// them. A page issue's test loads its library with FeatureLibrary and runs its page with
// SheetDriver.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "feature_contract.h"
#include "win32/commctrl.h"
#include "win32/ole.h"

using SheetStep = std::function<void(HWND sheet)>;

class SheetDriver {
public:
    SheetDriver();
    ~SheetDriver();
    SheetDriver(const SheetDriver&) = delete;
    SheetDriver& operator=(const SheetDriver&) = delete;

    // Queues steps for the next sheet this thread opens: each runs in a message of its own
    // from the sheet's loop, the sheet's window its argument, in order.
    void Queue(std::vector<SheetStep> steps);
    // A modal sheet of `pages` titled `caption`, with the queued steps; PropertySheetA's result.
    INT_PTR Run(const std::vector<HPROPSHEETPAGE>& pages, std::vector<SheetStep> steps,
                const char* caption = "Page test");
    // Steps not run when the sheet closed.
    size_t Left() const { return steps_.size(); }

    // The user on a sheet.
    static HWND CurrentPage(HWND sheet);
    static bool Select(HWND sheet, int index);
    static void Press(HWND sheet, WPARAM button); // PSBTN_OK, PSBTN_APPLYNOW, PSBTN_CANCEL, PSBTN_HELP
    static void Click(HWND page, int control);    // a button of the page
    static bool ApplyEnabled(HWND sheet);
    static std::vector<std::string> PageTitles(HWND sheet);
    // Runs `action` from the next message loop of this thread: the answer to a modal dialog
    // the current step is about to open (it finds the dialog as the active window).
    static void Later(std::function<void()> action);
    // The active window's button `id` clicked: a modal dialog answered.
    static void AnswerDialog(int id);

private:
    static LRESULT CALLBACK HelperProc(HWND, UINT, WPARAM, LPARAM);
    void Next();

    HWND helper_ = 0;
    std::vector<SheetStep> steps_;
};

// A feature library's contract exports, bound by name (and ordinals 15 and 20 by number).
struct FeatureLibrary {
    HMODULE module = 0;
    FEATUREINITIALIZEPROC Initialize = nullptr;
    FEATURECREATEPAGEPROC CreatePage = nullptr;
    FEATURECLSIDTEXTPROC GetCLSIDTextString = nullptr;
    LPSTR(WINAPI* GetCLSIDLocationString)(LPSTR, int) = nullptr;
    HRESULT(WINAPI* DllCanUnloadNow)(void) = nullptr;
    HRESULT(WINAPI* DllGetClassObject)(REFCLSID, REFIID, void**) = nullptr;
    DWORD(WINAPI* ChangeSettings)(HWND) = nullptr;
    FEATUREPROC ViewReset = nullptr; // ordinal 15
    FEATUREPROC Action = nullptr;    // ordinal 20

    // Loads the library by its Windows path and binds what it exports.
    bool Load(const std::string& path);
    void Free();
};
