// LUMETRA.CFG, the board name, the product folders and the script's name.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <strings.h>

#include "setup.h"
#include "win32/registry.h"

namespace setup {

namespace {

constexpr const char* kDiskSection = "QX Setup Disk";
constexpr const char* kFeatureSection = "QX Feature Set";
// The fallback that marks a missing key; ReadConfiguration compares the board name against it.
constexpr const char* kNone = "NONE";

// The derive call receives the configuration path twice, then the board buffer and its size.
typedef void(WINAPI* DeriveBoardNameProc)(LPCSTR config, LPCSTR config2, LPSTR board, int size);

// Every read goes to configPath, so LocateConfiguration must have run first. The result is the
// number of characters copied, without the terminator.
DWORD Read(const char* section, const char* key, const char* fallback, char* out, DWORD size) {
    return GetPrivateProfileStringA(section, key, fallback, out, size, S().configPath);
}

// Numbered keys ("Feature 0", "Feature 1" …) into one buffer, until a key is missing, `max`
// values are read or the buffer is full; a value that the full buffer cut is not kept.
UINT ReadList(const char* prefix, char* text, size_t bytes, const char** values, size_t max) {
    // The board name is the section that holds the lists, so it must be read before ReadList runs.
    const char* board = S().config.boardName;
    size_t used = 0;
    UINT count = 0;
    while (count < max && used + 1 < bytes) {
        char key[32];
        snprintf(key, sizeof key, "%s %u", prefix, count);
        DWORD room = (DWORD)(bytes - used);
        DWORD n = Read(board, key, "", text + used, room);
        // A value that fills the room up to its last byte counts as cut, even when it fits
        // exactly. For example, with 10 bytes left, a 9-character value ends the list.
        if (n == 0 || n >= room - 1) break;
        values[count++] = text + used;
        // The next value starts after this one's terminator: "VGA" (n = 3) moves used on by 4.
        used += n + 1;
    }
    return count;
}

// An outside library of the setup disk may know the board when the file does not name it.
void DeriveBoardName() {
    HMODULE library = LoadLibraryA("lumetraini.dll");
    // Without the library the board name stays "NONE".
    if (!library) return;
    auto derive = reinterpret_cast<DeriveBoardNameProc>(GetProcAddress(library, "DeriveBoardName"));
    if (derive) derive(S().configPath, S().configPath, S().config.boardName, sizeof S().config.boardName);
    // Terminates the buffer whatever the derive call wrote into it.
    S().config.boardName[sizeof S().config.boardName - 1] = 0;
    FreeLibrary(library);
}

// The folder with exactly one trailing "\".
void WithBackslash(char* folder, size_t size) {
    size_t n = strlen(folder);
    // The backslash goes in only when it and the terminator both fit: with size 10, an 8-character
    // folder grows to 9 characters.
    if ((n == 0 || folder[n - 1] != '\\') && n + 1 < size) {
        folder[n] = '\\';
        folder[n + 1] = 0;
    }
}

// "Lumetra Directory" of the board's key: at most 144 bytes; a longer value counts as missing.
bool ProductFolderFromRegistry(char* out, size_t size) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, BoardKey().c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return false;
    char value[144];
    DWORD type = 0, bytes = sizeof value;
    LSTATUS e = RegQueryValueExA(k, "Lumetra Directory", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
    RegCloseKey(k);
    // The value must be a non-empty, terminated string. A value too big for the 144 bytes makes
    // the query fail, so it counts as missing.
    if (e != ERROR_SUCCESS || type != REG_SZ || bytes == 0 || value[bytes - 1] != 0 || !value[0]) return false;
    CopyCut(out, size, value);
    WithBackslash(out, size);
    return true;
}

} // namespace

bool LocateConfiguration() {
    State& s = S();
    DWORD n = GetModuleFileNameA(s.instance, s.programFolder, sizeof s.programFolder);
    // A failed or cut module path empties the folder rather than keeping a partial one.
    if (n == 0 || n >= sizeof s.programFolder) s.programFolder[0] = 0;
    char* slash = strrchr(s.programFolder, '\\');
    // The folder keeps its trailing backslash.
    if (slash) slash[1] = 0;
    else s.programFolder[0] = 0;
    if (!JoinPath(s.configPath, sizeof s.configPath, s.programFolder, "LUMETRA.CFG")) return false;
    DWORD attributes = GetFileAttributesA(s.configPath);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ReadConfiguration() {
    Configuration& c = S().config;
    Read(kDiskSection, "Windows Version", "3.10", c.windowsVersion, sizeof c.windowsVersion);
    c.spaceNeededKb = GetPrivateProfileIntA(kDiskSection, "Space Needed", 2000, S().configPath);
    Read(kDiskSection, "Setup File", kNone, c.scriptName, sizeof c.scriptName);
    Read(kFeatureSection, "Board Name", kNone, c.boardName, sizeof c.boardName);
    // The library is tried only when the key is absent or literally "NONE".
    if (strcmp(c.boardName, kNone) == 0) DeriveBoardName();
    // The setup name falls back to the board name.
    Read(kFeatureSection, "Setup Name", c.boardName, c.setupName, sizeof c.setupName);
    Read(c.boardName, "Hardware Information", kNone, c.hardwareInformation, sizeof c.hardwareInformation);
    Read(c.boardName, "Resolution Information", kNone, c.resolutionInformation, sizeof c.resolutionInformation);
    Read(c.boardName, "Sync Library", kNone, c.syncLibrary, sizeof c.syncLibrary);
    Read(c.boardName, "Zoom Library", kNone, c.zoomLibrary, sizeof c.zoomLibrary);
    c.featureCount = ReadList("Feature", c.featureText, sizeof c.featureText, c.features, kMaxFeatures);
    c.execAppCount = ReadList("ExecApp", c.execAppText, sizeof c.execAppText, c.execApps, kMaxExecApps);
}

void ChooseFolders() {
    State& s = S();
    GetWindowsDirectoryA(s.windowsFolder, sizeof s.windowsFolder);
    GetSystemDirectoryA(s.systemFolder, sizeof s.systemFolder);
    for (char* folder : {s.windowsFolder, s.systemFolder}) {
        size_t n = strlen(folder);
        // Drops a trailing backslash except on a root such as "C:\" (3 characters): "C:\WINDOWS\"
        // becomes "C:\WINDOWS".
        if (n > 3 && folder[n - 1] == '\\') folder[n - 1] = 0;
    }
    CopyCut(s.fixedProductFolder, sizeof s.fixedProductFolder, s.windowsFolder);
    WithBackslash(s.fixedProductFolder, sizeof s.fixedProductFolder);
    AppendCut(s.fixedProductFolder, sizeof s.fixedProductFolder, "CORVANE\\");
    // A folder recorded in the registry wins over the fixed one under the Windows folder.
    if (!ProductFolderFromRegistry(s.productFolder, sizeof s.productFolder))
        CopyCut(s.productFolder, sizeof s.productFolder, s.fixedProductFolder);
    s.script.destinations = ScriptFolders{s.systemFolder, s.windowsFolder, s.productFolder};
}

bool WindowsVersionAccepted(DWORD running, const char* configured) {
    unsigned major = 0, minor = 0;
    const char* p = configured;
    while (*p >= '0' && *p <= '9') major = major * 10 + (unsigned)(*p++ - '0');
    // Any single non-digit character is skipped as the separator.
    if (*p) ++p; // one separator
    while (*p >= '0' && *p <= '9') minor = minor * 10 + (unsigned)(*p++ - '0');
    // The low byte of the running version is the major number and the next byte is the minor. The
    // version is accepted when the running one is no newer: "3.10" accepts 3.10 but not 3.95, and
    // "3.1" reads as minor 1, so it rejects 3.10.
    unsigned runMajor = LOBYTE(running), runMinor = HIBYTE(LOWORD(running));
    return !(runMajor > major || (runMajor == major && runMinor > minor));
}

void ScriptName(char* out, size_t size) {
    const State& s = S();
    // A landeploy run always uses its own script, whatever the language.
    if (s.landeploy) {
        CopyCut(out, size, "LANDEPLOY.INF");
        return;
    }
    char language[8];
    GetProfileStringA("intl", "sLanguage", "ENU", language, sizeof language);
    // The language comes from win.ini's intl section, defaults to ENU and is compared without
    // regard to case.
    if (strcasecmp(language, "JPN") != 0) {
        CopyCut(out, size, s.config.scriptName);
        return;
    }
    char font[64];
    GetPrivateProfileStringA("DefaultFont", "FontPackage", "PS55DEF.FON", font, sizeof font, "WIFEMAN.INI");
    // On Japanese systems the font package decides the key: the default PS55DEF.FON chooses the
    // "I" script, any other package the "M" one.
    const char* key = strcmp(font, "PS55DEF.FON") == 0 ? "JPN/I Setup File" : "JPN/M Setup File";
    char name[20];
    // A missing key falls back to the configured script name, read into 20 bytes.
    GetPrivateProfileStringA(kDiskSection, key, s.config.scriptName, name, sizeof name, s.configPath);
    CopyCut(out, size, name);
}

} // namespace setup
