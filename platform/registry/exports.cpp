// ADVAPI32's export table.
#include "plat/module.h"
#include "win32/registry.h"

// Lists the functions the module named ADVAPI32.DLL exports: the token and privilege calls and the
// ANSI registry calls declared in win32/registry.h. Every entry has the same first argument, and
// the entries are in alphabetical order.
DECLARE_MODULE("ADVAPI32.DLL", nullptr,
               MODULE_EXPORT_FN(0, AdjustTokenPrivileges),
               MODULE_EXPORT_FN(0, LookupPrivilegeValueA),
               MODULE_EXPORT_FN(0, OpenProcessToken),
               MODULE_EXPORT_FN(0, RegCloseKey),
               MODULE_EXPORT_FN(0, RegCreateKeyA),
               MODULE_EXPORT_FN(0, RegCreateKeyExA),
               MODULE_EXPORT_FN(0, RegDeleteKeyA),
               MODULE_EXPORT_FN(0, RegDeleteValueA),
               MODULE_EXPORT_FN(0, RegEnumKeyA),
               MODULE_EXPORT_FN(0, RegEnumKeyExA),
               MODULE_EXPORT_FN(0, RegEnumValueA),
               MODULE_EXPORT_FN(0, RegFlushKey),
               MODULE_EXPORT_FN(0, RegOpenKeyA),
               MODULE_EXPORT_FN(0, RegOpenKeyExA),
               MODULE_EXPORT_FN(0, RegQueryInfoKeyA),
               MODULE_EXPORT_FN(0, RegQueryValueA),
               MODULE_EXPORT_FN(0, RegQueryValueExA),
               MODULE_EXPORT_FN(0, RegSetValueA),
               MODULE_EXPORT_FN(0, RegSetValueExA))
