// What the DirectDraw and Direct3D sessions of the demo share: the machine, the driver
// installed where the runtime finds it, the transcript's words and the shown screen.
#pragma once

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "ddruntime.h"
#include "output.h"
#include "png.h"

namespace fs = std::filesystem;

inline fs::path DistDir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "dist";
}

// A 640 × 480 board whose screen starts at board offset 0, as the DirectDraw driver needs
// (on `root` when one is given, drawing to its one screen).
inline sim::MachineConfig MachineFor(uint32_t bytesPerPixel, const std::string& root) {
    sim::MachineConfig config;
    config.root = root;
    config.sharedScreen = !root.empty();
    config.board.width = 640;
    config.board.height = 480;
    config.board.bytesPerPixel = bytesPerPixel;
    config.board.memorySize = bytesPerPixel == 4 ? 16u << 20 : 8u << 20;
    config.board.screenOffset = 0;
    return config;
}

// The built driver in the machine's system directory.
inline void InstallDriver(sim::Machine& machine) {
    const fs::path system = fs::path(machine.root()) / "c" / "WINDOWS" / "SYSTEM";
    fs::copy_file(DistDir() / "WINDOWS" / "SYSTEM" / "DDHAL.DLL", system / "DDHAL.DLL",
                  fs::copy_options::overwrite_existing);
}

// A surface of the given size and capabilities (0 × 0: none given).
inline DDSURFACEDESC SurfaceDesc(DWORD width, DWORD height, DWORD caps) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | (width ? DDSD_WIDTH | DDSD_HEIGHT : 0);
    d.dwWidth = width;
    d.dwHeight = height;
    d.ddsCaps.dwCaps = caps;
    return d;
}

// A primary surface with its back buffers.
inline DDSURFACEDESC PrimaryDesc(DWORD backBuffers) {
    DDSURFACEDESC d = SurfaceDesc(0, 0, DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE);
    d.dwFlags |= DDSD_BACKBUFFERCOUNT;
    d.dwBackBufferCount = backBuffers;
    return d;
}

inline std::string Hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llX", (unsigned long long)v);
    return buf;
}

inline std::string Answer(const sim::DdCall& c) {
    return std::string(c.handled == DDHAL_DRIVER_HANDLED ? "handled" : "not handled") + ", " + Hex((uint32_t)c.result);
}

inline uint32_t Colour(uint32_t bytesPerPixel, uint8_t r, uint8_t g, uint8_t b) {
    if (bytesPerPixel == 2) return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

inline bool DumpDisplayed(sim::Machine& machine, const fs::path& png) {
    sim::Board& b = machine.board();
    const std::vector<uint32_t> pixels = b.ReadRect(b.Display().shownOffset, b.ScreenPitch(), 0, 0, b.Width(), b.Height());
    return tools::WritePng(png.string(), b.Width(), b.Height(), tools::PixelsToRgb(pixels, b.BytesPerPixel()));
}

// The shown screen after a flip as a PNG, listed with its line.
inline bool ShowFrame(sim::Machine& machine, const fs::path& out, const std::string& name, const std::string& caption,
                      std::ostream& log) {
    const fs::path png = out / (name + ".png");
    if (!DumpDisplayed(machine, png)) return false;
    log << "  Screen written to " << png.string() << "\n";
    tools::ListPicture(out, png, caption);
    return true;
}

// A textured, fogged, depth-tested scene through execute buffers and DrawPrimitive.
bool Direct3DSession(uint32_t bytesPerPixel, const std::string& root, const fs::path& out, std::ostream& log);
