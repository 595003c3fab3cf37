// The library's export table.

#include "plat/module.h"
#include "server.h"

// DllInitialize and ClientGLDrvEscape are exported with the Windows calling convention.
WINEXPORT BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason, LPVOID reserved);
WINEXPORT int32_t WINAPI ClientGLDrvEscape(HDC surface, int32_t escape, int32_t inputSize, const void* input,
                                           int32_t outputSize, void* output);

// The module table names GLSERVER.DLL and its initializer, and lists the two exports with the
// numbers 1 and 2.
DECLARE_MODULE("GLSERVER.DLL", DllInitialize, MODULE_EXPORT_FN(1, ClientGLDrvEscape), MODULE_EXPORT_FN(2, DllInitialize))
