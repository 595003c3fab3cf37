// The Control Panel host model.
#include "cplhost.h"

namespace sim {

namespace {

// Indexed by CPL message number, with index 0 unused. Send logs numbers above CPL_NEWINQUIRE as
// "?".
const char* const kMessageNames[] = {"", "CPL_INIT", "CPL_GETCOUNT", "CPL_INQUIRE", "CPL_SELECT",
                                     "CPL_DBLCLK", "CPL_STOP", "CPL_EXIT", "CPL_NEWINQUIRE"};

} // namespace

// Every message goes to the applet with a null window, and its name and answer are logged before
// the answer is returned.
LONG ControlPanel::Send(UINT message, LPARAM lParam1, LPARAM lParam2) {
    LONG answer = applet_(0, message, lParam1, lParam2);
    const char* name = message <= CPL_NEWINQUIRE ? kMessageNames[message] : "?";
    log_.push_back(std::string(name) + " " + std::to_string(answer));
    return answer;
}

bool ControlPanel::Open(const std::string& path) {
    // Any library already open is stopped and freed first.
    Close();
    library_ = LoadLibraryA(path.c_str());
    applet_ = library_ ? reinterpret_cast<APPLET_PROC>(GetProcAddress(library_, "CPlApplet")) : nullptr;
    // A zero answer to CPL_INIT counts as refusal.
    if (!applet_ || !Send(CPL_INIT, 0, 0)) {
        if (library_) FreeLibrary(library_);
        library_ = 0;
        applet_ = nullptr;
        return false;
    }
    const LONG count = Send(CPL_GETCOUNT, 0, 0);
    // A zero or negative count gives no applets.
    for (LONG i = 0; i < count; ++i) {
        NEWCPLINFOA info{};
        // dwSize is set so the applet knows which structure it is filling.
        info.dwSize = sizeof info;
        Send(CPL_NEWINQUIRE, i, (LPARAM)&info);
        applets_.push_back(ControlPanelApplet{info.szName, info.szInfo, info.szHelpFile, info.hIcon, info.lData});
    }
    return true;
}

void ControlPanel::DoubleClick(size_t index) {
    if (applet_ && index < applets_.size()) Send(CPL_DBLCLK, (LPARAM)index, applets_[index].data);
}

void ControlPanel::Close() {
    if (!applet_) return;
    // Each applet is stopped in index order with its own data before the single CPL_EXIT.
    for (size_t i = 0; i < applets_.size(); ++i) Send(CPL_STOP, (LPARAM)i, applets_[i].data);
    Send(CPL_EXIT, 0, 0);
    FreeLibrary(library_);
    library_ = 0;
    applet_ = nullptr;
    applets_.clear();
}

} // namespace sim
