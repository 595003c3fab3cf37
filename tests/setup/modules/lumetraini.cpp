// lumetraini.dll: the setup disk's outside library that names the board when the
// configuration file does not. This one takes the name from the value "Derived Board" of the
// configuration file's [QX Feature Set], "Cascade" when it has none.
#include "plat/module.h"
#include "win32/kernel.h"

WINEXPORT void WINAPI DeriveBoardName(LPCSTR config, LPCSTR, LPSTR board, int size) {
    GetPrivateProfileStringA("QX Feature Set", "Derived Board", "Cascade", board, (DWORD)size, config);
}

DECLARE_MODULE("lumetraini.dll", nullptr, MODULE_EXPORT_FN(1, DeriveBoardName))
