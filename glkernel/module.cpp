// The library's export table, in the order the display driver's binding expects.

#include "nt_kernel.h"
#include "plat/module.h"

WINEXPORT BOOL WINAPI IcdCheckVersion(uint32_t, uint32_t);
WINEXPORT uint32_t WINAPI IcdEscape(SURFOBJ* surface, uint32_t escape, uint32_t inSize, const void* in,
                                    uint32_t outSize, void* out);
WINEXPORT uint32_t WINAPI IcdFreeAllBuffers(NtDeviceRecord* device);
WINEXPORT void WINAPI IcdSetMode(const NtModeRecord* record);
WINEXPORT BOOL WINAPI IcdSetPixelFormat(SURFOBJ* surface, int32_t index, HWND window);
WINEXPORT BOOL WINAPI IcdSwapBuffers(SURFOBJ* surface, WNDOBJ* wo);

DECLARE_MODULE("GLKERNEL.DLL", nullptr, MODULE_EXPORT_FN(1, IcdCheckVersion),
               MODULE_EXPORT_FN(2, IcdDescribePixelFormat), MODULE_EXPORT_FN(3, IcdEscape),
               MODULE_EXPORT_FN(4, IcdFreeAllBuffers), MODULE_EXPORT_FN(5, IcdSetMode),
               MODULE_EXPORT_FN(6, IcdSetPixelFormat), MODULE_EXPORT_FN(7, IcdSwapBuffers))
