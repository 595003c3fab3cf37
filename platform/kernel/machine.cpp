// The machine's settings: Windows version, locale, drives, computer name, and the files it
// marks as in use; and the calls that report them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel_internal.h"
#include "plat/lock_order.h"
#include "plat/locked_file.h"
#include "plat/guarded.h"

namespace {

struct DriveSettings {
    UINT type = DRIVE_UNKNOWN; // DRIVE_UNKNOWN: decided by the folder
    std::string label;
    bool spaceSet = false;
    ULONGLONG freeBytes = 0;
    ULONGLONG totalBytes = 0;
};

struct Settings {
    DWORD platformId = VER_PLATFORM_WIN32_WINDOWS;
    DWORD major = 4;
    DWORD minor = 0;
    DWORD build = 950;
    std::string servicePack;
    LCID locale = 0x0409;
    std::string computerName = "CASCADE";
    std::map<char, DriveSettings> drives; // by upper-case letter
};

PlatLockClass g_settingsClass{kLockRankTable, "the machine's settings", 0};
plat::CheckedMutex g_settingsMutex{g_settingsClass};

Settings& CurrentSettings() {
    static auto* s = new Settings;
    return *s;
}

char Upper(char c) { return (char)toupper((unsigned char)c); }

bool DriveFolderExists(char letter) {
    const char* root = PlatGetMachineRoot();
    if (!root || !*root) return false;
    std::string dir = std::string(root) + "/" + (char)tolower((unsigned char)letter);
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The drive letter of a root path ("D:\\", "d:", nullptr for the current drive); 0 when
// the text names no drive.
char DriveOfRoot(LPCSTR root) {
    std::string full;
    if (!root) {
        if (!kern::FullPath(".", full)) return 0;
        return kern::DriveOf(full);
    }
    if (isalpha((unsigned char)root[0]) && root[1] == ':') return Upper(root[0]);
    if (!kern::FullPath(root, full)) return 0;
    return kern::DriveOf(full);
}

// ---- locales ---------------------------------------------------------------------------------------

struct LocaleInfo {
    LCID lcid;
    const char* abbreviation; // LOCALE_SABBREVLANGNAME
    const char* language;     // LOCALE_SLANGUAGE, as an English system names it
    const char* english;      // LOCALE_SENGLANGUAGE
    const char* thousand;
    const char* decimal;
};

const LocaleInfo kLocales[] = {
    {0x0409, "ENU", "English (United States)", "English", ",", "."},
    {0x0809, "ENG", "English (United Kingdom)", "English", ",", "."},
    {0x0407, "DEU", "German (Standard)", "German", ".", ","},
    {0x0807, "DES", "German (Swiss)", "German", "'", "."},
    {0x0C07, "DEA", "German (Austrian)", "German", ".", ","},
    {0x040C, "FRA", "French (Standard)", "French", " ", ","},
    {0x080C, "FRB", "French (Belgian)", "French", ".", ","},
    {0x0C0C, "FRC", "French (Canadian)", "French", " ", ","},
    {0x100C, "FRS", "French (Swiss)", "French", "'", "."},
    {0x0410, "ITA", "Italian (Standard)", "Italian", ".", ","},
    {0x0810, "ITS", "Italian (Swiss)", "Italian", "'", "."},
    {0x040A, "ESP", "Spanish (Traditional Sort)", "Spanish", ".", ","},
    {0x080A, "ESM", "Spanish (Mexican)", "Spanish", ",", "."},
    {0x0C0A, "ESN", "Spanish (Modern Sort)", "Spanish", ".", ","},
    {0x0411, "JPN", "Japanese", "Japanese", ",", "."},
    {0x0412, "KOR", "Korean", "Korean", ",", "."},
    {0x0404, "CHT", "Chinese (Taiwan)", "Chinese", ",", "."},
    {0x0804, "CHS", "Chinese (PRC)", "Chinese", ",", "."},
    {0x041D, "SVE", "Swedish", "Swedish", " ", ","},
    {0x0406, "DAN", "Danish", "Danish", ".", ","},
    {0x0414, "NOR", "Norwegian (Bokmal)", "Norwegian", " ", ","},
    {0x040B, "FIN", "Finnish", "Finnish", " ", ","},
    {0x041E, "THA", "Thai", "Thai", ",", "."},
    {0x0413, "NLD", "Dutch (Standard)", "Dutch", ".", ","},
    {0x0416, "PTB", "Portuguese (Brazilian)", "Portuguese", ".", ","},
    {0x0816, "PTG", "Portuguese (Standard)", "Portuguese", ".", ","},
};

LCID MachineLocale() {
    std::lock_guard g(g_settingsMutex);
    return CurrentSettings().locale;
}

// ---- files in use -------------------------------------------------------------------------------

std::string InUseFile() {
    std::string dir = kern::KernelDir();
    return dir.empty() ? dir : dir + "/inuse";
}

} // namespace

namespace kern {

void ResetMachineSettings() {
    std::lock_guard g(g_settingsMutex);
    CurrentSettings() = Settings();
}

void ResetMachine() {
    ResetMachineSettings();
    ResetCurrentDirectories();
    ResetProgramHandlers();
}

bool IsWindowsNT() {
    std::lock_guard g(g_settingsMutex);
    return CurrentSettings().platformId == VER_PLATFORM_WIN32_NT;
}

UINT DriveType(char letter) {
    letter = Upper(letter);
    if (letter < 'A' || letter > 'Z') return DRIVE_NO_ROOT_DIR;
    {
        std::lock_guard g(g_settingsMutex);
        auto it = CurrentSettings().drives.find(letter);
        if (it != CurrentSettings().drives.end() && it->second.type != DRIVE_UNKNOWN) return it->second.type;
    }
    return letter == 'C' || DriveFolderExists(letter) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

bool FileInUse(const std::string& linuxPath) {
    std::string file = InUseFile();
    if (file.empty()) return false;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line == linuxPath) return true;
    return false;
}

} // namespace kern

// ---- settings ---------------------------------------------------------------------------------------

PLATAPI void PlatSetWindowsVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build,
                                   const char* servicePack) try {
    std::lock_guard g(g_settingsMutex);
    Settings& s = CurrentSettings();
    s.platformId = platformId;
    s.major = major;
    s.minor = minor;
    s.build = build;
    s.servicePack = servicePack ? servicePack : "";
} catch (...) {
    plat::CallFailed();
}

PLATAPI BOOL PlatIsWindowsNT(void) { return kern::IsWindowsNT(); }

PLATAPI void PlatSetLocale(DWORD lcid) {
    std::lock_guard g(g_settingsMutex);
    CurrentSettings().locale = lcid;
}

PLATAPI void PlatSetDriveType(char letter, UINT type) try {
    std::lock_guard g(g_settingsMutex);
    CurrentSettings().drives[Upper(letter)].type = type;
} catch (...) {
    plat::CallFailed();
}

PLATAPI void PlatSetVolumeLabel(char letter, const char* label) try {
    std::lock_guard g(g_settingsMutex);
    CurrentSettings().drives[Upper(letter)].label = label ? label : "";
} catch (...) {
    plat::CallFailed();
}

PLATAPI void PlatSetDiskSpace(char letter, ULONGLONG freeBytes, ULONGLONG totalBytes) try {
    std::lock_guard g(g_settingsMutex);
    DriveSettings& d = CurrentSettings().drives[Upper(letter)];
    d.spaceSet = true;
    d.freeBytes = freeBytes;
    d.totalBytes = totalBytes;
} catch (...) {
    plat::CallFailed();
}

PLATAPI void PlatSetComputerName(const char* name) try {
    std::lock_guard g(g_settingsMutex);
    CurrentSettings().computerName = name ? name : "";
} catch (...) {
    plat::CallFailed();
}

PLATAPI BOOL PlatSetFileInUse(const char* winPath, BOOL inUse) try {
    std::string linuxPath;
    DWORD error;
    std::string file = InUseFile();
    if (!winPath || file.empty() || !kern::MapPath(winPath, linuxPath, error)) return FALSE;
    plat::LockedFile locked(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644), LOCK_EX);
    int fd = locked.fd();
    if (fd < 0) return FALSE;
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, (size_t)n);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line != linuxPath) lines.push_back(line);
    if (inUse) lines.push_back(linuxPath);
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return ftruncate(fd, 0) == 0 && pwrite(fd, out.data(), out.size(), 0) == (ssize_t)out.size();
} catch (...) {
    return plat::CallFailed(FALSE);
}

// ---- version -------------------------------------------------------------------------------------------

WINBASEAPI DWORD WINAPI GetVersion(void) {
    std::lock_guard g(g_settingsMutex);
    const Settings& s = CurrentSettings();
    DWORD low = (s.major & 0xFF) | (s.minor & 0xFF) << 8;
    // Windows 95 keeps nothing but the two top bits in the high word.
    if (s.platformId != VER_PLATFORM_WIN32_NT) return low | 0xC0000000u;
    return low | (s.build & 0x7FFF) << 16;
}

WINBASEAPI BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::lock_guard g(g_settingsMutex);
    const Settings& s = CurrentSettings();
    info->dwMajorVersion = s.major;
    info->dwMinorVersion = s.minor;
    info->dwPlatformId = s.platformId;
    info->dwBuildNumber = s.platformId == VER_PLATFORM_WIN32_NT
                              ? s.build
                              : ((s.major & 0xFF) << 24 | (s.minor & 0xFF) << 16 | (s.build & 0xFFFF));
    memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    strncpy(info->szCSDVersion, s.servicePack.c_str(), sizeof(info->szCSDVersion) - 1);
    return TRUE;
}

// ---- locale ------------------------------------------------------------------------------------------

WINBASEAPI LCID WINAPI GetSystemDefaultLCID(void) { return MachineLocale(); }
WINBASEAPI LCID WINAPI GetUserDefaultLCID(void) { return MachineLocale(); }
WINBASEAPI LCID WINAPI GetThreadLocale(void) { return MachineLocale(); }
WINBASEAPI LANGID WINAPI GetSystemDefaultLangID(void) { return LANGIDFROMLCID(MachineLocale()); }
WINBASEAPI LANGID WINAPI GetUserDefaultLangID(void) { return LANGIDFROMLCID(MachineLocale()); }

WINBASEAPI INT WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buffer, INT size) try {
    LANGID lang = LANGIDFROMLCID(locale);
    if (lang == LOCALE_SYSTEM_DEFAULT || lang == LOCALE_USER_DEFAULT || lang == LOCALE_NEUTRAL)
        lang = LANGIDFROMLCID(MachineLocale());
    const LocaleInfo* info = nullptr;
    for (const LocaleInfo& l : kLocales)
        if (l.lcid == lang) info = &l;
    if (!info || size < 0 || (size > 0 && !buffer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char number[8];
    const char* text = nullptr;
    switch (type & ~LOCALE_NOUSEROVERRIDE) {
    case LOCALE_ILANGUAGE:
        snprintf(number, sizeof number, "%04x", (unsigned)lang);
        text = number;
        break;
    case LOCALE_SLANGUAGE: text = info->language; break;
    case LOCALE_SABBREVLANGNAME: text = info->abbreviation; break;
    case LOCALE_SENGLANGUAGE: text = info->english; break;
    case LOCALE_STHOUSAND: text = info->thousand; break;
    case LOCALE_SDECIMAL: text = info->decimal; break;
    default:
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    INT needed = (INT)strlen(text) + 1;
    if (size == 0) return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(buffer, text, (size_t)needed);
    return needed;
} catch (...) {
    return plat::CallFailed(0);
}

// ---- the computer ------------------------------------------------------------------------------------

WINBASEAPI BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD size) try {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name;
    {
        std::lock_guard g(g_settingsMutex);
        name = CurrentSettings().computerName;
    }
    if (!buffer || *size <= name.size()) {
        *size = (DWORD)name.size() + 1;
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    memcpy(buffer, name.c_str(), name.size() + 1);
    *size = (DWORD)name.size();
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

// ---- drives ------------------------------------------------------------------------------------------

WINBASEAPI UINT WINAPI GetDriveTypeA(LPCSTR root) try {
    char letter = DriveOfRoot(root);
    return letter ? kern::DriveType(letter) : DRIVE_NO_ROOT_DIR;
} catch (...) {
    return plat::CallFailed(DRIVE_UNKNOWN);
}

namespace {

// The drive of a root path that has a medium; false with the error set otherwise.
bool UsableDrive(LPCSTR root, char& letter) {
    letter = DriveOfRoot(root);
    if (!letter || kern::DriveType(letter) == DRIVE_NO_ROOT_DIR) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (!DriveFolderExists(letter)) {
        SetLastError(ERROR_NOT_READY);
        return false;
    }
    return true;
}

} // namespace

WINBASEAPI BOOL WINAPI GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                                         LPDWORD freeClusters, LPDWORD totalClusters) try {
    char letter;
    if (!UsableDrive(root, letter)) return FALSE;
    bool cd = kern::DriveType(letter) == DRIVE_CDROM;
    ULONGLONG freeBytes = cd ? 0 : 200ull << 20, totalBytes = cd ? 650ull << 20 : 1ull << 30;
    bool nt;
    {
        std::lock_guard g(g_settingsMutex);
        auto it = CurrentSettings().drives.find(letter);
        if (it != CurrentSettings().drives.end() && it->second.spaceSet) {
            freeBytes = it->second.freeBytes;
            totalBytes = it->second.totalBytes;
        }
        nt = CurrentSettings().platformId == VER_PLATFORM_WIN32_NT;
    }
    const ULONGLONG kSector = 512;
    // Windows 95 reports no more than 2 GB; the cluster counts are 32-bit anyway.
    ULONGLONG limit = nt ? 0xFFFFFFFFull * kSector : 0x7FFFFFFFull / kSector * kSector;
    freeBytes = std::min(freeBytes, limit);
    totalBytes = std::min(totalBytes, limit);
    if (sectorsPerCluster) *sectorsPerCluster = 1;
    if (bytesPerSector) *bytesPerSector = (DWORD)kSector;
    if (freeClusters) *freeClusters = (DWORD)(freeBytes / kSector);
    if (totalClusters) *totalClusters = (DWORD)(totalBytes / kSector);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize,
                                             LPDWORD serialNumber, LPDWORD maxComponentLength,
                                             LPDWORD fileSystemFlags, LPSTR fileSystemName,
                                             DWORD fileSystemNameSize) try {
    char letter;
    if (!UsableDrive(root, letter)) return FALSE;
    std::string label;
    bool nt;
    {
        std::lock_guard g(g_settingsMutex);
        auto it = CurrentSettings().drives.find(letter);
        if (it != CurrentSettings().drives.end()) label = it->second.label;
        nt = CurrentSettings().platformId == VER_PLATFORM_WIN32_NT;
    }
    bool cd = kern::DriveType(letter) == DRIVE_CDROM;
    const char* fs = cd ? "CDFS" : nt ? "NTFS" : "FAT";
    if ((volumeName && volumeNameSize <= label.size()) || (fileSystemName && fileSystemNameSize <= strlen(fs))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (volumeName) memcpy(volumeName, label.c_str(), label.size() + 1);
    if (fileSystemName) memcpy(fileSystemName, fs, strlen(fs) + 1);
    if (serialNumber) *serialNumber = 0x19970000u | (DWORD)(unsigned char)letter;
    if (maxComponentLength) *maxComponentLength = cd ? 110 : 255;
    if (fileSystemFlags)
        *fileSystemFlags = cd ? FS_CASE_IS_PRESERVED
                              : FS_CASE_IS_PRESERVED | FS_UNICODE_STORED_ON_DISK | (nt ? FS_CASE_SENSITIVE : 0);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}
