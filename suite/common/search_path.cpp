// The product folder on the search path.
#include "search_path.h"

#include <cstring>
#include <string>

#include "win32/kernel.h"

namespace suite {

bool PutFolderOnPath(const char* folder) {
    // The whole value, however long: a cut one written back would lose folders.
    std::string old;
    for (DWORD size = 512;;) {
        old.assign(size, '\0');
        DWORD n = GetEnvironmentVariableA("PATH", old.data(), size);
        if (n < size) {
            old.resize(n);
            break;
        }
        size = n;
    }
    if (old.find(folder) != std::string::npos) return true;
    std::string path = std::string(folder) + ";" + old;
    return SetEnvironmentVariableA("PATH", path.c_str()) != FALSE;
}

} // namespace suite
