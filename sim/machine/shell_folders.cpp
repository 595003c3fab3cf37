// The shell folders of the simulated machine's user profiles.
#include <cstring>
#include <filesystem>

#include "machine/machine.h"
#include "plat/machine.h"
#include "win32/registry.h"

namespace fs = std::filesystem;

namespace sim {

namespace {

// One key path serves both folders; each entry's hive decides whether it lands under
// HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER.
constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

struct Folder {
    HKEY hive;
    const char* value;
    const char* path;
};
const Folder kFolders[] = {
    {HKEY_LOCAL_MACHINE, "Common Programs", "C:\\WINDOWS\\Profiles\\All Users\\Start Menu\\Programs"},
    {HKEY_CURRENT_USER, "Startup", "C:\\WINDOWS\\Profiles\\Cascade\\Start Menu\\Programs\\Startup"},
};

} // namespace

// Works through the folders in order and stops at the first failure, so the first folder may
// already be written when false comes back.
bool Machine::InstallShellFolders() const {
    for (const Folder& f : kFolders) {
        char mapped[4096];
        // The C: path becomes a host path under the machine root; a path that cannot be mapped
        // fails the whole call.
        if (!PlatMapPath(f.path, mapped, sizeof mapped)) return false;
        std::error_code ec;
        // The error code is dropped, so only mapping and the registry decide the result, not the
        // directory.
        fs::create_directories(mapped, ec);
        HKEY key;
        if (RegCreateKeyExA(f.hive, kShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        // The size counts the terminating NUL: a path of n characters is stored as n + 1 bytes.
        LSTATUS e = RegSetValueExA(key, f.value, 0, REG_SZ, reinterpret_cast<const BYTE*>(f.path),
                                   (DWORD)strlen(f.path) + 1);
        // Closed before the result is checked, so a failed write does not leave the key open.
        RegCloseKey(key);
        if (e != ERROR_SUCCESS) return false;
    }
    return true;
}

} // namespace sim
