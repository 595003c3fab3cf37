// The lit torus on the NT build of the server: the display driver of an NT machine loads
// GLKERNEL.DLL from the system directory and binds its exports by name, hands it the mode
// record, and an NT ICD client creates a context on a framed window of the machine's desktop,
// sends the scene's batch and swaps into the window's client area (the display engine's window
// object follows the window). Writes the screen as torus-nt.png and prints what each call
// answered.

#include <filesystem>
#include <iostream>
#include <string>

#include "machine/machine.h"
#include "ntdriver/ntdriver.h"
#include "output.h"
#include "plat/display.h"
#include "plat/nteng.h"
#include "plat/tray.h"
#include "plat/user.h"
#include "png.h"
#include "scene.h"
#include "win32/kernel.h"
#include "win32/user.h"

namespace fs = std::filesystem;

namespace {

fs::path DistDir() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "dist";
}

template <class F>
bool Bind(HMODULE module, const char* name, F* slot) {
    *slot = reinterpret_cast<F>(GetProcAddress(module, name));
    if (!*slot) std::cerr << "ntdemo: GLKERNEL.DLL has no export " << name << "\n";
    return *slot != nullptr;
}

bool BindAll(HMODULE m, sim::NtIcdExports& e) {
    return Bind(m, "IcdCheckVersion", &e.checkVersion) && Bind(m, "IcdDescribePixelFormat", &e.describePixelFormat) &&
           Bind(m, "IcdEscape", &e.escape) && Bind(m, "IcdFreeAllBuffers", &e.freeAllBuffers) &&
           Bind(m, "IcdSetMode", &e.setMode) && Bind(m, "IcdSetPixelFormat", &e.setPixelFormat) &&
           Bind(m, "IcdSwapBuffers", &e.swapBuffers);
}

// The first double-buffered RGBA format with a depth buffer.
int32_t ChooseFormat(sim::NtDisplayDriver& driver) {
    const int32_t count = driver.describePixelFormat(1, 0, nullptr);
    for (int32_t i = 1; i <= count; ++i) {
        PIXELFORMATDESCRIPTOR pfd{};
        driver.describePixelFormat(i, sizeof pfd, &pfd);
        if ((pfd.dwFlags & PFD_DOUBLEBUFFER) && pfd.iPixelType == PFD_TYPE_RGBA && pfd.cDepthBits) return i;
    }
    return 0;
}

// The line under the picture.
std::string Caption(const sim::MachineConfig& config) {
    return "OpenGL on Windows NT: the lit torus, wireframe cube and point cloud through the NT build of the server, "
           "in the window \"Lit torus\" on the desktop with the taskbar of a Windows NT machine of its own, whose "
           "display driver set " + std::to_string(config.board.width) + "\u00d7" +
           std::to_string(config.board.height) + " at 32 bits per pixel";
}

// One session on the window: pixel format, context, the scene's batch and the swap, the
// screen written while the window shows the frame, and everything given back.
bool DrawTorus(sim::NtDisplayDriver& driver, const sim::NtIcdExports& exports, HWND window,
               const demo::SceneWindow& p, const sim::MachineConfig& config, const fs::path& out) {
    std::cout << "== Lit torus on the NT build at 32 bits per pixel\n";
    std::cout << "  IcdCheckVersion -> " << exports.checkVersion(0, 0) << "\n";
    const int32_t format = ChooseFormat(driver);
    std::cout << "  IcdDescribePixelFormat -> " << driver.describePixelFormat(1, 0, nullptr) << " formats, format "
              << format << " chosen\n";
    std::cout << "  IcdSetPixelFormat -> " << driver.setPixelFormat(window, format) << "\n";
    sim::NtIcdClient client(driver);
    IcdContext* gc = client.createContext(window, format);
    std::cout << "  ICDCMD_CREATECONTEXT -> " << (gc ? 1 : 0) << "\n";
    if (!gc) return false;
    std::cout << "  ICDCMD_SETCONTEXT -> " << client.makeCurrent(gc, window) << "\n";
    sim::IcdBatch batch;
    const int triangles = demo::BuildScene(batch, p, gc->depthDescription[14], 0.6f);
    std::cout << "  ICDCMD_ATTENTION (" << triangles << " triangles) -> " << client.attention(gc, window, batch) << "\n";
    std::cout << "  IcdSwapBuffers -> " << driver.swapBuffers(window) << "\n";
    const bool written = tools::WriteScreenPng((out / "torus-nt.png").string());
    if (written) tools::ListPicture(out, out / "torus-nt.png", Caption(config));
    std::cout << "  ICDCMD_RELEASECONTEXT -> " << client.release(gc, window) << "\n";
    std::cout << "  ICDCMD_DELETECONTEXT -> " << client.deleteContext(gc, window) << "\n";
    return written;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path out = tools::OutputFolder(argc, argv);
    const std::string root = tools::MachineRootOption(argc, argv);
    sim::MachineConfig config;
    config.board.bytesPerPixel = 4;
    // On the main job's machine root the run draws to that machine's one screen.
    config.root = root;
    config.sharedScreen = !root.empty();
    config.windows.platformId = VER_PLATFORM_WIN32_NT;
    config.windows.build = 1381;
    sim::Machine machine(config);
    PlatNtReset();
    // The machine comes up as NT does: the display driver sets its mode, which clears what
    // earlier programs left in the screen's memory, and the window manager shows the desktop
    // with the shell's taskbar.
    if (!machine.display().SetMode(PlatDisplayMode{config.board.width, config.board.height, 32, 60, 0})) {
        std::cerr << "ntdemo: the display driver refused its own mode\n";
        return 1;
    }
    PlatUserSetScreenSize((int)config.board.width, (int)config.board.height);
    PlatShowTaskbar();

    const fs::path system = fs::path(machine.root()) / "c" / "WINDOWS" / "SYSTEM32";
    fs::create_directories(system);
    fs::copy_file(DistDir() / "WINDOWS" / "SYSTEM32" / "GLKERNEL.DLL", system / "GLKERNEL.DLL",
                  fs::copy_options::overwrite_existing);
    HMODULE module = LoadLibraryA("C:\\WINDOWS\\SYSTEM32\\GLKERNEL.DLL");
    sim::NtIcdExports exports{};
    if (!module || !BindAll(module, exports)) {
        std::cerr << "ntdemo: cannot load GLKERNEL.DLL (error " << GetLastError() << ")\n";
        return 1;
    }

    bool written = false;
    {
        sim::NtDisplayDriver driver(machine.board(), exports);
        const demo::SceneWindow p;
        const HWND window = demo::OpenSceneWindow("Lit torus", p);
        written = DrawTorus(driver, exports, window, p, config, out);
        // The window's end reaches the server through its window object, which goes with it.
        DestroyWindow(window);
        std::cout << "  afterwards: " << PlatNtWindowObjects() << " window objects, " << PlatNtPoolBlocks(0x4C474F53)
                  << " server pool blocks, " << PlatNtSecuredRanges() << " secured ranges, " << driver.liveBlocks()
                  << " off-screen blocks\n";
    }
    if (written) std::cout << "Screen written to torus-nt.png\n";
    return written ? 0 : 1;
}
