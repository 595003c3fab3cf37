// VERSION.DLL: the version a module keeps in its image (win32/version.h), found in its file.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plat/machine.h"
#include "plat/module.h"
#include "win32/kernel.h"
#include "win32/version.h"

namespace {

bool ReadFileBytes(const std::string& winPath, std::vector<char>* bytes) {
    char host[4096];
    if (!PlatMapPath(winPath.c_str(), host, sizeof host)) return false;
    std::ifstream in(host, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The file as a library search finds it: a path as it stands, a bare name in the system
// directory, the Windows directory, then the folders of PATH.
bool FindFile(const char* file, std::vector<char>* bytes) {
    if (!file || !*file) return false;
    if (strpbrk(file, "\\/:")) return ReadFileBytes(file, bytes);
    std::vector<std::string> folders;
    char dir[MAX_PATH];
    if (GetSystemDirectoryA(dir, sizeof dir)) folders.push_back(dir);
    if (GetWindowsDirectoryA(dir, sizeof dir)) folders.push_back(dir);
    std::vector<char> path(32768, 0);
    if (GetEnvironmentVariableA("PATH", path.data(), (DWORD)path.size())) {
        std::string rest(path.data());
        for (size_t at = 0; at <= rest.size();) {
            size_t end = rest.find(';', at);
            if (end == std::string::npos) end = rest.size();
            if (end > at) folders.push_back(rest.substr(at, end - at));
            at = end + 1;
        }
    }
    for (const std::string& f : folders)
        if (ReadFileBytes(f + "\\" + file, bytes)) return true;
    return false;
}

// The fixed file information in the file's bytes.
bool FindVersion(const std::vector<char>& bytes, VS_FIXEDFILEINFO* out) {
    const DWORD head[2] = {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION};
    for (size_t at = 0; at + sizeof *out <= bytes.size(); at += 4) {
        if (memcmp(bytes.data() + at, head, sizeof head) != 0) continue;
        memcpy(out, bytes.data() + at, sizeof *out);
        return true;
    }
    return false;
}

bool VersionOf(const char* file, VS_FIXEDFILEINFO* out) {
    std::vector<char> bytes;
    return FindFile(file, &bytes) && FindVersion(bytes, out);
}

} // namespace

WINBASEAPI DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle) {
    if (handle) *handle = 0;
    VS_FIXEDFILEINFO info;
    if (VersionOf(file, &info)) return sizeof info;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
}

WINBASEAPI BOOL WINAPI GetFileVersionInfoA(LPCSTR file, DWORD, DWORD size, LPVOID data) {
    VS_FIXEDFILEINFO info;
    if (!data || size < sizeof info || !VersionOf(file, &info)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    memcpy(data, &info, sizeof info);
    return TRUE;
}

WINBASEAPI BOOL WINAPI VerQueryValueA(const void* block, LPCSTR subBlock, void** buffer, UINT* length) {
    if (!block || !subBlock || strcmp(subBlock, "\\") != 0 || !buffer) return FALSE;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(block);
    if (info->dwSignature != VS_FFI_SIGNATURE) return FALSE;
    *buffer = const_cast<void*>(block);
    if (length) *length = sizeof *info;
    return TRUE;
}

DECLARE_MODULE("VERSION.DLL", nullptr, MODULE_EXPORT_FN(0, GetFileVersionInfoA),
               MODULE_EXPORT_FN(0, GetFileVersionInfoSizeA), MODULE_EXPORT_FN(0, VerQueryValueA))
