// An OpenGL driver file of the board as the status page sees it: a version (ICD_VERSION
// a,b,c,d) and one export.
#include "plat/module.h"
#include "win32/version.h"

// ICD_VERSION stands for four arguments once expanded.
#define MODULE_VERSION_OF(version) DECLARE_MODULE_VERSION(version)

namespace {
MODULE_VERSION_OF(ICD_VERSION);
} // namespace

WINEXPORT DWORD WINAPI IcdFileProbe(void) { return 1; }

DECLARE_MODULE(ICD_FILE, nullptr, MODULE_EXPORT_FN(1, IcdFileProbe))
