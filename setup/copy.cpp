// The copy loop: each file of the script from the source folder into its destination, taken
// under its compressed name and expanded when the disk holds it so; files in use go to a
// temporary name that "wininit.ini" puts in place at the next start.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <strings.h>

#include "setup.h"
#include "win32/commctrl.h"
#include "win32/lz32.h"

namespace setup {

namespace {

constexpr DWORD kBlock = 65535;
constexpr DWORD kCompareBlock = 8192;

// What one attempt at a file came to.
enum class Outcome { Done, Retry, CancelAsked };
// What expanding a compressed copy came to.
enum class Expansion { Done, Damaged, NoMemory, NoDestination };

bool IsFile(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Where the disk holds the file: its source path and how it is held there.
int LookUpSource(const char* name, char* source, size_t size) {
    const char* folder = S().sourceFolder;
    if (strcasecmp(name, "OEMSETUP.INF") == 0) return kSourceOemSetup;
    char other[MAX_PATH];
    SubstitutedName(name, '_', other, sizeof other);
    // A name that is its own compressed name (FILE.EX_) is the file itself, never expanded
    // onto itself.
    if (strcasecmp(other, name) != 0 && JoinPath(source, size, folder, other) && IsFile(source))
        return kSourceCompressed;
    const char* dot = strrchr(name, '.');
    if (dot && strcasecmp(dot, ".EXE") == 0) {
        SubstitutedName(name, 'X', other, sizeof other);
        if (JoinPath(source, size, folder, other) && IsFile(source)) return kSourceExx;
    }
    return JoinPath(source, size, folder, name) && IsFile(source) ? kSourceOwnName : kSourceMissing;
}

bool SameContents(const char* a, const char* b) {
    HANDLE fa = CreateFileA(a, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, 0);
    HANDLE fb = CreateFileA(b, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, 0);
    bool same = fa != INVALID_HANDLE_VALUE && fb != INVALID_HANDLE_VALUE && GetFileSize(fa, nullptr) == GetFileSize(fb, nullptr);
    static BYTE blockA[kCompareBlock], blockB[kCompareBlock];
    while (same) {
        DWORD ga = 0, gb = 0;
        same = ReadFile(fa, blockA, kCompareBlock, &ga, nullptr) && ReadFile(fb, blockB, kCompareBlock, &gb, nullptr) &&
               ga == gb && memcmp(blockA, blockB, ga) == 0;
        if (ga < kCompareBlock) break;
    }
    if (fa != INVALID_HANDLE_VALUE) CloseHandle(fa);
    if (fb != INVALID_HANDLE_VALUE) CloseHandle(fb);
    return same;
}

void ScheduleRename(const char* destination, const char* temporary) {
    WritePrivateProfileStringA("rename", destination, temporary, "wininit.ini");
}

// A destination that cannot be created is in use: the new file goes beside it under its
// temporary name and replaces it at the next start, unless it is the same file.
bool CopyForNextStart(const char* source, const char* destination) {
    char temporary[MAX_PATH];
    SubstitutedName(destination, '#', temporary, sizeof temporary);
    if (BlockCopy(source, temporary) != kCopied) return false;
    if (SameContents(destination, temporary)) DeleteFileA(temporary);
    else ScheduleRename(destination, temporary);
    return true;
}

// The compressed copy as an LZ handle; a copy that is not compressed at all (its signature
// damaged) is damaged too, since its bytes are not the file's.
Expansion OpenCompressed(const char* compressed, INT* source) {
    OFSTRUCT of;
    HFILE file = OpenFile(compressed, &of, OF_READ);
    if (file == HFILE_ERROR) return Expansion::Damaged;
    *source = LZInit((INT)file);
    if (*source >= 0 && *source != (INT)file) return Expansion::Done;
    if (*source >= 0) LZClose(*source);
    else _lclose(file);
    return *source == LZERROR_GLOBALLOC ? Expansion::NoMemory : Expansion::Damaged;
}

// The name the copy expands to: the one its header keeps when that names the script's file
// (in the header's case), else the script's name. A header that keeps "_", or a name that
// does not end in "_" (INDEX.HT_L), names the copy itself, and one that keeps another
// character names a file the script does not list: either way the file the script names is
// the one installed, and nothing is ever expanded onto itself.
bool ExpandedName(const char* compressed, const char* destination, char (&expanded)[MAX_PATH]) {
    if (GetExpandedNameA(const_cast<char*>(compressed), expanded) != 1) return false;
    if (strcasecmp(expanded, destination) != 0) CopyCut(expanded, sizeof expanded, destination);
    return strcasecmp(expanded, compressed) != 0;
}

// A file LZOpenFileA opened for writing: LZ handles are only made for reading, so the INT
// it gave is OpenFile's HFILE, which is the file's own handle, and the file calls take it.
HANDLE HandleOfWrittenFile(INT opened) { return (HANDLE)(INT_PTR)opened; }

// Writes the expanded file (or, when that file is in use, its temporary name for the next
// start) with the copy's time; nothing partial is left.
Expansion WriteExpanded(INT source, const char* expanded, const FILETIME& time) {
    char target[MAX_PATH];
    OFSTRUCT of;
    CopyCut(target, sizeof target, expanded);
    INT destination = LZOpenFileA(target, &of, OF_CREATE);
    if (destination < 0) {
        SubstitutedName(expanded, '#', target, sizeof target);
        destination = LZOpenFileA(target, &of, OF_CREATE);
    }
    if (destination < 0) return Expansion::NoDestination;
    LONG copied = LZCopy(source, destination);
    if (copied >= 0) SetFileTime(HandleOfWrittenFile(destination), &time, &time, &time);
    LZClose(destination);
    if (copied < 0) {
        DeleteFileA(target);
        return copied == LZERROR_GLOBALLOC ? Expansion::NoMemory : Expansion::NoDestination;
    }
    if (strcmp(target, expanded) != 0) ScheduleRename(expanded, target);
    return Expansion::Done;
}

// Expands a compressed copy for the script's `destination`. The copy goes whatever came of
// it: a damaged one is no file of the product.
Expansion ExpandCopy(const char* compressed, const char* destination) {
    SetStatusText(kMsgExpanding);
    FILETIME time{};
    HANDLE timed = CreateFileA(compressed, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
    if (timed != INVALID_HANDLE_VALUE) {
        GetFileTime(timed, nullptr, nullptr, &time);
        CloseHandle(timed);
    }
    char expanded[MAX_PATH];
    INT source = -1;
    Expansion result = ExpandedName(compressed, destination, expanded) ? OpenCompressed(compressed, &source)
                                                                       : Expansion::Damaged;
    if (result == Expansion::Done) {
        result = WriteExpanded(source, expanded, time);
        LZClose(source);
    }
    DeleteFileA(compressed);
    SetStatusText(kMsgCopying);
    return result;
}

// The disk text: the label (without a parenthesised end it already has), " (", the file, ")".
void DiskText(int file, const char* name, char* out, size_t size) {
    char label[kTextField];
    QueryScript(S().script, kFileDisk, file, label, sizeof label);
    size_t n = strlen(label);
    if (n && label[n - 1] == ')') {
        if (char* open = strrchr(label, '(')) *open = 0;
    }
    CopyCut(out, size, label);
    AppendCut(out, size, " (");
    AppendCut(out, size, name);
    AppendCut(out, size, ")");
}

Outcome AskRetry(int entry, const char* p1 = nullptr) {
    return ShowMessage(entry, MB_RETRYCANCEL | MB_ICONEXCLAMATION, p1) == IDRETRY ? Outcome::Retry
                                                                              : Outcome::CancelAsked;
}

// After a compressed copy: a damaged disk file is named, so the user can replace it.
Outcome AfterExpansion(Expansion expansion, const char* diskFile) {
    switch (expansion) {
    case Expansion::Done: return Outcome::Done;
    case Expansion::Damaged: return AskRetry(kMsgDamaged, diskFile);
    case Expansion::NoMemory: return AskRetry(kMsgNoMemory);
    default: return AskRetry(kMsgNoDestination);
    }
}

// The destination folder of a file, without its trailing "\", made when missing.
bool DestinationFolder(const char* name, char* folder, size_t size) {
    CopyCut(folder, size, name);
    if (QueryScript(S().script, kDestinationOf, 0, folder, size) < 0) return false;
    size_t n = strlen(folder);
    if (n && folder[n - 1] == '\\') folder[n - 1] = 0;
    if (GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES) CreateDirectoryA(folder, nullptr);
    return true;
}

// `name` in `folder`; false when the path does not fit.
bool InFolder(char (&path)[MAX_PATH], const char* folder, const char* name) {
    return JoinPath(path, sizeof path, folder, "\\") && JoinPath(path, sizeof path, path, name);
}

// One attempt at file `index`. A file that has no place to go is an error the user sees,
// never a file passed over.
Outcome Attempt(int index, const char* name) {
    char folder[MAX_PATH], destination[MAX_PATH], source[MAX_PATH], compressed[MAX_PATH];
    if (!DestinationFolder(name, folder, sizeof folder) || !InFolder(destination, folder, name))
        return AskRetry(kMsgNoDestination);
    int kind = LookUpSource(name, source, sizeof source);
    if (kind == kSourceOemSetup) return Outcome::Done;
    const char* target = destination;
    if (kind == kSourceCompressed) {
        char packedName[MAX_PATH];
        SubstitutedName(name, '_', packedName, sizeof packedName);
        if (!InFolder(compressed, folder, packedName)) return AskRetry(kMsgNoDestination);
        target = compressed;
    }
    int result = kind == kSourceMissing ? kCopyNoSource : BlockCopy(source, target);
    switch (result) {
    case kCopied:
        if (kind != kSourceCompressed) return Outcome::Done;
        return AfterExpansion(ExpandCopy(compressed, destination), source);
    case kCopyNoMemory: return AskRetry(kMsgNoMemory);
    case kCopyNoSource: {
        char disk[kTextField + kFileNameField + 4];
        DiskText(index, name, disk, sizeof disk);
        return RunInsertDiskDialog(disk) == 1 ? Outcome::Retry : Outcome::CancelAsked;
    }
    default:
        // A compressed copy put in place at the next start would never be expanded.
        if (kind == kSourceCompressed) return AskRetry(kMsgNoDestination);
        return CopyForNextStart(source, target) ? Outcome::Done : AskRetry(kMsgNoDestination);
    }
}

// Far-East systems show the status page three times more, under other names.
void CopyStatusPages() {
    const char* folder = S().productFolder;
    char source[MAX_PATH], copy[MAX_PATH];
    if (!JoinPath(source, sizeof source, folder, "pagestatus.DLL")) return;
    for (const char* name : {"pagedriverstatus.DLL", "pagebiosstatus.DLL", "pageboardstatus.DLL"}) {
        if (!JoinPath(copy, sizeof copy, folder, name) || BlockCopy(source, copy) != kCopied) return;
    }
}

} // namespace

void SubstitutedName(const char* name, char c, char* out, size_t size) {
    CopyCut(out, size, name);
    size_t length = strlen(out);
    const char* base = out;
    for (const char* p = out; *p; ++p)
        if (*p == '\\' || *p == ':') base = p + 1;
    const char* dot = strrchr(base, '.');
    char tail[5] = {0};
    if (!dot) {
        tail[0] = '.';
        tail[1] = tail[2] = tail[3] = c;
    } else {
        size_t extension = length - (size_t)(dot - out) - 1;
        if (extension >= 3) {
            out[dot - out + 3] = c;
            return;
        }
        for (size_t i = extension; i < 3; ++i) tail[i - extension] = c;
    }
    strncat(out, tail, size - length - 1);
}

int BlockCopy(const char* source, const char* destination) {
    HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if (in == INVALID_HANDLE_VALUE) return kCopyNoSource;
    BYTE* buffer = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, kBlock));
    if (!buffer) {
        CloseHandle(in);
        return kCopyNoMemory;
    }
    HANDLE out = CreateFileA(destination, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, 0);
    if (out == INVALID_HANDLE_VALUE) {
        LocalFree(buffer);
        CloseHandle(in);
        return kCopyNoDestination;
    }
    int result = kCopied;
    for (DWORD got = kBlock; got == kBlock;) {
        PumpMessages();
        DWORD wrote = 0;
        if (!ReadFile(in, buffer, kBlock, &got, nullptr)) {
            result = kCopyNoSource;
            break;
        }
        // A short or failed write is a destination that cannot be written.
        if (got && (!WriteFile(out, buffer, got, &wrote, nullptr) || wrote != got)) {
            result = kCopyNoDestination;
            break;
        }
    }
    FILETIME time;
    if (result == kCopied && GetFileTime(in, nullptr, nullptr, &time)) SetFileTime(out, &time, &time, &time);
    CloseHandle(out);
    CloseHandle(in);
    LocalFree(buffer);
    return result;
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage((int)msg.wParam);
            return;
        }
        if (S().status && IsDialogMessageA(S().status, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool RunCopyLoop() {
    State& s = S();
    char path[MAX_PATH];
    for (const char* old : {"modeswap.exe", "scanrate.exe", "lumetra.exe"}) {
        if (JoinPath(path, sizeof path, s.productFolder, old)) DeleteFileA(path);
    }
    SetStatusText(kMsgCopying);
    const int count = (int)QueryScript(s.script, kFileCount, 0, nullptr, 0);
    SendDlgItemMessageA(s.status, kCtlProgress, PBM_SETRANGE, 0, MAKELPARAM(0, count));
    for (int i = 0; i < count; ++i) {
        char name[kFileNameField], description[kTextField];
        QueryScript(s.script, kFileName, i, name, sizeof name);
        QueryScript(s.script, kFileDescription, i, description, sizeof description);
        ShowStatusFile(description);
        for (;;) {
            PumpMessages();
            if (s.cancel) return false;
            Outcome outcome = Attempt(i, name);
            if (outcome == Outcome::Done) break;
            if (outcome == Outcome::CancelAsked && ShowMessage(kMsgConfirmCancel, MB_YESNO | MB_ICONQUESTION) == IDYES)
                return false;
        }
        AdvanceProgress();
    }
    if (IsFarEastLocale()) CopyStatusPages();
    return true;
}

} // namespace setup
