// The machine the shell's tests look at: a 640 x 480 screen in board memory that USER's
// windows are drawn on.
#pragma once

#include <memory>
#include <string>

#include "machine/machine.h"
#include "plat/user.h"

// Made after PlatUserReset, which gives USER its default screen size back.
inline std::unique_ptr<sim::Machine> ScreenMachine(const std::string& root, uint32_t bytesPerPixel = 4) {
    sim::MachineConfig config;
    config.root = root;
    config.board.bytesPerPixel = bytesPerPixel;
    auto machine = std::make_unique<sim::Machine>(config);
    PlatUserSetScreenSize((int)config.board.width, (int)config.board.height);
    return machine;
}
