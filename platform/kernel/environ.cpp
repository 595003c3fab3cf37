// The process's environment: the machine's variables with the process's own changes over
// them. The machine's are worked out from its settings when they are read, so a process
// sees the Windows version it runs on.
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kernel_internal.h"
#include "plat/guarded.h"
#include "plat/lock_order.h"

namespace {

// Variable names are compared by their upper-case form, so "Path" and "PATH" are one variable.
std::string Upper(const std::string& s) {
    std::string u = s;
    for (char& c : u) c = (char)toupper((unsigned char)c);
    return u;
}

struct Variable {
    std::string name;
    std::string value;
};

// Built again at each call, so the NT or Windows 95 set follows kern::IsWindowsNT at that moment.
// COMPUTERNAME is included only when GetComputerNameA succeeds.
std::vector<Variable> MachineVariables() {
    std::vector<Variable> v = {{"windir", "C:\\WINDOWS"}, {"TEMP", "C:\\WINDOWS\\TEMP"}, {"TMP", "C:\\WINDOWS\\TEMP"}};
    if (kern::IsWindowsNT()) {
        char name[64];
        DWORD size = sizeof name;
        v.push_back({"SystemRoot", "C:\\WINDOWS"});
        v.push_back({"SystemDrive", "C:"});
        v.push_back({"OS", "Windows_NT"});
        v.push_back({"ComSpec", "C:\\WINDOWS\\SYSTEM\\cmd.exe"});
        v.push_back({"PATH", "C:\\WINDOWS\\SYSTEM;C:\\WINDOWS"});
        if (GetComputerNameA(name, &size)) v.push_back({"COMPUTERNAME", name});
    } else {
        v.push_back({"COMSPEC", "C:\\WINDOWS\\COMMAND.COM"});
        v.push_back({"PATH", "C:\\WINDOWS;C:\\WINDOWS\\COMMAND"});
        v.push_back({"PROMPT", "$p$g"});
    }
    return v;
}

PlatLockClass g_envClass{kLockRankTable, "the environment", 0};
plat::CheckedMutex g_envMutex{g_envClass};

// The process's own settings by upper-case name; an empty optional removes the variable.
kern::EnvironmentChanges& Changes() {
    static auto* m = new kern::EnvironmentChanges;
    return *m;
}

// The process's changes win: a removal hides the machine's variable. The machine's list is built
// and scanned only after the lock is let go.
bool Lookup(const std::string& name, std::string& value) {
    std::string key = Upper(name);
    {
        std::lock_guard g(g_envMutex);
        auto it = Changes().find(key);
        if (it != Changes().end()) {
            if (!it->second) return false;
            value = *it->second;
            return true;
        }
    }
    for (const Variable& v : MachineVariables()) {
        if (Upper(v.name) == key) {
            value = v.value;
            return true;
        }
    }
    return false;
}

} // namespace

namespace kern {

// A copy is taken under the lock, so the caller may use it without holding the lock.
EnvironmentChanges CurrentEnvironmentChanges() {
    std::lock_guard g(g_envMutex);
    return Changes();
}

// The block holds NUL-terminated "NAME=value" entries and ends with an empty one. Every machine
// variable is first marked removed, so only the block's variables remain. For example,
// "A=1\0b=2\0\0" gives A "1" and B "2". Entries with no '=' after their first character are
// dropped.
bool EnvironmentOfBlock(const char* block, EnvironmentChanges& changes) {
    changes.clear();
    for (const Variable& v : MachineVariables()) changes[Upper(v.name)] = std::nullopt;
    for (size_t at = 0;;) {
        // The final NUL too must lie within the block's room.
        if (at >= kMaxEnvironmentBlock) return false;
        const char* entry = block + at;
        if (!*entry) return true;
        const size_t length = strnlen(entry, kMaxEnvironmentBlock - at);
        if (at + length >= kMaxEnvironmentBlock) return false;
        // A name may begin with '=' (the per-drive folders Windows keeps there).
        const char* equals = static_cast<const char*>(memchr(entry + 1, '=', length - 1));
        if (equals) changes[Upper(std::string(entry, equals))] = std::string(equals + 1, entry + length);
        at += length + 1;
    }
}

// Replaces every change of the process at once.
void AdoptEnvironment(EnvironmentChanges changes) {
    std::lock_guard g(g_envMutex);
    Changes() = std::move(changes);
}

} // namespace kern

WINBASEAPI DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) try {
    std::string value;
    if (!name || !Lookup(name, value)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // For example, for the value "C:\WINDOWS" (10 characters), a size of 10 returns 11, the room
    // needed. A size of 11 copies it and returns 10.
    if (!buffer || size <= value.size()) return (DWORD)value.size() + 1;
    memcpy(buffer, value.c_str(), value.size() + 1);
    return (DWORD)value.size();
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value) try {
    // A name containing '=' is refused. A null value records a removal, which also hides the
    // machine's variable.
    if (!name || !*name || strchr(name, '=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard g(g_envMutex);
    if (value) Changes()[Upper(name)] = std::string(value);
    else Changes()[Upper(name)] = std::nullopt;
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

// For example, "100% of %windir%": " of " is not a variable, so "% of " is kept, and its closing
// '%' then opens "%windir%". The result is "100% of C:\WINDOWS". "%%" is kept as it stands.
WINBASEAPI DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size) try {
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string out;
    for (const char* p = source; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* close = strchr(p + 1, '%');
        std::string value;
        if (close && close > p + 1 && Lookup(std::string(p + 1, close), value)) {
            out += value;
            p = close + 1;
        } else if (close) {
            // Not a variable: the text stays, and the closing '%' may open the next one.
            out.append(p, close);
            p = close;
        } else {
            out += p;
            break;
        }
    }
    if (destination && size > out.size()) memcpy(destination, out.c_str(), out.size() + 1);
    // The result is copied only when it fits, but the size with the terminator is returned either
    // way.
    return (DWORD)out.size() + 1;
} catch (...) {
    return plat::CallFailed(0);
}
