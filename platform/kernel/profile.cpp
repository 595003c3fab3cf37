// Profiles: INI files read and changed line by line.
//
// A file is read whole into its lines; a change edits, inserts or removes lines and writes
// the file back in place, so comments, blank lines and the order of everything else stay as
// they were. Readers hold a shared flock on the file and writers an exclusive one, so
// processes never see a half-written file or lose each other's changes.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel_internal.h"
#include "plat/locked_file.h"
#include "plat/guarded.h"

namespace {

const char kWinIni[] = "WIN.INI";

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

struct Line {
    enum Kind { Other, Header, Entry } kind = Other;
    std::string raw;
    std::string name;  // section or key, trimmed
    std::string value; // trimmed
    bool hasValue = false;
};

Line ParseLine(const std::string& raw) {
    Line l;
    l.raw = raw;
    std::string t = Trim(raw);
    if (t.empty() || t[0] == ';') return l;
    if (t[0] == '[') {
        l.kind = Line::Header;
        size_t close = t.find(']');
        l.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return l;
    }
    l.kind = Line::Entry;
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
        l.name = t;
    } else {
        l.name = Trim(t.substr(0, eq));
        l.value = Trim(t.substr(eq + 1));
        l.hasValue = true;
    }
    return l;
}

struct Ini {
    std::vector<Line> lines;

    void Parse(const std::string& text) {
        lines.clear();
        size_t start = 0;
        while (start < text.size()) {
            size_t nl = text.find('\n', start);
            size_t end = nl == std::string::npos ? text.size() : nl;
            std::string raw = text.substr(start, end - start);
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            lines.push_back(ParseLine(raw));
            start = end + 1;
        }
    }

    std::string Text() const {
        std::string out;
        for (const Line& l : lines) out += l.raw + "\r\n";
        return out;
    }

    // The first section of that name: [header, end) holds its header and lines; false
    // when there is none.
    bool FindSection(const char* section, size_t& header, size_t& end) const {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind != Line::Header || !SameName(lines[i].name, section)) continue;
            header = i;
            end = i + 1;
            while (end < lines.size() && lines[end].kind != Line::Header) ++end;
            return true;
        }
        return false;
    }

    // The first entry of `key` in the section, or npos.
    size_t FindKey(const char* section, const char* key) const {
        size_t header, end;
        if (!FindSection(section, header, end)) return std::string::npos;
        for (size_t i = header + 1; i < end; ++i)
            if (lines[i].kind == Line::Entry && SameName(lines[i].name, key)) return i;
        return std::string::npos;
    }

    // Where a new entry of the section goes: after its last entry, or right after its header
    // (blank lines and comments that end the section stay between it and the next one).
    size_t EntryInsertPoint(size_t header, size_t end) const {
        size_t at = header + 1;
        for (size_t i = header + 1; i < end; ++i)
            if (lines[i].kind == Line::Entry) at = i + 1;
        return at;
    }

    size_t AddSection(const char* section) {
        if (!lines.empty() && !Trim(lines.back().raw).empty()) lines.push_back(ParseLine(""));
        lines.push_back(ParseLine(std::string("[") + section + "]"));
        return lines.size() - 1;
    }

    void AddEntry(const char* section, const std::string& line) {
        size_t header, end;
        if (!FindSection(section, header, end)) {
            header = AddSection(section);
            end = header + 1;
        }
        lines.insert(lines.begin() + (std::ptrdiff_t)EntryInsertPoint(header, end), ParseLine(line));
    }

    bool RemoveSection(const char* section) {
        size_t header, end;
        if (!FindSection(section, header, end)) return false;
        lines.erase(lines.begin() + (std::ptrdiff_t)header, lines.begin() + (std::ptrdiff_t)end);
        return true;
    }
};

// ---- the file ------------------------------------------------------------------------------------

// The Windows path of a profile: a name without a folder lies in the Windows directory.
std::string ProfilePath(LPCSTR file) {
    std::string name = file ? file : kWinIni;
    if (name.find_first_of("\\/:") == std::string::npos) return "C:\\WINDOWS\\" + name;
    return name;
}

std::string ReadAll(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    lseek(fd, 0, SEEK_SET);
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, (size_t)n);
    return text;
}

// Reads a profile; a missing or unreadable file reads as empty.
Ini Load(LPCSTR file) {
    Ini ini;
    std::string linuxPath;
    DWORD error;
    if (!kern::MapPath(ProfilePath(file), linuxPath, error)) return ini;
    plat::LockedFile locked(open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC), LOCK_SH);
    if (locked.fd() < 0) return ini;
    ini.Parse(ReadAll(locked.fd()));
    return ini;
}

// Runs `change` on the profile under an exclusive lock and writes the result when it says
// so. `create`: make the file when it is missing (a removal needs no file).
template <typename Change>
BOOL Modify(LPCSTR file, bool create, Change change) {
    std::string linuxPath;
    DWORD error = ERROR_PATH_NOT_FOUND;
    if (!kern::MapPath(ProfilePath(file), linuxPath, error)) {
        SetLastError(error);
        return FALSE;
    }
    struct stat st;
    if (stat(linuxPath.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (kern::FileInUse(linuxPath)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    int fd = open(linuxPath.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
    if (fd < 0) {
        if (errno == ENOENT && !create) return TRUE;
        SetLastError(kern::ErrorFromErrno(errno, linuxPath));
        return FALSE;
    }
    plat::LockedFile locked(fd, LOCK_EX);
    Ini ini;
    ini.Parse(ReadAll(fd));
    BOOL ok = TRUE;
    if (change(ini)) {
        std::string text = ini.Text();
        ok = ftruncate(fd, 0) == 0 && pwrite(fd, text.data(), text.size(), 0) == (ssize_t)text.size();
        if (!ok) SetLastError(ERROR_DISK_FULL);
    }
    return ok;
}

// ---- copying out ------------------------------------------------------------------------------------

DWORD CopyText(const std::string& text, LPSTR buffer, DWORD size) {
    DWORD n = (DWORD)std::min<size_t>(text.size(), size - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return n;
}

// Items each with its terminator, and one more terminator. Cut: the text stops at size - 2
// and ends in two terminators.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
    std::string all; // what the result counts: the items with their terminators
    for (const std::string& item : items) {
        all += item;
        all += '\0';
    }
    if (items.empty() || size < 2) {
        buffer[0] = 0;
        if (size > 1) buffer[1] = 0;
        return 0;
    }
    if (all.size() + 1 <= size) {
        memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = 0;
        return (DWORD)all.size();
    }
    memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

std::string Unquote(const std::string& v) {
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
    return v;
}

std::string EntryText(const Line& l) { return l.hasValue ? l.name + "=" + l.value : l.name; }

} // namespace

namespace kern {

bool AppendProfileLine(const std::string& winFile, const std::string& section, const std::string& key,
                       const std::string& value) {
    return Modify(winFile.c_str(), true, [&](Ini& ini) {
        ini.AddEntry(section.c_str(), key + "=" + value);
        return true;
    });
}

} // namespace kern

WINBASEAPI DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                                                 DWORD size, LPCSTR file) try {
    if (!buffer || size == 0) return 0;
    Ini ini = Load(file);
    std::vector<std::string> items;
    if (!section) {
        for (const Line& l : ini.lines)
            if (l.kind == Line::Header) items.push_back(l.name);
        return CopyList(items, buffer, size);
    }
    if (!key) {
        size_t header, end;
        if (ini.FindSection(section, header, end))
            for (size_t i = header + 1; i < end; ++i)
                if (ini.lines[i].kind == Line::Entry) items.push_back(ini.lines[i].name);
        return CopyList(items, buffer, size);
    }
    size_t at = ini.FindKey(section, key);
    if (at != std::string::npos) return CopyText(Unquote(ini.lines[at].value), buffer, size);
    // Trailing blanks of the default are dropped.
    std::string def = defaultValue ? defaultValue : "";
    size_t keep = def.find_last_not_of(' ');
    def.resize(keep == std::string::npos ? 0 : keep + 1);
    return CopyText(def, buffer, size);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) try {
    if (!section || !key) return (UINT)defaultValue;
    Ini ini = Load(file);
    size_t at = ini.FindKey(section, key);
    if (at == std::string::npos) return (UINT)defaultValue;
    std::string v = Unquote(ini.lines[at].value);
    if (!v.empty() && v[0] == '-') return 0;
    size_t i = v.empty() || v[0] != '+' ? 0 : 1;
    UINT n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10 + (UINT)(v[i] - '0');
    return n;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) try {
    if (!section) {
        if (!key && !value) return TRUE; // "flush the cache": there is none
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!key) return Modify(file, false, [&](Ini& ini) { return ini.RemoveSection(section); });
    if (!value) {
        return Modify(file, false, [&](Ini& ini) {
            size_t at = ini.FindKey(section, key);
            if (at == std::string::npos) return false;
            ini.lines.erase(ini.lines.begin() + (std::ptrdiff_t)at);
            return true;
        });
    }
    return Modify(file, true, [&](Ini& ini) {
        size_t at = ini.FindKey(section, key);
        if (at == std::string::npos) {
            ini.AddEntry(section, std::string(key) + "=" + value);
        } else {
            // The key keeps the spelling it has in the file.
            ini.lines[at] = ParseLine(ini.lines[at].name + "=" + value);
        }
        return true;
    });
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI DWORD WINAPI GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file) try {
    if (!buffer || size == 0) return 0;
    Ini ini = Load(file);
    std::vector<std::string> items;
    size_t header, end;
    if (section && ini.FindSection(section, header, end))
        for (size_t i = header + 1; i < end; ++i)
            if (ini.lines[i].kind == Line::Entry) items.push_back(EntryText(ini.lines[i]));
    return CopyList(items, buffer, size);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR file) try {
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!lines) return Modify(file, false, [&](Ini& ini) { return ini.RemoveSection(section); });
    std::vector<Line> entries;
    for (const char* p = lines; *p; p += strlen(p) + 1) entries.push_back(ParseLine(p));
    return Modify(file, true, [&](Ini& ini) {
        size_t header, end;
        if (!ini.FindSection(section, header, end)) {
            header = ini.AddSection(section);
            end = header + 1;
        } else {
            // Keep the blank line that parts it from the next section.
            bool more = end < ini.lines.size();
            ini.lines.erase(ini.lines.begin() + (std::ptrdiff_t)header + 1, ini.lines.begin() + (std::ptrdiff_t)end);
            if (more) ini.lines.insert(ini.lines.begin() + (std::ptrdiff_t)header + 1, ParseLine(""));
        }
        ini.lines.insert(ini.lines.begin() + (std::ptrdiff_t)header + 1, entries.begin(), entries.end());
        return true;
    });
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, kWinIni);
}

WINBASEAPI UINT WINAPI GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue) {
    return GetPrivateProfileIntA(section, key, defaultValue, kWinIni);
}

WINBASEAPI BOOL WINAPI WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileStringA(section, key, value, kWinIni);
}

WINBASEAPI DWORD WINAPI GetProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size) {
    return GetPrivateProfileSectionA(section, buffer, size, kWinIni);
}

WINBASEAPI BOOL WINAPI WriteProfileSectionA(LPCSTR section, LPCSTR lines) {
    return WritePrivateProfileSectionA(section, lines, kWinIni);
}
