// The setup script: parser and query operation.
#include "script.h"

#include <cstring>
#include <string_view>

#include <strings.h>

namespace setup {

namespace {

// ParseScript skips a line longer than this, measured before trimming. 143 is the character count
// of a kTextField.
constexpr size_t kMaxLine = 143;

enum class Section { None, Application, Disks, Dirs, Files, ProgramInfo };

// Strips blanks and tabs from both ends; "  a b\t" gives "a b".
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Compares ignoring case, but the lengths must match first. So "[disks]" matches "[Disks]", while
// "[Disks] x" does not.
bool Same(std::string_view a, const char* b) { return a.size() == strlen(b) && strncasecmp(a.data(), b, a.size()) == 0; }

// A field keeps what fits of its value.
template <size_t N>
void Keep(char (&field)[N], std::string_view value) {
    // For example, with N = 144 and a 200-character value, 143 characters are kept and the 144th
    // byte ends the text.
    size_t n = value.size() < N - 1 ? value.size() : N - 1;
    memcpy(field, value.data(), n);
    field[n] = 0;
}

// Digits from the first character up to the first non-digit, as a 16-bit number.
WORD Number(std::string_view s) {
    WORD n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        // There is no sign and no overflow check, and the result is cut to 16 bits. So "12a" gives
        // 12, "" gives 0, and "70000" gives 70000 - 65536 = 4464.
        n = (WORD)(n * 10 + (c - '0'));
    }
    return n;
}

// Splits at the first `c`: the part before it (trimmed) goes to `head`, the rest stays.
bool SplitAt(std::string_view& rest, char c, std::string_view& head) {
    // For example, " a , b" split at ',' gives head "a" and rest " b". With no `c` in `rest`, both
    // views stay as they were and the function returns false.
    size_t at = rest.find(c);
    if (at == std::string_view::npos) return false;
    head = Trim(rest.substr(0, at));
    rest = rest.substr(at + 1);
    return true;
}

// A file the script names lies in the folder the script gives: a name that leads elsewhere
// or that does not fit its field is refused.
bool AcceptableFileName(std::string_view name) { return name.size() < kFileNameField && IsPlainName(name); }

Section SectionNamed(std::string_view line) {
    if (Same(line, "[Application]")) return Section::Application;
    if (Same(line, "[Disks]")) return Section::Disks;
    if (Same(line, "[Dirs]")) return Section::Dirs;
    if (Same(line, "[Files]")) return Section::Files;
    if (Same(line, "[PM Info]")) return Section::ProgramInfo;
    return Section::None;
}

// An unknown key is ignored, and a key given twice keeps its last value. A group value with no
// comma leaves the group fields as they were, which is empty after ParseScript's reset.
void ApplicationLine(SetupScript& s, std::string_view key, std::string_view value) {
    std::string_view first;
    if (Same(key, "AppName")) Keep(s.appName, value);
    else if (Same(key, "DefDir")) Keep(s.defaultFolder, value);
    else if (Same(key, "SpaceNeeded")) s.spaceNeeded = Number(value);
    else if (Same(key, "DefPMGroup") && SplitAt(value, ',', first)) {
        // The group file is cut to kGroupFileField - 1 = 14 characters.
        Keep(s.groupFile, first);
        Keep(s.groupName, Trim(value));
    } else if (Same(key, "OldDefPMGroup") && SplitAt(value, ',', first)) {
        Keep(s.oldGroupFile, first);
        Keep(s.oldGroupName, Trim(value));
    }
}

// A record needs all four commas, or it is dropped. For example, "Viewer, VIEW.EXE, 2, 1, Y" gives
// folder 2, disk 1 and the flag set.
void FileLine(SetupScript& s, std::string_view line) {
    std::string_view description, name, folder, disk;
    if (!SplitAt(line, ',', description) || !SplitAt(line, ',', name) || !SplitAt(line, ',', folder) ||
        !SplitAt(line, ',', disk))
        return;
    std::string_view flag = Trim(line);
    // A record past kMaxFiles, or one whose name is refused, is dropped silently, so fileCount
    // counts only the records that were kept.
    if (s.fileCount >= kMaxFiles || !AcceptableFileName(name)) return;
    ScriptFile& f = s.files[s.fileCount++];
    Keep(f.description, description);
    Keep(f.name, name);
    f.folder = Number(folder);
    f.disk = Number(disk);
    // Only a first character of Y or y sets the flag; an empty or any other value clears it.
    f.flag = !flag.empty() && (flag[0] == 'Y' || flag[0] == 'y');
}

// "prog /x, Viewer" gives a description and no icon file. "prog, Viewer, view.ico" gives an icon
// file with index 0, and a fourth part sets the index. A line with no comma adds no entry.
void ProgramLine(SetupScript& s, std::string_view line) {
    std::string_view program, description, iconFile;
    if (!SplitAt(line, ',', program) || s.programCount >= kMaxPrograms) return;
    ScriptProgram& p = s.programs[s.programCount++];
    Keep(p.program, program);
    // The icon fields are cleared first because the record may end before them, and the slot may
    // still hold an entry from an earlier parse.
    p.iconIndex = 0;
    p.iconFile[0] = 0;
    if (!SplitAt(line, ',', description)) {
        Keep(p.description, Trim(line));
        return;
    }
    Keep(p.description, description);
    std::string_view index;
    // Everything after the third comma is the index, so Number reads only up to a fourth comma.
    if (SplitAt(line, ',', iconFile)) index = Trim(line);
    else iconFile = Trim(line);
    Keep(p.iconFile, iconFile);
    p.iconIndex = Number(index);
}

void ParseLine(SetupScript& s, Section section, std::string_view line) {
    std::string_view key;
    switch (section) {
    case Section::Application:
        if (SplitAt(line, '=', key)) ApplicationLine(s, key, Trim(line));
        break;
    case Section::Disks:
        // Takes "number = text" lines. A line without "=", or one past kMaxDisks, is ignored.
        if (SplitAt(line, '=', key) && s.diskCount < kMaxDisks) {
            // For example, "1 = Disk 1" stores number 1 with the label "Disk 1". Numbers may
            // repeat; DiskIndexOf finds the last record with a given number.
            s.disks[s.diskCount].number = Number(key);
            Keep(s.disks[s.diskCount++].label, Trim(line));
        }
        break;
    case Section::Dirs:
        // Same as [Disks], limited by kMaxFolders.
        if (SplitAt(line, '=', key) && s.folderCount < kMaxFolders) {
            s.folders[s.folderCount].number = Number(key);
            Keep(s.folders[s.folderCount++].name, Trim(line));
        }
        break;
    case Section::Files: FileLine(s, line); break;
    case Section::ProgramInfo: ProgramLine(s, line); break;
    case Section::None: break;
    }
}

// Returns `text` cut to `size` in `buffer`.
LONG Text(char* buffer, size_t size, const char* text, LONG result = 0) {
    // With a null buffer or a size of 0, nothing is written but `result` is still returned.
    if (buffer && size) {
        size_t n = strnlen(text, size - 1);
        memcpy(buffer, text, n);
        buffer[n] = 0;
    }
    return result;
}

// The text selectors return this for an index out of range or a name that is not found.
LONG Missing(char* buffer, size_t size) { return Text(buffer, size, "", -1); }

// Searches from the last record down, so with a repeated number the later record wins. `number` is
// cut to 16 bits, so -1 looks for 65535.
LONG DiskIndexOf(const SetupScript& s, int number) {
    for (LONG i = (LONG)s.diskCount - 1; i >= 0; --i)
        if (s.disks[i].number == (WORD)number) return i;
    return -1;
}

LONG FolderIndexOf(const SetupScript& s, int number) {
    for (LONG i = (LONG)s.folderCount - 1; i >= 0; --i)
        if (s.folders[i].number == (WORD)number) return i;
    return -1;
}

// Returns the first match, ignoring case; "view.exe" finds "VIEW.EXE".
LONG FileIndexOf(const SetupScript& s, const char* name) {
    for (UINT i = 0; i < s.fileCount; ++i)
        if (strcasecmp(s.files[i].name, name) == 0) return (LONG)i;
    return -1;
}

LONG FolderIndexOfFile(const SetupScript& s, const char* name) {
    LONG file = FileIndexOf(s, name);
    // Returns -1 both when the file is not in the script and when its folder number has no [Dirs]
    // record.
    return file < 0 ? -1 : FolderIndexOf(s, s.files[file].folder);
}

// A program text up to its first blank: the file it runs.
void FirstWord(const char* text, char (&word)[kTextField]) {
    // For example, "VIEW.EXE /x" gives "VIEW.EXE".
    size_t n = strcspn(text, " \t");
    Keep(word, std::string_view(text, n));
}

// `buffer` holds the file name on entry and receives the folder path. SYSTEM, LUMETRA and ROOT,
// ignoring case, pick the system folder, the product folder and C:\. Any other name, or a missing
// [Dirs] record, picks the Windows folder. Returns the file's index.
LONG Destination(const SetupScript& s, char* buffer, size_t size) {
    LONG file = FileIndexOf(s, buffer);
    if (file < 0) return Missing(buffer, size);
    LONG folder = FolderIndexOf(s, s.files[file].folder);
    const char* name = folder < 0 ? "" : s.folders[folder].name;
    const char* path = s.destinations.windows;
    if (strcasecmp(name, "SYSTEM") == 0) path = s.destinations.system;
    else if (strcasecmp(name, "LUMETRA") == 0) path = s.destinations.product;
    else if (strcasecmp(name, "ROOT") == 0) path = "C:\\";
    // A destination that was never filled in, or one that is not shorter than `size`, gives -1 and
    // an empty buffer instead of a cut path.
    if (!path || strlen(path) >= size) return Missing(buffer, size);
    return Text(buffer, size, path, file);
}

// The line at `p`, and `p` moved past its end: CR LF, a lone CR or a lone LF. Scripts are
// saved with any of them, and a line end taken for text would swallow or join lines.
std::string_view NextLine(const char*& p, const char* end) {
    // For example, "a\r\nb" gives "a" and leaves `p` at "b". A "\n\r" pair counts as two line
    // ends, and ParseScript skips the empty line between them.
    const char* lineEnd = p;
    while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
    std::string_view line(p, (size_t)(lineEnd - p));
    p = lineEnd;
    if (p < end && *p == '\r') ++p;
    if (p < end && *p == '\n') ++p;
    return line;
}

} // namespace

// For example, "VIEW.EXE" passes, while "", "sub\\a.dll", "C:a.dll" and "a..b" are refused.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

// Resets the header fields and the four counts, but not the record arrays or the destinations. The
// counts decide which records are valid, and destinations set before the parse survive it.
void ParseScript(SetupScript& s, const char* text) {
    s.appName[0] = s.defaultFolder[0] = 0;
    s.spaceNeeded = 0;
    s.groupFile[0] = s.groupName[0] = s.oldGroupFile[0] = s.oldGroupName[0] = 0;
    s.diskCount = s.folderCount = s.fileCount = s.programCount = 0;
    const char* end = text + strnlen(text, kScriptBytes);
    Section section = Section::None;
    for (const char* p = text; p < end;) {
        std::string_view line = NextLine(p, end);
        // Longer lines are skipped whole: a cut record could name another file or folder.
        if (line.size() > kMaxLine) continue;
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // "[End]" stops parsing, and everything after it is ignored.
            if (Same(line, "[End]")) return;
            section = SectionNamed(line);
            continue;
        }
        ParseLine(s, section, line);
    }
}

// On kScriptNoMemory or kScriptCannotOpen nothing is parsed, so the script keeps what an earlier
// load gave. An empty or unreadable file still returns kScriptLoaded, with empty lists.
LONG LoadScript(SetupScript& s, const char* path) {
    constexpr DWORD kPiece = 512;
    // LPTR memory is zeroed. The spare bytes past kScriptBytes leave room for the terminator
    // written at text[stored].
    char* text = static_cast<char*>(LocalAlloc(LPTR, kScriptBytes + 2));
    if (!text) return kScriptNoMemory;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE) {
        LocalFree(text);
        return kScriptCannotOpen;
    }
    DWORD stored = 0, got = 0;
    do {
        // Reads 512 bytes at a time, cutting the last piece to what is left. A short read, a
        // failed read (taken as 0 bytes) or a full buffer ends the loop; for example, a 700-byte
        // file reads 512 and then 188.
        DWORD want = kScriptBytes - stored < kPiece ? kScriptBytes - stored : kPiece;
        if (!ReadFile(file, text + stored, want, &got, nullptr)) got = 0;
        stored += got;
    } while (got == kPiece && stored < kScriptBytes);
    CloseHandle(file);
    text[stored] = 0;
    ParseScript(s, text);
    LocalFree(text);
    return kScriptLoaded;
}

LONG QueryScript(SetupScript& s, int selector, int argument, char* buffer, size_t size) {
    // A negative argument becomes a huge index, which the count checks below reject.
    const UINT index = (UINT)argument;
    switch (selector) {
    case kLoadScript: return LoadScript(s, buffer);
    case kAppName: return Text(buffer, size, s.appName);
    case kDefaultFolder: return Text(buffer, size, s.defaultFolder);
    case kSpaceNeeded: return s.spaceNeeded;
    case kDiskCount: return (LONG)s.diskCount;
    case kDiskLabel: return index < s.diskCount ? Text(buffer, size, s.disks[index].label) : Missing(buffer, size);
    case kDiskIndexOf: return DiskIndexOf(s, argument);
    case kFolderCount: return (LONG)s.folderCount;
    case kFolderName: return index < s.folderCount ? Text(buffer, size, s.folders[index].name) : Missing(buffer, size);
    case kFolderIndexOf: return FolderIndexOf(s, argument);
    case kFileCount: return (LONG)s.fileCount;
    case kFileDescription:
        return index < s.fileCount ? Text(buffer, size, s.files[index].description) : Missing(buffer, size);
    case kFileName: return index < s.fileCount ? Text(buffer, size, s.files[index].name) : Missing(buffer, size);
    case kFileFolder: {
        if (index >= s.fileCount) return Missing(buffer, size);
        LONG folder = FolderIndexOf(s, s.files[index].folder);
        // Writes the folder's name but returns the file's folder number, not its index.
        return Text(buffer, size, folder < 0 ? "" : s.folders[folder].name, s.files[index].folder);
    }
    case kFileDisk: {
        if (index >= s.fileCount) return Missing(buffer, size);
        LONG disk = DiskIndexOf(s, s.files[index].disk);
        return Text(buffer, size, disk < 0 ? "" : s.disks[disk].label, s.files[index].disk);
    }
    // Returns the flag as 0 or 1, or -1 for a bad index, and never touches the buffer.
    case kFileFlag: return index < s.fileCount ? s.files[index].flag : -1;
    case kFolderIndexOfFile: return FolderIndexOfFile(s, buffer);
    case kGroupName: return Text(buffer, size, s.groupName);
    case kGroupFile: return Text(buffer, size, s.groupFile);
    case kProgramCount: return (LONG)s.programCount;
    case kProgram: {
        if (index >= s.programCount) return Missing(buffer, size);
        char file[kTextField];
        FirstWord(s.programs[index].program, file);
        // Gives the whole program text and returns the folder index of the file named by its first
        // word, or -1 when that file is not in [Files].
        return Text(buffer, size, s.programs[index].program, FolderIndexOfFile(s, file));
    }
    case kProgramDescription:
        return index < s.programCount ? Text(buffer, size, s.programs[index].description) : Missing(buffer, size);
    case kProgramIcon: {
        if (index >= s.programCount) return Missing(buffer, size);
        const ScriptProgram& p = s.programs[index];
        const char* icon = p.iconFile[0] ? p.iconFile : p.program;
        char file[kTextField];
        FirstWord(icon, file);
        // Falls back to the program text when there is no icon file. The low word is the folder
        // index of the icon's file (0xFFFF for -1), and the high word is the icon index.
        return Text(buffer, size, icon, MAKELONG(FolderIndexOfFile(s, file), p.iconIndex));
    }
    case kDestinationOf: return Destination(s, buffer, size);
    case kFileIndexOf: return FileIndexOf(s, buffer);
    case kOldGroupName: return Text(buffer, size, s.oldGroupName);
    case kOldGroupFile: return Text(buffer, size, s.oldGroupFile);
    default: return -1;
    }
}

} // namespace setup
