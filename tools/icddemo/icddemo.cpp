// The main job on the simulated machine: an ICD client session against glserver, as the
// platform's OpenGL runtime would run it. The server is installed into the machine's
// system directory and loaded by the platform's loader; a window of USER gets a pixel
// format, a context is created and made current, a batch renders a lit torus with a
// wireframe cube and a point cloud beside it, the swap presents it, and everything is torn
// down again. Prints the transcript of the escapes the client sent and those the server
// sent to the display driver, and writes the screen as a PNG under the output folder.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "icdclient.h"
#include "machine/machine.h"
#include "output.h"
#include "png.h"
#include "plat/tray.h"
#include "plat/user.h"
#include "hwscene.h"
#include "scene.h"
#include "texscene.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/user.h"

namespace fs = std::filesystem;

namespace {

const char* EscapeName(int code) {
    switch (code) {
    case ESC_ICD_ALLOC_OFFSCREEN: return "ESC_ICD_ALLOC_OFFSCREEN";
    case ESC_ICD_FREE_OFFSCREEN: return "ESC_ICD_FREE_OFFSCREEN";
    case ESC_ICD_GET_BOARD_INFO: return "ESC_ICD_GET_BOARD_INFO";
    case ESC_ICD_GET_DLP_CONTROL: return "ESC_ICD_GET_DLP_CONTROL";
    case ESC_ICD_ATTACH: return "ESC_ICD_ATTACH";
    case ESC_ICD_DETACH: return "ESC_ICD_DETACH";
    case QUERYESCSUPPORT: return "QUERYESCSUPPORT";
    default: return "escape";
    }
}

// The install image next to the build's binaries: <build>/dist.
fs::path DistDir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "dist";
}

// The scenes: the lit torus, the textured, fogged floor and torus, and the lit torus in
// colour indexes with a palette (on an 8-bit screen).
enum class Scene { kTorus, kTextured, kIndexTorus };

const char* SceneTitle(Scene scene) {
    switch (scene) {
    case Scene::kTorus: return "Lit torus";
    case Scene::kTextured: return "Textured, fogged floor and torus";
    default: return "Lit torus in colour indexes";
    }
}

// The first double-buffered format with a depth buffer of the pixel type.
int32_t ChooseFormat(sim::IcdClient& client, BYTE pixelType, int32_t* count) {
    PIXELFORMATDESCRIPTOR pfd{};
    *count = client.describePixelFormat(1, sizeof pfd, &pfd);
    for (int32_t i = 1; i <= *count; ++i) {
        client.describePixelFormat(i, sizeof pfd, &pfd);
        if ((pfd.dwFlags & PFD_DOUBLEBUFFER) && pfd.iPixelType == pixelType && pfd.cDepthBits) return i;
    }
    return 0;
}

// The line under a session's picture: what it draws, in which window, and the screen's size
// and depth, which each session sets up anew.
std::string Caption(Scene scene, const sim::MachineConfig& config, bool hardware) {
    const char* what = scene == Scene::kTextured ? "textured floor fading into fog under a textured, lit torus"
                       : scene == Scene::kTorus  ? "lit torus, wireframe cube (lines) and a point cloud"
                                                 : "lit torus in colour indexes through a realised palette";
    const std::string bits = std::to_string(config.board.bytesPerPixel * 8);
    return std::string("OpenGL ") + (hardware ? "with the hardware" : "in software") + " at " + bits +
           " bits per pixel: " + what + ", in the window \"" + SceneTitle(scene) +
           "\" on the desktop with the taskbar; the session set the screen up anew at " +
           std::to_string(config.board.width) + "\u00d7" + std::to_string(config.board.height) + " and " + bits +
           " bits per pixel, the depth the scene draws in";
}

std::string Tag(Scene scene, uint32_t bytesPerPixel, bool hardware) {
    return std::string(scene == Scene::kTextured ? "textured-" : "scene-") + std::to_string(bytesPerPixel * 8) + "bpp" +
           (hardware ? "-hw" : "");
}

// One session on a machine of the given colour depth (on `root` when one is given, drawing
// to its one screen). Gives false when the server could not be loaded.
bool Session(Scene scene, uint32_t bytesPerPixel, bool hardware, const std::string& root, const fs::path& out,
             std::ostream& log) {
    sim::MachineConfig config;
    config.board.width = 640;
    config.board.height = 480;
    config.board.bytesPerPixel = bytesPerPixel;
    config.root = root;
    config.sharedScreen = !root.empty();
    sim::Machine machine(config);
    const std::string tag = Tag(scene, bytesPerPixel, hardware);
    log << "== " << SceneTitle(scene) << " at " << bytesPerPixel * 8 << " bits per pixel, hardware "
        << (hardware ? "on" : "off") << "\n";

    fs::path system = fs::path(machine.root()) / "c" / "WINDOWS" / "SYSTEM";
    fs::copy_file(DistDir() / "WINDOWS" / "SYSTEM" / "GLSERVER.DLL", system / "GLSERVER.DLL",
                  fs::copy_options::overwrite_existing);
    sim::SetServerOption("HWAccel", hardware ? 1 : 0);

    PlatUserReset();
    PlatUserSetScreenSize((int)config.board.width, (int)config.board.height);
    PlatShowTaskbar(); // the machine's shell is running
    demo::SceneWindow place;
    HWND hwnd = demo::OpenSceneWindow(SceneTitle(scene), place);

    int triangles = 0;
    const fs::path png = out / (tag + ".png");
    bool dumped = false;
    {
        sim::IcdClient client("GLSERVER.DLL");
        if (!client.loaded()) {
            std::cerr << "icddemo: cannot load GLSERVER.DLL (error " << GetLastError() << ")\n";
            return false;
        }
        client.queryEscSupport(OPENGL_CMD);
        client.queryEscSupport(OPENGL_GETINFO);
        IcdGetInfoReply info{};
        client.getInfo(0, &info);

        const bool index = scene == Scene::kIndexTorus;
        int32_t count = 0;
        const int32_t chosen = ChooseFormat(client, index ? PFD_TYPE_COLORINDEX : PFD_TYPE_RGBA, &count);
        DCISURFACEINFO surface = machine.display().PrimarySurface();
        client.setPixelFormat(hwnd, chosen, &surface);
        IcdContext* gc = client.createContext(chosen);
        HDC dc = GetDC(hwnd);
        HPALETTE palette = index ? demo::RealizeScenePalette(dc) : 0;
        client.makeCurrent(dc, gc, hwnd);

        sim::IcdBatch batch;
        client.sendWhenFull(hwnd, batch);
        const uint32_t depthMax = gc ? gc->depthDescription[14] : 0xFFFF;
        // The textures stay in the client's memory while the server reads them.
        std::vector<std::unique_ptr<demo::SceneTexture>> textures;
        switch (scene) {
        case Scene::kTorus: triangles = demo::BuildScene(batch, place, depthMax, 0.6f); break;
        case Scene::kTextured: triangles = demo::BuildTexturedScene(batch, place, depthMax, textures); break;
        case Scene::kIndexTorus: triangles = demo::BuildIndexScene(batch, place, depthMax, 0.6f); break;
        }
        client.attention(hwnd, batch);
        const uint32_t error = batch.header()->result;
        client.swapBuffers(hwnd);
        // The screen while the window shows the frame (the desktop takes its place once it goes).
        dumped = tools::WriteScreenPng(png.string());
        client.releaseContext(gc);
        client.deleteContext(gc);
        if (palette) demo::ReleaseScenePalette(dc, palette);
        ReleaseDC(hwnd, dc);
        DestroyWindow(hwnd);
        client.unload();

        log << "ICD client transcript (escape sent -> result)\n";
        for (const auto& line : client.transcript()) log << "  " << line.text << " -> " << line.result << "\n";
        log << "  driver name \"" << info.driverName << "\", versions " << info.version << "." << info.driverVersion
            << "; " << count << " pixel formats, format " << chosen << " chosen; " << triangles
            << " triangles drawn, GetError " << error << "\n";
    }
    log << "Display driver escapes received\n";
    for (const sim::EscapeRecord& e : machine.display().EscapeLog())
        log << "  " << EscapeName(e.code) << " (0x" << std::hex << e.code << std::dec << ", " << e.input.size()
            << " bytes in) -> " << e.answer << "\n";
    if (hardware) {
        log << "What the board received (the board model draws each 3D draw and 2D line, and keeps the draws as "
               "events)\n";
        demo::ReportBoard(machine.board(), log);
    }
    if (dumped) {
        log << "Screen written to " << png.string() << "\n";
        tools::ListPicture(out, png, Caption(scene, config, hardware));
    }
    log << "\n";
    return true;
}

} // namespace

// icddemo --out <folder> [--root <machine root>] [--only <tag>,<tag>...]: the sessions whose
// pictures' names (scene-32bpp, textured-16bpp-hw ...) are listed, else all; with --only the
// transcript is added to.
int main(int argc, char** argv) {
    const fs::path out = tools::OutputFolder(argc, argv);
    const std::string root = tools::MachineRootOption(argc, argv), only = tools::OnlyOption(argc, argv);
    struct Run {
        Scene scene;
        uint32_t bytesPerPixel;
        bool hardware;
    };
    std::vector<Run> runs;
    for (Scene scene : {Scene::kTorus, Scene::kTextured})
        for (bool hardware : {false, true})
            for (uint32_t bpp : {4u, 2u}) runs.push_back({scene, bpp, hardware});
    // An 8-bit screen is never drawn by the engine: the colour-index session runs in software.
    runs.push_back({Scene::kIndexTorus, 1, false});

    std::ostringstream log;
    for (const Run& r : runs)
        if (tools::Chosen(only, Tag(r.scene, r.bytesPerPixel, r.hardware)) &&
            !Session(r.scene, r.bytesPerPixel, r.hardware, root, out, log))
            return 1;
    std::cout << tools::OutRelative(log.str(), out);
    tools::WriteTranscript(out, "transcript.txt", log.str(), !only.empty());
    return 0;
}
