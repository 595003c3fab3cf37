// The suite on the machine the installer left, as its user meets it: the resident program
// starts as at logon (minimised) and puts its icon in the notification area, the user opens
// "Lumetra IV" from the Control Panel and looks at every page of the sheet, assigns a hot key
// to Zoom on the "Lumetra Keys" page, presses it on the "Zoom" page (the display zooms in),
// presses it until the display is back at 1X and sets the key back to none, changes the
// display mode on the resolution page, closes the sheet with OK and shuts the resident program
// down from its icon's menu. The programs run as processes of their own and draw to the
// machine's one screen; the simulated user writes the screen down at each page, after the
// zoom, after the mode change (and at a message box the resident program may show), and those
// screens become PNGs listed with their lines.
//
// suitedemo --out <folder> --root <machine root made by setupdemo>: the transcript in
// <folder>/suite-transcript.txt.
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cplhost.h"
#include "display/tuning_escapes.h"
#include "machine/machine.h"
#include "output.h"
#include "plat/program.h"
#include "plat/tray.h"
#include "plat/user.h"
#include "png.h"
#include "prelude.h"
#include "resident_window.h"
#include "win32/kernel.h"
#include "win32/user.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kResident = "C:\\WINDOWS\\CORVANE\\residentnt.EXE";
constexpr const char* kPanel = "C:\\WINDOWS\\SYSTEM\\panel.CPL";
// The resolution page's place in the sheet the installer's registry lists, its monitor list
// and the text of its explanation and keep dialogs, whose first button (OK, Yes) goes ahead.
constexpr int kResolutionPage = 3, kMonitorList = 258, kSwitchText = 320, kGoAheadOrYes = 1;
// The hot-keys page's and the zoom page's places in that sheet, the hot-keys page's field of
// Zoom's key, and the key the user gives Zoom: Ctrl+Z.
constexpr int kKeysPage = 7, kZoomPage = 8, kZoomKeyField = 500;
constexpr UINT kZoomKey = 'Z', kZoomKeyModifiers = MOD_CONTROL;
constexpr const char* kZoomKeyName = "Ctrl + Z";

// Waits (at most `seconds`) until `done` holds.
bool WaitFor(const std::function<bool()>& done, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool Ended(HANDLE process) {
    DWORD code = STILL_ACTIVE;
    return GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The record's fields of its lines of one kind (after the kind), as written.
std::vector<std::vector<std::string>> Seen(const fs::path& root, const std::string& kind) {
    std::vector<std::vector<std::string>> found;
    std::istringstream log(ReadText(root / SIM_USER_LOG));
    for (std::string line; std::getline(log, line);) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
        if (!fields.empty() && fields[0] == kind) found.emplace_back(fields.begin() + 1, fields.end());
    }
    return found;
}

// A hot key some process of the machine registered, as the user would find one on the
// keyboard: letters, digits and function keys under each choice of Control, Alt and Shift.
bool FindHotKey(UINT* vk, UINT* modifiers) {
    std::vector<UINT> keys;
    for (UINT k = '0'; k <= 'Z'; ++k) keys.push_back(k);
    for (UINT k = VK_F1; k <= VK_F12; ++k) keys.push_back(k);
    for (UINT m = 1; m < 8; ++m)
        for (UINT k : keys)
            if (PlatUserHotKeyRegistered(m, k)) {
                *vk = k;
                *modifiers = m;
                return true;
            }
    return false;
}

HANDLE StartResident(std::ostream& log) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINNOACTIVE; // as the Startup folder's shortcut starts it
    PROCESS_INFORMATION process{};
    std::string line = kResident;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        log << "cannot start " << kResident << ": error " << GetLastError() << "\n";
        return 0;
    }
    CloseHandle(process.hThread);
    log << "Started " << kResident << "\n";
    return process.hProcess;
}

// The user at the keyboard and the Control Panel while the resident program runs.
void UseTheSuite(const fs::path& root, HANDLE process, std::ostream& log) {
    if (WaitFor([&] { return PlatTrayIconCount() > 0 || Ended(process); }) && PlatTrayIconCount() > 0) {
        PlatTrayIcon icon{};
        PlatGetTrayIcon(0, &icon);
        log << "Its icon is in the notification area, tip \"" << icon.tip << "\"\n";
    }
    // Its features are in once one of them has registered its hot key (or, without hot
    // keys, after a moment); without any it reports so and ends.
    UINT vk = 0, modifiers = 0;
    WaitFor([&] { return FindHotKey(&vk, &modifiers) || Ended(process) || !Seen(root, "box").empty(); }, 3);
    if (Ended(process) || !Seen(root, "box").empty()) return;
    if (FindHotKey(&vk, &modifiers))
        log << "A feature holds the hot key 0x" << std::hex << vk << " with modifiers 0x" << modifiers << std::dec
            << "\n";
    else
        log << "No feature has a hot key yet (the installation assigns none)\n";
    sim::ControlPanel panel;
    if (!panel.Open(kPanel) || panel.Applets().empty()) {
        log << "The Control Panel found no applet in " << kPanel << "\n";
        return;
    }
    log << "The Control Panel shows \"" << panel.Applets()[0].name << "\"; the user double-clicks it\n";
    panel.DoubleClick(0);
    panel.Close();
    if (!WaitFor([&] { return (!Seen(root, "sheet").empty() && !FindWindowA(nullptr, "Lumetra IV")) || Ended(process); }))
        log << "The sheet did not open and close\n";
}

// What the suite's screens show along their bottom while the resident program runs.
constexpr const char* kIconInTray = "; the taskbar along the bottom holds the Start button and, at the right, the "
                                    "resident program's icon beside the clock";

// What the user sees on each page of the sheet, as the installation leaves the suite, by the
// page's title; a page not named here keeps the plain line.
constexpr struct {
    const char* title;
    const char* shows;
} kPagesShow[] = {
    {"Information",
     "the applet's own page with the \"Lumetra IV\" banner, the VX4 board beside the Cascade name, its systems "
     "and interfaces, \"Display utilities from Corvane\", and Corvane's emblem with its web address"},
    {"Chromafit",
     "the banner and the gamma picture over the description; the red, green and blue gamma graphs, each a straight "
     "line beside its slider, the empty file label, the Options... button and the colour test pattern's ramps"},
    {"Monitor Adjustment",
     "the banner and the monitor picture over the description; the refresh picture, a monitor over a dial, beside "
     "the \"Refresh Rate Selection\" list of 60, 70, 75 and 85 Hz VESA with 60 Hz selected and the Custom... "
     "button; the logo at the bottom right"},
    {"Modeshift",
     "the preview, a monitor showing a desktop with two windows, and the logo over the description; the monitor "
     "list with 1024 x 768 selected, the virtual list at Non Virtual and High Color at 16 bits"},
    {"Status",
     "the banner and the board picture over the description; the \"Status Information\" tree with its three "
     "headings collapsed, hardware and driver information each with a + box; the logo at the bottom right"},
    {"Tintel Cursor",
     "the banner and the pointers picture over the description; the red, green and blue scroll bars of the "
     "Color group at 255 (a white cursor), the large and small pointer buttons of Cursor Size, and the logo"},
    {"Stop Box",
     "the stop box picture, red bars around the monitor's part, and the logo over the panning group: Stop "
     "Direction Both, Border Color red, the Lumetra Key field at None and the key's explanation"},
    {"Lumetra Keys",
     "the banner and the keyboard picture over the description; the zoom, stop box and place windows pictures, "
     "each over its key field, all three at None; the logo at the bottom right"},
    {"Zoom",
     "the banner and the magnifier picture over the description; the zoomed screen picture beside the Zoom "
     "Factors 8X, 4X and 2X, all checked, the Lumetra Key field at None and the key's explanation"},
    {"Driver Option",
     "the banner and the board picture over the description; the Options group with the GL Type ICD chosen, ICD "
     "Hardware Acceleration checked and ICD DLP Sync clear"},
    {"Place Windows",
     "the banner and the placement picture over the description and the key's explanation; the area picture, a "
     "message box centred in the monitor's part, beside the Lumetra Key field at None and \"Center messages in:\" "
     "with Monitor Area chosen"},
};

// The line under the sheet's page `n` (the sheet's title first, then its pages' titles).
std::string SheetPageCaption(const std::vector<std::string>& sheet, size_t n) {
    if (n >= sheet.size()) return "The sheet at its page " + std::to_string(n) + kIconInTray;
    std::string caption = "The sheet \"" + sheet[0] + "\" at its page " + std::to_string(n) + ", \"" + sheet[n] +
                          "\", under its raised tab";
    for (const auto& page : kPagesShow)
        if (sheet[n] == page.title) caption += std::string(": ") + page.shows;
    return caption + kIconInTray;
}

// The lines under the screens the user wrote down at a sheet's screen line, by the file's
// name, from the record's fields: the screen's width, height and depth, and the part the
// monitor shows (corner, width, height, magnification).
std::string ScreenCaption(const std::string& name, const std::vector<std::string>& m) {
    if (name == "hotkey-zoom")
        return "Zoomed by the hot key " + std::string(kZoomKeyName) + ": the display driver magnifies the " + m[6] +
               "\u00d7" + m[7] + " part of the desktop at (" + m[4] + ", " + m[5] + ") " + m[8] +
               " times, so the monitor shows the right part of the sheet at its \"Zoom\" page: the caption, the tabs "
               "with Zoom raised, the banner and the magnifier picture, the description, the top of the zoomed "
               "screen picture and the Zoom Factors 8X and 4X, checked";
    if (name == "mode-change")
        return "The screen at " + m[1] + "\u00d7" + m[2] + " and " + m[3] +
               " bits per pixel, as the display driver reports it once the resolution page applied the mode: the "
               "sheet at its \"Modeshift\" page with " + m[1] + " x " + m[2] +
               " selected in the monitor list, now reaching past the screen's bottom edge" + kIconInTray;
    return "";
}

// The screens the user wrote down, as PNGs with their lines.
void ListScreens(const fs::path& root, const fs::path& out, std::ostream& log) {
    // The screen is written at the resident program's first box or dialog; only a message box of its
    // own (the case of a machine without features) is the picture of what it says at start.
    const fs::path box = root / "sim" / "resident-box.ppm";
    const auto boxes = Seen(root, "box");
    if (!boxes.empty() && tools::PpmToPng(box.string(), (out / "resident-box.png").string())) {
        std::string text = boxes.back().back();
        for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, " ");
        tools::ListPicture(out, out / "resident-box.png", "The resident program starts and says: " + text);
    }
    const auto sheets = Seen(root, "sheet");
    for (int n = 1;; ++n) {
        const fs::path ppm = root / "sim" / ("sheet-page-" + std::to_string(n) + ".ppm");
        const fs::path png = out / ("sheet-page-" + std::to_string(n) + ".png");
        if (!tools::PpmToPng(ppm.string(), png.string())) break;
        const std::string caption = SheetPageCaption(sheets.empty() ? std::vector<std::string>{} : sheets.back(), n);
        tools::ListPicture(out, png, caption);
        log << "Screen written to " << png.string() << ": " << caption << "\n";
    }
    // The sheet's screen lines: the file, the screen's width, height and depth, and the part the
    // monitor shows (corner, width, height, magnification).
    for (const auto& m : Seen(root, "screen")) {
        if (m.size() != 9) continue;
        const std::string name = fs::path(m[0]).stem().string();
        const std::string caption = ScreenCaption(name, m);
        const fs::path png = out / (name + ".png");
        if (caption.empty() || !tools::PpmToPng((out / m[0]).string(), png.string())) continue;
        tools::ListPicture(out, png, caption);
        log << "Screen written to " << png.string() << ": " << caption << "\n";
    }
}

// The user's script. After looking at every page, the user clicks into Zoom's field on the
// hot-keys page, presses the key there and applies; on the zoom page, which shows the key
// now, presses it and writes the screen down; presses it until the display is back at 1X
// (the driver offers its levels, all enabled as installed), clears the field with Backspace
// and applies. Then the user picks the resolution below the current one on the resolution
// page (the list's Down arrow; the list runs from the largest), applies it, goes ahead at
// the explanation, keeps the new mode and writes the screen down at it.
std::string UserScript(const std::string& sim) {
    std::ostringstream s;
    const std::string key = std::to_string(kZoomKey) + " " + std::to_string(kZoomKeyModifiers);
    s << "screen residentnt.EXE " << sim << "/resident-box.ppm\nsheet\nsheet screens " << sim << "/sheet-page\n"
      << "sheet tab " << kKeysPage << "\nsheet press " << kZoomKeyField << " " << key << "\nsheet apply\n"
      << "sheet tab " << kZoomPage << "\nsheet press 0 " << key << "\nsheet screen " << sim << "/hotkey-zoom.ppm\n";
    for (int level = 2; level <= sim::TuningDescription{}.zoomLevelCount; ++level) s << "sheet press 0 " << key << "\n";
    s << "sheet tab " << kKeysPage << "\nsheet press " << kZoomKeyField << " " << VK_BACK << " 0\nsheet apply\n"
      << "sheet tab " << kResolutionPage << "\nsheet key " << kMonitorList << " " << VK_DOWN << "\nsheet apply\n"
      << "sheet screen " << sim << "/mode-change.ppm\nsheet ok\n"
      << "dialog " << kSwitchText << " " << kGoAheadOrYes << "\ndialog " << kSwitchText << " " << kGoAheadOrYes
      << "\nmenu " << ID_SHUT_DOWN << "\n";
    return s.str();
}

int Run(const fs::path& outOption, const std::string& rootOption) {
    const fs::path out = fs::absolute(outOption), root = rootOption;
    sim::MachineConfig config;
    if (root.empty() || !sim::Machine::LoadDescription(root.string(), config)) {
        std::cerr << "suitedemo: --root must name a machine the installer left\n";
        return 1;
    }
    sim::Machine machine(config);
    PlatUserSetScreenSize((int)config.board.width, (int)config.board.height);
    setenv(PLAT_ENV_PRELUDE, PRELUDE_FILE, 1);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The machine's processes run in the output folder, so the user's orders and record name
    // the screens by their paths from there, as the transcripts do, never by the host's.
    fs::current_path(out);
    const std::string sim = fs::relative(root / "sim", out).string();
    std::ofstream(root / SIM_USER_SCRIPT) << UserScript(sim);
    fs::remove(root / SIM_USER_LOG);
    // Only this run's screens are shown.
    for (const auto& entry : fs::directory_iterator(root / "sim"))
        if (entry.path().extension() == ".ppm" && (entry.path().stem() == "resident-box" ||
                                                   entry.path().stem() == "mode-change" ||
                                                   entry.path().stem() == "hotkey-zoom" ||
                                                   entry.path().stem().string().rfind("sheet-page-", 0) == 0))
            fs::remove(entry.path());

    std::ostringstream log;
    log << "== The suite on the installed machine\n";
    HANDLE process = StartResident(log);
    if (!process) return 1;
    HWND resident = 0;
    WaitFor([&] { return (resident = FindWindowA(RESIDENT_CLASS, nullptr)) != 0 || Ended(process); });
    if (resident) {
        UseTheSuite(root, process, log);
        // Shut down from the icon's menu, as the user would.
        if (Ended(process)) {
        } else if (PlatTrayIconCount() > 0) {
            PlatClickTrayIcon(0, PLAT_MOUSE_RIGHT, FALSE);
        } else {
            PostMessageA(resident, WM_COMMAND, ID_SHUT_DOWN, 0);
        }
    }
    if (!WaitFor([&] { return Ended(process); })) {
        log << "The resident program did not end; stopped\n";
        TerminateProcess(process, 1);
    }
    CloseHandle(process);
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    log << "What the user saw\n" << ReadText(root / SIM_USER_LOG);
    ListScreens(root, out, log);
    std::cout << tools::OutRelative(log.str(), out);
    tools::WriteTranscript(out, "suite-transcript.txt", log.str());
    return 0;
}

} // namespace

int main(int argc, char** argv) { return Run(tools::OutputFolder(argc, argv), tools::MachineRootOption(argc, argv)); }
