// Registration after copying: the suite's registry, earlier shell handlers of the features,
// the program group and its shortcuts, the Startup shortcut, WIN.INI's load line and the
// uninstall entry.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <strings.h>

#include "setup.h"
#include "win32/registry.h"
#include "win32/shell.h"

namespace setup {

namespace {

constexpr const char* kClass = "Corvane Information";
constexpr const char* kCurrentSettings = "SOFTWARE\\Corvane\\Current Settings";
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumetra IV";
constexpr const char* kResidentProgram = "residentnt.EXE";
constexpr const char* kReadMeEntry = "NOTEPAD.EXE CORVANE\\READ_ME.TXT";

HKEY CreateKey(const char* path, const char* className) {
    HKEY key = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, const_cast<char*>(className), REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 0;
    return key;
}

void SetString(HKEY key, const char* name, const char* value) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), (DWORD)strlen(value) + 1);
}

// A value of the product folder and a file name in it.
void SetProductPath(HKEY key, const char* name, const char* file) {
    std::string path = std::string(S().productFolder) + file;
    SetString(key, name, path.c_str());
}

// Only a class id of the registry's own form {8-4-4-4-12 hexadecimal digits} names a class
// registration; anything else (an empty value above all) would name CLSID itself or a key
// that is not a class.
bool IsClassId(const char* text) {
    static const char kForm[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    if (strlen(text) != sizeof kForm - 1) return false;
    for (size_t i = 0; kForm[i]; ++i) {
        if (kForm[i] == 'x' ? !isxdigit((unsigned char)text[i]) : text[i] != kForm[i]) return false;
    }
    return true;
}

// The class registration goes with its subkeys (InprocServer32 …), which the registry will
// not delete under a key. The subkeys are listed once and each is tried once, so the walk
// ends whatever the registry answers: a subkey that will not go leaves its parent in place.
void DeleteTree(HKEY root, const std::string& path) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    std::vector<std::string> children;
    char child[256];
    for (DWORD i = 0; RegEnumKeyA(key, i, child, sizeof child) == ERROR_SUCCESS; ++i) children.push_back(child);
    RegCloseKey(key);
    for (const std::string& name : children) DeleteTree(root, path + "\\" + name);
    RegDeleteKeyA(root, path.c_str());
}

// The feature name: the configured value up to its first comma. A value without a name
// ("Feature 3=,nameless.DLL") is no feature: its value or handler key would be the key's own.
std::string FeatureName(const char* value) {
    const char* comma = strchr(value, ',');
    return comma ? std::string(value, (size_t)(comma - value)) : std::string(value);
}

bool SaveShortcut(IShellLinkA* link, const char* file) {
    IPersistFile* persist = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) return false;
    WCHAR wide[MAX_PATH];
    bool saved = MultiByteToWideChar(CP_ACP, 0, file, -1, wide, MAX_PATH) > 0 && SUCCEEDED(persist->Save(wide, TRUE));
    persist->Release();
    return saved;
}

struct Shortcut {
    std::string target, arguments, description, workingDirectory;
    int showCommand = SW_SHOWNORMAL;
};

bool CreateShortcut(const Shortcut& s, const char* file) {
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return false;
    link->SetPath(s.target.c_str());
    if (!s.arguments.empty()) link->SetArguments(s.arguments.c_str());
    link->SetDescription(s.description.c_str());
    link->SetWorkingDirectory(s.workingDirectory.c_str());
    link->SetShowCmd(s.showCommand);
    bool saved = SaveShortcut(link, file);
    link->Release();
    return saved;
}

// The shortcut of one "[PM Info]" entry.
void CreateGroupEntry(int entry, const std::string& group) {
    State& s = S();
    char program[kProgramField], description[kTextField];
    QueryScript(s.script, kProgram, entry, program, sizeof program);
    QueryScript(s.script, kProgramDescription, entry, description, sizeof description);
    // The description names the shortcut's file in the group's folder, and nowhere else.
    if (!IsPlainName(description)) return;
    Shortcut link;
    link.description = description;
    link.workingDirectory = s.productFolder;
    if (strcasecmp(program, kReadMeEntry) == 0) {
        link.target = "NOTEPAD.EXE";
        link.arguments = "\"" + std::string(s.productFolder) + "READ_ME.TXT\"";
    } else {
        size_t name = strcspn(program, " \t");
        char folder[MAX_PATH];
        snprintf(folder, sizeof folder, "%.*s", (int)name, program);
        QueryScript(s.script, kDestinationOf, 0, folder, sizeof folder);
        if (!folder[0]) CopyCut(folder, sizeof folder, s.windowsFolder);
        link.target = folder;
        if (link.target.back() != '\\') link.target += '\\';
        link.target.append(program, name);
        const char* arguments = program + name + strspn(program + name, " \t");
        link.arguments = arguments;
    }
    CreateShortcut(link, (group + "\\" + description + ".lnk").c_str());
}

} // namespace

std::string BoardKey() { return std::string("SOFTWARE\\Corvane\\") + S().config.boardName; }

bool CreateProgramGroup() {
    State& s = S();
    HCURSOR old = SetCursor(LoadCursorA(0, IDC_WAIT));
    CoInitialize(nullptr);
    LPITEMIDLIST list = nullptr;
    char programs[MAX_PATH];
    bool found = SUCCEEDED(SHGetSpecialFolderLocation(s.background, CSIDL_COMMON_PROGRAMS, &list)) &&
                 SHGetPathFromIDListA(list, programs);
    if (list) {
        LPMALLOC malloc = nullptr;
        if (SUCCEEDED(SHGetMalloc(&malloc))) malloc->Free(list);
    }
    char name[kTextField];
    QueryScript(s.script, kGroupName, 0, name, sizeof name);
    // The group is a folder of the programs folder, as a shortcut is a file of the group: a
    // name that leads elsewhere makes no group.
    const bool made = found && IsPlainName(name);
    if (made) {
        std::string group = std::string(programs) + "\\" + name;
        CreateDirectoryA(group.c_str(), nullptr);
        const int count = (int)QueryScript(s.script, kProgramCount, 0, nullptr, 0);
        for (int i = 0; i < count; ++i) CreateGroupEntry(i, group);
    }
    CoUninitialize();
    SetCursor(old);
    return made;
}

void WriteRegistry() {
    State& s = S();
    const Configuration& c = s.config;
    if (HKEY key = CreateKey(kCurrentSettings, kClass)) {
        SetString(key, "Board Name", c.boardName);
        RegCloseKey(key);
    }
    std::string board = BoardKey();
    if (HKEY key = CreateKey(board.c_str(), kClass)) {
        SetProductPath(key, "Hardware Information", c.hardwareInformation);
        SetProductPath(key, "Resolution Data File", c.resolutionInformation);
        SetProductPath(key, "Sync Library", c.syncLibrary);
        SetProductPath(key, "Zoom Library", c.zoomLibrary);
        RegCloseKey(key);
    }
    HKEY features = CreateKey((board + "\\Features").c_str(), kClass);
    if (!features) return;
    for (UINT i = 0; i < c.featureCount; ++i) {
        const char* comma = strchr(c.features[i], ',');
        std::string name = FeatureName(c.features[i]);
        if (comma && !name.empty()) SetProductPath(features, name.c_str(), comma + 1);
    }
    if (IsFarEastLocale()) {
        SetProductPath(features, "Driver Status", "pagedriverstatus.DLL");
        SetProductPath(features, "Bios Status", "pagebiosstatus.DLL");
        SetProductPath(features, "Hardware Status", "pageboardstatus.DLL");
        RegDeleteValueA(features, "Status");
    }
    RegCloseKey(features);
}

void RemoveOldHandlers() {
    const Configuration& c = S().config;
    for (const char* sheet : {"Display", "Mouse", "KeyBoard"}) {
        for (UINT i = 0; i < c.featureCount; ++i) {
            std::string name = FeatureName(c.features[i]);
            if (name.empty()) continue;
            std::string path = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Controls Folder\\") + sheet +
                               "\\Shellex\\PropertySheetHandlers\\" + name;
            HKEY key;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
            char classId[100] = "";
            DWORD type = 0, size = sizeof classId;
            LSTATUS e = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(classId), &size);
            RegCloseKey(key);
            if (e == ERROR_SUCCESS && type == REG_SZ && size > 0 && classId[size - 1] == 0 && IsClassId(classId))
                DeleteTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + classId);
            DeleteTree(HKEY_LOCAL_MACHINE, path);
        }
    }
}

void SetResolutionCapping() {
    if (HKEY key = CreateKey(kCurrentSettings, kClass)) {
        SetString(key, "Resolution Capping", "ON");
        RegCloseKey(key);
    }
}

void CreateStartupShortcut() {
    State& s = S();
    char startup[256] = "";
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        DWORD type = 0, size = sizeof startup;
        if (RegQueryValueExA(key, "Startup", nullptr, &type, reinterpret_cast<BYTE*>(startup), &size) != ERROR_SUCCESS ||
            type != REG_SZ || size == 0 || startup[size - 1] != 0)
            startup[0] = 0;
        RegCloseKey(key);
    }
    // Without a Startup folder there is no place for the shortcut (the bare name would put it
    // at the root of the current drive).
    if (!startup[0]) return;
    std::string file = startup;
    if (file.back() != '\\') file += '\\';
    file += "Lumetra.lnk";
    Shortcut link;
    link.target = std::string(s.productFolder) + kResidentProgram;
    link.description = "residentnt";
    link.workingDirectory = s.productFolder;
    link.workingDirectory.pop_back();
    link.showCommand = SW_SHOWMINNOACTIVE;
    CoInitialize(nullptr);
    CreateShortcut(link, file.c_str());
    CoUninitialize();
}

void CleanWinIniLoad() {
    constexpr DWORD kSize = 256;
    char load[kSize];
    DWORD n = GetProfileStringA("windows", "load", "", load, kSize);
    // A value the buffer cut is left alone: writing it back would lose its end.
    if (n >= kSize - 1) return;
    std::string kept;
    bool changed = false;
    for (const char* p = load; *p;) {
        const char* blank = strchr(p, ' ');
        std::string entry(p, blank ? (size_t)(blank - p) : strlen(p));
        std::string lower = entry;
        for (char& ch : lower) ch = (char)tolower((unsigned char)ch);
        if (lower.find("residentnt.exe") != std::string::npos) {
            changed = true; // the entry goes with the blank before it
        } else {
            if (p != load) kept += ' ';
            kept += entry;
        }
        if (!blank) break;
        p = blank + 1;
    }
    if (!kept.empty() && kept[0] == ' ') kept.erase(0, 1);
    if (changed) WriteProfileStringA("windows", "load", kept.c_str());
}

void WriteUninstallEntry() {
    State& s = S();
    std::string program = std::string(s.productFolder) + "REMOVENT.EXE";
    DWORD attributes = GetFileAttributesA(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    HKEY key = CreateKey(kUninstallKey, nullptr);
    if (!key) return;
    SetString(key, "DisplayName", "Lumetra IV");
    // A command line: the path is quoted, as it may hold blanks.
    SetString(key, "UninstallString", ("\"" + program + "\"").c_str());
    RegCloseKey(key);
}

} // namespace setup
