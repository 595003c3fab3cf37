// The disk version: the first line of DISKLABEL.TXT in a folder.
#include <cstdio>
#include <cstring>

#include "boardinfont.h"
#include "win32/user.h"

BOOL WINAPI GetDiskVersion(LPCSTR folder, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    char path[MAX_PATH];
    size_t len = folder ? strlen(folder) : 0;
    snprintf(path, sizeof path, "%s%sDISKLABEL.TXT", folder ? folder : "", len && folder[len - 1] == '\\' ? "" : "\\");
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE) {
        lstrcpynA(buffer, " ", size);
        return 0;
    }
    DWORD got = 0;
    if (!ReadFile(file, buffer, (DWORD)size, &got, nullptr)) got = 0;
    CloseHandle(file);
    // The last two bytes read are the line end; a file shorter than that gives no text.
    buffer[got >= 2 ? got - 2 : 0] = 0;
    return got > 0 ? 1 : 0;
}
