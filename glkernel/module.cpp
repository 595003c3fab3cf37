// The library's export table, in the order the display driver's binding expects.

#include "nt_exports.h"
#include "plat/module.h"

DECLARE_MODULE("GLKERNEL.DLL", nullptr, MODULE_EXPORT_FN(1, IcdCheckVersion),
               MODULE_EXPORT_FN(2, IcdDescribePixelFormat), MODULE_EXPORT_FN(3, IcdEscape),
               MODULE_EXPORT_FN(4, IcdFreeAllBuffers), MODULE_EXPORT_FN(5, IcdSetMode),
               MODULE_EXPORT_FN(6, IcdSetPixelFormat), MODULE_EXPORT_FN(7, IcdSwapBuffers))
