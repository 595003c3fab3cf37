// The installer's run on the simulated machine: builds the product's setup disk from the
// install image (every file compressed with our SZDD compressor) as the CD in drive D: of a
// fresh Windows NT machine, runs the application CD launcher, whose start of the CD's
// autoplay program runs SETUP.EXE, and the simulated user clicks through setup's dialogs.
// Every program runs as a process of its own. The resident program that setup starts runs
// until the user shuts it down from its menu. Then it shows what the install left: the
// dialogs and messages the user saw, the programs started, the installed tree, the shortcuts,
// wininit.ini and the registry the install wrote.
//
// The machine's processes draw to one screen (board memory shared under the root); the
// simulated user writes it down as each dialog and the closing message appear, and those
// screens become PNGs under the output folder (listed in its pictures.txt).
//
// setupdemo --out <folder> [--root <machine root>]: the machine stays in the root (by
// default <folder>/setup-machine, made anew), the transcript in <folder>/setup-transcript.txt.
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lnk_reader.h"
#include "display/suite_escapes.h"
#include "machine/machine.h"
#include "output.h"
#include "plat/process.h"
#include "plat/program.h"
#include "png.h"
#include "resident_window.h"
#include "setup_disk.h"
#include "win32/kernel.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace fs = std::filesystem;

namespace {

fs::path BuildDir() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The simulated user: Continue in the welcome dialog (it has the About button), OK in the
// summary; every message box takes its default button; the sheet the resident program opens
// when it starts is closed with OK, and the resident program shut down from its menu.
const char* kUserScript = "dialog 502 1\ndialog 111 1\nsheet\nsheet ok\nmenu 40025\n";

// Waits (a few seconds at most) until the resident window is gone.
void WaitForResidentToEnd(HWND resident) {
    for (int i = 0; i < 500 && FindWindowA(RESIDENT_CLASS, nullptr) == resident; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The screens the user sees, in the order setup shows them: the file's name, its line, and
// for the copying dialog how far its progress bar has come (percent) when the user looks.
struct Screen {
    const char* name;
    const char* caption;
    int percent = -1;
};
constexpr Screen kScreens[] = {
    {"setup-welcome", "Setup's main window over the whole screen, its background gradient, the taskbar over its "
                      "bottom with the window's button pushed in, and the welcome dialog: "
                      "setup's pictures of a disk, a screen and the board down its left, the board library's picture "
                      "(the Cascade name over the VX4 board wired to a monitor, drawn dark on the dialog) and the "
                      "Continue, About and Exit buttons"},
    {"setup-summary", "The summary over setup's background: beside the folder and program group icons, what setup "
                      "will do (copy the Lumetra applications into a new directory under Windows, create a program "
                      "group), with OK and Cancel"},
    {"setup-copying", "The dialog \"Copying Files...\" over setup's background", 50},
    {"setup-finish", "The finish over setup's background: the message box saying that setup has installed the "
                     "Cascade software, with its information icon and OK"},
};
// The copying dialog's line that names the file being copied.
constexpr const char* kFileLine = "104";

std::string ScreenFile(const fs::path& root, const Screen& s) {
    return (root / "sim" / (std::string(s.name) + ".ppm")).string();
}

std::string UserScript(const fs::path& root) {
    std::string script;
    for (const Screen& s : kScreens)
        script += s.percent < 0 ? "screen SETUP.EXE " + ScreenFile(root, s) + "\n"
                                : "progress SETUP.EXE " + std::to_string(s.percent) + " " + ScreenFile(root, s) + "\n";
    return script + kUserScript;
}

// What the record says of a screen taken at its progress bar: how many files were copied,
// of how many, and the file the dialog names.
std::string ProgressSeen(const std::string& record, const std::string& file) {
    std::istringstream log(record);
    for (std::string line; std::getline(log, line);) {
        std::vector<std::string> f;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '\t');) f.push_back(field);
        if (f.size() < 5 || f[0] != "progress" || f[1] != file) continue;
        std::string seen = ": the screen once " + f[2] + " of the " + f[4] + " files are copied, the bar " +
                           std::to_string(std::stoi(f[2]) * 100 / std::max(1, std::stoi(f[4]))) + "% full";
        const std::string fileLine = std::string(kFileLine) + "=";
        for (size_t i = 5; i < f.size(); ++i)
            if (f[i].rfind(fileLine, 0) == 0) seen += ", the file line naming \"" + f[i].substr(fileLine.size()) + "\"";
        return seen;
    }
    return "";
}

// The screens the user saw as PNGs, each listed with its line.
void WriteScreens(const fs::path& root, const fs::path& outDir, std::ostream& out) {
    out << "\n== Screens\n";
    const std::string record = ReadText(root / "sim" / "user.log");
    for (const Screen& s : kScreens) {
        const fs::path png = outDir / (std::string(s.name) + ".png");
        if (!tools::PpmToPng(ScreenFile(root, s), png.string())) {
            out << "  " << s.name << ": not shown\n";
            continue;
        }
        const std::string caption = s.caption + (s.percent < 0 ? "" : ProgressSeen(record, ScreenFile(root, s)));
        tools::ListPicture(outDir, png, caption);
        out << "  " << png.string() << ": " << caption << "\n";
    }
}

// Starts a program of the machine and waits until it and every process it started have ended.
bool RunAndWait(const char* command, std::ostream& out) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string line = command;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        out << "cannot start " << command << ": error " << GetLastError() << "\n";
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Programs the launcher started outlive it; they come back to this process, their reaper.
    // The resident program stays until the user shuts it down from its menu.
    for (;;) {
        pid_t ended = waitpid(-1, nullptr, WNOHANG);
        if (ended > 0 || (ended < 0 && errno == EINTR)) continue;
        if (ended < 0) break; // none left
        if (HWND resident = FindWindowA(RESIDENT_CLASS, nullptr)) {
            // Its tray icon's menu, as the user would open it.
            PostMessageA(resident, WM_RESIDENT_NOTIFY, 0, WM_RBUTTONUP);
            WaitForResidentToEnd(resident);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void ShowTree(const fs::path& root, const fs::path& folder, std::ostream& out) {
    if (!fs::exists(folder)) return;
    std::vector<fs::directory_entry> entries(fs::recursive_directory_iterator(folder), {});
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        std::string rel = "C:\\" + fs::relative(entry.path(), root / "c").string();
        for (char& c : rel)
            if (c == '/') c = '\\';
        if (entry.is_directory()) {
            out << "  " << rel << "\\\n";
            continue;
        }
        out << "  " << rel << "  " << entry.file_size() << " bytes";
        if (entry.path().extension() == ".lnk") {
            std::string bytes = ReadText(entry.path());
            tools::LinkFileContents link;
            std::string error;
            if (tools::ReadLinkFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), link, error))
                out << "\n      target " << (link.localBasePath.empty() ? link.relativePath : link.localBasePath)
                    << (link.arguments.empty() ? "" : " " + link.arguments) << ", in " << link.workingDirectory
                    << ", show command " << link.showCommand << ", \"" << link.description << "\"";
            else
                out << " (" << error << ")";
        }
        out << "\n";
    }
}

void ShowKey(HKEY root, const std::string& rootName, const std::string& path, std::ostream& out) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    out << "  [" << rootName << "\\" << path << "]\n";
    char name[256];
    BYTE data[1024];
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
        out << "    \"" << name << "\" = ";
        if (type == REG_SZ) out << "\"" << std::string(reinterpret_cast<char*>(data), strnlen((char*)data, dataSize)) << "\"\n";
        else out << "(type " << type << ", " << dataSize << " bytes)\n";
    }
    for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS; ++i)
        ShowKey(root, rootName, path + "\\" + name, out);
    RegCloseKey(key);
}

int Run(const fs::path& outDir, const std::string& rootOption) {
    std::ostringstream out;
    const fs::path build = BuildDir();
    const fs::path root = rootOption.empty() ? fs::absolute(outDir / "setup-machine") : fs::path(rootOption);
    // A root is made anew: only an empty folder or an earlier machine's is cleared.
    std::error_code ec;
    if (fs::exists(root / "sim" / "machine.ini") || fs::is_empty(root, ec)) fs::remove_all(root, ec);
    else if (fs::exists(root)) {
        std::cerr << "setupdemo: " << root.string() << " holds something other than a machine\n";
        return 1;
    }
    fs::create_directories(root / "c" / "WINDOWS" / "SYSTEM");

    sim::MachineConfig config;
    config.root = root.string();
    config.board.width = 1024;
    config.board.height = 768;
    config.board.bytesPerPixel = 2;
    config.windows = sim::WindowsVersion{VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Service Pack 3"};
    config.drives['D'] = sim::DriveConfig{DRIVE_CDROM, true, "CASCADE", 0, 0};
    config.sharedScreen = true;
    // The modes the display driver lists: the usual sizes up to the screen's, at each depth
    // whose screen fits the memory kept for it.
    for (DWORD bits : {8u, 16u, 32u})
        for (auto [w, h] : {std::pair<DWORD, DWORD>{640, 480}, {800, 600}, {1024, 768}})
            if (w * h * (bits / 8) <= config.board.width * config.board.height * config.board.bytesPerPixel)
                config.display.modes.push_back(PlatDisplayMode{w, h, bits, 60, 0});
    sim::Machine machine(config);
    machine.SaveDescription();
    machine.InstallShellFolders();
    // The board's display driver was installed with NT: its service key is there before ours.
    sim::SuiteEscapes(machine.display()).WriteServiceKey();
    std::ofstream(root / "sim" / "user.txt") << UserScript(root);

    out << "== The setup disk (the CD in drive D:), made from the build's install image\n";
    szdd::SetupDiskReport disk = szdd::MakeSetupDisk(build / "dist", root / "d");
    if (!disk.error.empty()) {
        std::cerr << disk.error << "\n";
        return 1;
    }
    fs::copy_file(CDAUTOPLAY_FILE, root / "d" / "autoplay.exe", fs::copy_options::overwrite_existing);
    std::vector<fs::path> onDisk;
    for (const auto& entry : fs::directory_iterator(root / "d")) onDisk.push_back(entry.path());
    std::sort(onDisk.begin(), onDisk.end());
    for (const fs::path& p : onDisk) out << "  D:\\" << p.filename().string() << "  " << fs::file_size(p) << " bytes\n";
    out << "  " << disk.files.size() << " files listed by the script, " << disk.standIns.size()
        << " not built yet (a stand-in went on the disk):";
    for (const std::string& name : disk.standIns) out << " " << name;
    out << "\n";

    fs::copy_file(build / "dist" / "WINDOWS" / "CORVANE" / "appslauncher.EXE", root / "c" / "WINDOWS" / "appslauncher.EXE",
                  fs::copy_options::overwrite_existing);
    setenv(PLAT_ENV_PRELUDE, PRELUDE_FILE, 1);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    out << "\n== Running C:\\WINDOWS\\appslauncher.EXE\n";
    if (!RunAndWait("C:\\WINDOWS\\appslauncher.EXE", out)) return 1;

    out << "\n== What the user saw\n";
    std::istringstream log(ReadText(root / "sim" / "user.log"));
    for (std::string line; std::getline(log, line);) {
        for (size_t tab; (tab = line.find('\t')) != std::string::npos;) line.replace(tab, 1, " | ");
        out << "  " << line << "\n";
    }
    WriteScreens(root, outDir, out);
    out << "\n== Programs started\n";
    for (DWORD i = 0; i < PlatStartedProgramCount(); ++i) {
        PlatStartedProgram p;
        if (PlatGetStartedProgram(i, &p))
            out << "  " << (p.startedBy == PLAT_STARTED_BY_WINEXEC ? "WinExec" : "CreateProcessA") << " " << p.commandLine
                << " (show command " << p.showCommand << ")\n";
    }
    // The files the build makes went through compression and expansion: they must be whole.
    size_t same = 0, built = 0;
    for (const std::string& name : disk.files) {
        if (std::find(disk.standIns.begin(), disk.standIns.end(), name) != disk.standIns.end()) continue;
        ++built;
        for (const char* folder : {"WINDOWS/CORVANE/", "WINDOWS/SYSTEM/"})
            for (const auto& image : fs::recursive_directory_iterator(build / "dist"))
                if (image.path().filename() == name && fs::exists(root / "c" / (folder + name)) &&
                    ReadText(image.path()) == ReadText(root / "c" / (folder + name)))
                    ++same;
    }
    out << "\n== " << same << " of the " << built << " files the build makes are installed byte for byte as built\n";
    out << "\n== The installed tree\n";
    ShowTree(root, root / "c" / "WINDOWS" / "CORVANE", out);
    ShowTree(root, root / "c" / "WINDOWS" / "SYSTEM", out);
    ShowTree(root, root / "c" / "WINDOWS" / "Profiles", out);
    if (fs::exists(root / "c" / "WINDOWS" / "wininit.ini"))
        out << "\n== C:\\WINDOWS\\wininit.ini\n" << ReadText(root / "c" / "WINDOWS" / "wininit.ini");
    out << "\n== The registry the install wrote\n";
    ShowKey(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "SOFTWARE\\Corvane", out);
    ShowKey(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", out);

    std::cout << tools::OutRelative(out.str(), outDir);
    tools::WriteTranscript(outDir, "setup-transcript.txt", out.str());
    return 0;
}

} // namespace

int main(int argc, char** argv) { return Run(tools::OutputFolder(argc, argv), tools::MachineRootOption(argc, argv)); }
