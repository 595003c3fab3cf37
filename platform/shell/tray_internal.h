// SHELL32's notification area inside the library: the machine's icons, kept by shell_tray.cpp,
// and the taskbar that shows them, drawn by shell_taskbar.cpp.
#pragma once

#include <functional>
#include <vector>

#include "plat/tray.h"

namespace shell {

// Runs `change` on the live icons under the tray's lock and keeps what it leaves when it
// answers true.
bool WithTrayIcons(const std::function<bool(std::vector<PlatTrayIcon>&)>& change);

// An icon's picture as the notification area shows it, into `icon`'s image and mask; a handle
// that names no icon leaves nothing to show.
void TakeTrayPicture(HICON source, PlatTrayIcon* icon);

// The taskbar's rectangle on the screen now.
RECT TaskbarRect();

} // namespace shell
