// The machine root and the mapping of Windows paths onto it, plus the Windows and system
// directories.
//
// C:\ is <root>/c, D:\ is <root>/d and so on. Windows lookups ignore case, so every
// component that exists is resolved against the directory's real entries; components past
// the first missing one keep the caller's spelling (the file is about to be created).
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "kernel_internal.h"
#include "plat/machine.h"

namespace {

std::mutex g_rootMutex;
char g_root[4096];
bool g_rootKnown = false;

void StoreRoot(const char* dir) {
    size_t n = strlen(dir);
    while (n > 1 && dir[n - 1] == '/') --n; // "<root>/" and "<root>" are the same root
    if (n >= sizeof(g_root)) n = sizeof(g_root) - 1;
    memcpy(g_root, dir, n);
    g_root[n] = 0;
}

std::string Root() {
    const char* r = PlatGetMachineRoot();
    return r ? std::string(r) : std::string();
}

bool IsDirectory(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

UINT CopyDirectoryName(const char* text, LPSTR buffer, UINT size) {
    UINT len = (UINT)strlen(text);
    if (!buffer || size <= len) return len + 1; // the size the caller needs, NUL included
    memcpy(buffer, text, len + 1);
    return len;
}

} // namespace

namespace kern {

bool FindInDirectory(const std::string& dir, const std::string& name, std::string& found) {
    if (Exists(dir + "/" + name)) {
        found = name;
        return true;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
        // Several spellings of one name: take the same one every time.
        if (!any || strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
        any = true;
    }
    closedir(d);
    return any;
}

bool LinuxToWindowsPath(const std::string& linuxPath, std::string& winPath) {
    std::string root = Root();
    if (root.empty()) return false;
    if (root != "/") root += '/';
    if (linuxPath.size() < root.size() + 1 || linuxPath.compare(0, root.size(), root) != 0) return false;
    char drive = linuxPath[root.size()];
    size_t rest = root.size() + 1;
    if (!isalpha((unsigned char)drive) || (rest < linuxPath.size() && linuxPath[rest] != '/')) return false;
    winPath.assign(1, (char)toupper((unsigned char)drive));
    winPath += ":\\";
    for (size_t i = rest + (rest < linuxPath.size() ? 1 : 0); i < linuxPath.size(); ++i)
        winPath += linuxPath[i] == '/' ? '\\' : linuxPath[i];
    return true;
}

} // namespace kern

PLATAPI void PlatSetMachineRoot(const char* linuxDir) {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    g_rootKnown = linuxDir != nullptr;
    if (linuxDir) StoreRoot(linuxDir);
    else g_root[0] = 0;
}

PLATAPI const char* PlatGetMachineRoot(void) {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    if (!g_rootKnown) {
        const char* env = getenv("CASCADE_ROOT");
        if (!env || !*env) return nullptr;
        StoreRoot(env);
        g_rootKnown = true;
    }
    return g_root;
}

PLATAPI BOOL PlatMapPath(const char* winPath, char* out, size_t outSize) {
    if (!winPath || !out) return FALSE;
    std::string result;
    if (winPath[0] == '/') {
        result = winPath;
    } else {
        std::string root = Root();
        if (root.empty()) return FALSE;
        char drive = 'c';
        const char* rest = winPath;
        if (isalpha((unsigned char)winPath[0]) && winPath[1] == ':') {
            drive = (char)tolower((unsigned char)winPath[0]);
            rest = winPath + 2;
        }
        result = (root == "/" ? "" : root) + "/" + drive;
        if (!IsDirectory(result)) return FALSE;

        std::vector<std::string> parts;
        std::string part;
        for (const char* p = rest;; ++p) {
            if (*p == '\\' || *p == '/' || *p == 0) {
                if (part == "..") {
                    if (!parts.empty()) parts.pop_back();
                } else if (!part.empty() && part != ".") {
                    parts.push_back(part);
                }
                part.clear();
                if (*p == 0) break;
            } else {
                part += *p;
            }
        }
        bool resolving = true;
        for (const std::string& name : parts) {
            std::string found;
            if (resolving && kern::FindInDirectory(result, name, found)) {
                result += "/" + found;
            } else {
                resolving = false;
                result += "/" + name;
            }
        }
    }
    if (result.size() + 1 > outSize) return FALSE;
    memcpy(out, result.c_str(), result.size() + 1);
    return TRUE;
}

WINBASEAPI UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    return CopyDirectoryName("C:\\WINDOWS", buffer, size);
}

WINBASEAPI UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
    return CopyDirectoryName("C:\\WINDOWS\\SYSTEM", buffer, size);
}
