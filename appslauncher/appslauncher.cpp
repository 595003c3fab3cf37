// appslauncher: starts the installation of the maker's application CD. It runs the CD's
// autoplay program from the root of the first CD-ROM drive, unless the display shows 7 or
// fewer bits per pixel or an earlier installation left its marker file.
#include <cstdio>
#include <cstring>

#include "plat/program.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/user.h"

namespace {

constexpr int kResult = 1;
constexpr const char* kAutoplay = "autoplay.exe";
constexpr const char* kMarker = "\\Program Files\\Corvane\\cdmarker.cfg";
constexpr const char* kInsertCd = "Please insert the Corvane CD \n to continue with Corvane \n Application Installation.";

bool DisplayTooPoor() {
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    int bits = GetDeviceCaps(dc, BITSPIXEL);
    DeleteDC(dc);
    return bits <= 7;
}

bool MarkerPresent() {
    char windows[MAX_PATH];
    if (GetWindowsDirectoryA(windows, sizeof windows) < 2) return false;
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%.2s%s", windows, kMarker);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(path, &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

// The first drive from C to Z that can be made current and is a CD-ROM drive; 0 for none.
char FindCdDrive() {
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        char drive[3] = {letter, ':', 0};
        if (!SetCurrentDirectoryA(drive)) continue;
        if (GetDriveTypeA(drive) == DRIVE_CDROM) return letter;
    }
    return 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (DisplayTooPoor() || MarkerPresent()) return kResult;
    char drive = FindCdDrive();
    UINT started = 0;
    if (drive) {
        // From the CD's root, whatever folder the drive had current before.
        char command[32];
        snprintf(command, sizeof command, "\"%c:\\%s\"", drive, kAutoplay);
        started = WinExec(command, SW_SHOWNORMAL);
    }
    if (!drive || started == ERROR_FILE_NOT_FOUND || started == ERROR_PATH_NOT_FOUND)
        MessageBoxA(0, kInsertCd, "Install", MB_OK);
    return kResult;
}
