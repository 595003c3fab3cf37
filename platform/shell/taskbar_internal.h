// SHELL32's taskbar inside the library: the machine's lists it shows (the notification area's
// icons, kept by shell_tray.cpp, and the buttons of the top-level windows, kept by
// shell_tasks.cpp) and the bar that draws them (shell_taskbar.cpp).
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "plat/resources.h"
#include "plat/tray.h"

namespace shell {

// ---- the machine's lists ----------------------------------------------------------------------------
// Runs `change` on the text of the machine's list `name`: the file <root>/shell32/<name>, read
// and rewritten under an exclusive flock, so that every process of the machine sees one list
// (without a machine root, this process's own text). The text is written back only when
// `change` answers true; that answer is returned (false when the file could not be used).
bool WithMachineText(const char* name, const std::function<bool(std::string&)>& change);

// Whether process `pid` still runs: the lists drop what ended processes left.
bool ProcessAlive(DWORD pid);
// A tab, line break or carriage return in a text would end its field: each becomes a blank.
std::string FieldText(const char* text);

// The records of list `name`, one a line, read with `parse` and written with `format`; those
// of processes that have ended are dropped. As WithMachineText.
template <class Record>
bool WithMachineList(const char* name, bool (*parse)(const std::string&, Record*), std::string (*format)(const Record&),
                     const std::function<bool(std::vector<Record>&)>& change) {
    return WithMachineText(name, [&](std::string& text) {
        std::vector<Record> records;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            Record record;
            if (parse(line, &record) && ProcessAlive(record.processId)) records.push_back(record);
        }
        if (!change(records)) return false;
        text.clear();
        for (const Record& record : records) text += format(record) + "\n";
        return true;
    });
}

// A small picture as the taskbar keeps it (PlatTrayIcon's image and mask), as hexadecimal
// digits: six a pixel, then a tab, then four a mask row.
void PutPicture(std::string& line, const DWORD* image, const WORD* mask);
// Reads what PutPicture wrote from `p` on, and moves `p` past it; false when it is not there.
bool GetPicture(const char*& p, DWORD* image, WORD* mask);

// ---- the notification area --------------------------------------------------------------------------
// Runs `change` on the live icons under the tray's lock and keeps what it leaves when it
// answers true.
bool WithTrayIcons(const std::function<bool(std::vector<PlatTrayIcon>&)>& change);

// An icon's picture as the taskbar shows it, into `image` and `mask`; a handle that names no
// icon leaves nothing to show.
void TakeSmallPicture(HICON source, DWORD* image, WORD* mask);

// ---- the window buttons -----------------------------------------------------------------------------
// A top-level window that has a button: the window is visible and either has
// WS_EX_APPWINDOW or has no owner and is no tool window. The button shows the window's icon
// and title; the one of the active window (or of the window whose owned window is active)
// is pushed in.
struct TaskButton {
    DWORD processId;
    HWND window;
    bool active;
    char title[128];
    DWORD image[PLAT_TRAY_ICON_SIZE * PLAT_TRAY_ICON_SIZE];
    WORD mask[PLAT_TRAY_ICON_SIZE];
};

// Runs `change` on the buttons, in the order their windows were shown, under the list's lock.
bool WithTaskButtons(const std::function<bool(std::vector<TaskButton>&)>& change);

// Installs the WH_SHELL hook that keeps the buttons of this process's windows (once: a hook
// installed before goes).
void WatchTaskWindows();

// ---- the bar ----------------------------------------------------------------------------------------------
// The taskbar's rectangle on the screen now.
RECT TaskbarRect();
// The bar, drawn again now in this process (after one of its lists changed).
void RedrawTaskbar();

// SHELL32's resources: the Start button's flag.
extern const ModuleResources kShellResources;

} // namespace shell
