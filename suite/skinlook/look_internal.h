// What the parts of skinlook share among themselves.
#pragma once

#include "plat/resources.h"
#include "skinlook.h"

namespace look {

extern const ModuleResources kResources;

// The library's own module, recorded by LibMain.
HINSTANCE Module();

// The border controls' classes (borders.cpp).
void RegisterBorderClasses(HINSTANCE module);
void UnregisterBorderClasses(HINSTANCE module);

} // namespace look
