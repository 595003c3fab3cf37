// The Control Panel as an applet library meets it: the host loads the ".CPL" file, starts it
// (CPL_INIT), asks how many applets it has and what each is called (CPL_GETCOUNT,
// CPL_NEWINQUIRE), opens one on the user's double click (CPL_DBLCLK), and stops and frees it
// when the Control Panel closes (CPL_STOP for each applet, CPL_EXIT).
#pragma once

#include <string>
#include <vector>

#include "win32/cpl.h"

namespace sim {

struct ControlPanelApplet {
    std::string name;
    std::string info;
    std::string helpFile;
    HICON icon = 0;
    LONG_PTR data = 0; // the applet's own value, handed back with its messages
};

class ControlPanel {
public:
    ~ControlPanel() { Close(); }

    // Loads the applet library at a Windows path and starts it; false when it does not load,
    // has no CPlApplet or refuses CPL_INIT (it is freed again then).
    bool Open(const std::string& path);
    const std::vector<ControlPanelApplet>& Applets() const { return applets_; }
    // The user's double click on applet `index`.
    void DoubleClick(size_t index);
    // CPL_STOP for each applet, CPL_EXIT, and the library freed.
    void Close();
    // What the host sent, as "<message> <answer>".
    const std::vector<std::string>& Log() const { return log_; }

private:
    LONG Send(UINT message, LPARAM lParam1, LPARAM lParam2);

    HMODULE library_ = 0;
    APPLET_PROC applet_ = nullptr;
    std::vector<ControlPanelApplet> applets_;
    std::vector<std::string> log_;
};

} // namespace sim
