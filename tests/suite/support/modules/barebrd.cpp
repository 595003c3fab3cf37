// A board-information library with nothing but the hardware check, which passes.
#include "plat/module.h"

namespace {
DWORD WINAPI CheckHardware() { return 1; }
} // namespace

DECLARE_MODULE("BAREBRD.DLL", nullptr, MODULE_EXPORT_ORD(8, CheckHardware))
