// A DirectDraw session on the simulated machine, as an application of the time would run it
// through the DirectDraw runtime: the driver is installed into the machine's system directory
// and loaded by the runtime model, a primary surface with two back buffers and an off-screen
// pattern are created, and each frame fills the back buffer, copies the pattern, stretches
// it and flips. The screen is written as a PNG after each flip, and the transcript reports
// the callbacks and what the board received. Then a Direct3D session (d3d_session.cpp).

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "session.h"

namespace {

constexpr int kFlipFrames = 4;

// The application writes its pattern through the address a lock gives it.
void PaintPattern(sim::DdRuntime& rt, sim::DdSurface* s, uint32_t bytesPerPixel, std::ostream& log) {
    void* bits = nullptr;
    const sim::DdCall lock = rt.Lock(s, nullptr, &bits);
    log << "  Lock pattern -> " << Answer(lock) << "\n";
    if (!lock.Ok()) return;
    for (uint32_t y = 0; y < s->Height(); ++y)
        for (uint32_t x = 0; x < s->Width(); ++x) {
            const bool check = ((x / 16) + (y / 16)) % 2 != 0;
            const uint32_t v = check ? Colour(bytesPerPixel, 255, 200, 40) : Colour(bytesPerPixel, (uint8_t)(x * 2), 40, (uint8_t)(y * 2));
            uint8_t* p = static_cast<uint8_t*>(bits) + y * s->Pitch() + x * bytesPerPixel;
            std::memcpy(p, &v, bytesPerPixel);
        }
    log << "  Unlock pattern -> " << Answer(rt.Unlock(s)) << "\n";
}

void ReportBoard(sim::Board& board, std::ostream& log) {
    size_t packets = board.Packets().size(), direct = 0;
    for (const sim::RegisterWrite& w : board.Writes()) direct += w.source == sim::WriteSource::Direct;
    log << "What the board received: " << packets << " display-list packets, " << direct
        << " direct register writes, " << board.DrawEvents().size()
        << " textured draws (drawn by the board model and kept as events)\n";
    int n = 0;
    for (const sim::DrawEvent& e : board.DrawEvents()) {
        log << "  draw " << ++n << ": texture at " << Hex(e.texLevel0) << " pitch " << e.texPitch << ", corners";
        for (int k = 0; k < 3; ++k)
            log << " (" << e.VertexFloat(k, 0) << ", " << e.VertexFloat(k, 1) << " | " << e.VertexFloat(k, 6) << ", "
                << e.VertexFloat(k, 7) << ")";
        log << "\n";
    }
    if (!board.Faults().empty()) log << "  board faults: " << board.Faults().size() << "\n";
}

bool Session(uint32_t bytesPerPixel, const std::string& root, const fs::path& out, std::ostream& log) {
    sim::Machine machine(MachineFor(bytesPerPixel, root));
    InstallDriver(machine);
    log << "== DirectDraw session at " << bytesPerPixel * 8 << " bits per pixel\n";

    sim::DdRuntime rt(machine);
    if (!rt.Loaded()) {
        std::cerr << "dddemo: the runtime could not load DDHAL.DLL\n";
        return false;
    }
    const DDHALINFO& info = rt.Data()->halInfo;
    log << "DriverInit: caps " << Hex(info.ddCaps.dwCaps) << ", surface caps " << Hex(info.ddCaps.ddsCaps.dwCaps)
        << ", driver callbacks " << Hex(rt.Data()->ddCallbacks.dwFlags) << ", surface callbacks "
        << Hex(rt.Data()->surfaceCallbacks.dwFlags) << "\n";

    std::vector<sim::DdSurface*> chain, pattern;
    log << "  CreateSurface primary with 2 back buffers -> " << Answer(rt.CreateSurfaces(PrimaryDesc(2), &chain))
        << "\n";
    const DDSURFACEDESC plain = SurfaceDesc(128, 96, DDSCAPS_OFFSCREENPLAIN);
    log << "  CreateSurface pattern 128x96 -> " << Answer(rt.CreateSurfaces(plain, &pattern)) << "\n";
    if (chain.size() != 3 || pattern.size() != 1) return false;
    PaintPattern(rt, pattern[0], bytesPerPixel, log);
    machine.board().ClearLogs();

    const RECT whole{0, 0, 128, 96};
    for (int frame = 0; frame < kFlipFrames; ++frame) {
        sim::DdSurface* back = chain[1];
        DDBLTFX fx{};
        fx.dwFillColor = Colour(bytesPerPixel, 20, (uint8_t)(60 + 40 * frame), 120);
        log << "Frame " << frame + 1 << "\n  Blt colour fill -> "
            << Answer(rt.Blt(back, RECT{0, 0, 640, 480}, nullptr, nullptr, DDBLT_COLORFILL, fx)) << "\n";
        fx.dwROP = BLACKNESS;
        log << "  Blt BLACKNESS bar -> "
            << Answer(rt.Blt(back, RECT{0, 400, 640, 420}, nullptr, nullptr, DDBLT_ROP, fx)) << "\n";
        fx.dwROP = SRCCOPY;
        const LONG x = 40 + 120 * frame;
        log << "  Blt SRCCOPY pattern to " << x << ", 60 -> "
            << Answer(rt.Blt(back, RECT{x, 60, x + 128, 156}, pattern[0], &whole, DDBLT_ROP, fx)) << "\n";
        log << "  Blt stretch pattern to 256x192 -> "
            << Answer(rt.Blt(back, RECT{320, 190, 576, 382}, pattern[0], &whole, DDBLT_ROP, fx)) << "\n";
        log << "  Flip -> " << Answer(rt.Flip(chain)) << "\n";
        log << "  WaitForVerticalBlank -> " << Answer(rt.WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr))
            << "; showing board offset " << Hex(machine.board().Display().shownOffset) << "\n";
        const std::string bits = std::to_string(bytesPerPixel * 8), n = std::to_string(frame + 1);
        ShowFrame(machine, out, "dd-" + bits + "bpp-frame" + n,
                  "DirectDraw at " + bits + " bits per pixel, frame " + n +
                      ": colour fill, BLACKNESS bar, pattern copy and the pattern stretched by the chip, flipped",
                  log);
    }
    ReportBoard(machine.board(), log);
    log << "  DestroySurface chain -> " << Answer(rt.DestroySurfaces(chain)) << "\n";
    log << "  DestroySurface pattern -> " << Answer(rt.DestroySurfaces(pattern)) << "\n\n";
    return true;
}

} // namespace

// dddemo --out <folder> [--root <machine root>] [--only dd|d3d]: the DirectDraw sessions,
// the Direct3D ones or both; with --only the transcript is added to.
int main(int argc, char** argv) {
    const fs::path out = tools::OutputFolder(argc, argv);
    const std::string root = tools::MachineRootOption(argc, argv), only = tools::OnlyOption(argc, argv);
    std::ostringstream log;
    for (uint32_t bpp : {2u, 4u})
        if (tools::Chosen(only, "dd") && !Session(bpp, root, out, log)) return 1;
    for (uint32_t bpp : {2u, 4u})
        if (tools::Chosen(only, "d3d") && !Direct3DSession(bpp, root, out, log)) return 1;
    std::cout << tools::OutRelative(log.str(), out);
    tools::WriteTranscript(out, "dd-transcript.txt", log.str(), !only.empty());
    return 0;
}
