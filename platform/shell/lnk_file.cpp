// Shell link files in the documented binary format.
#include "lnk_file.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "win32/kernel.h"
#include "win32/ole.h"
#include "win32/shell.h"

namespace shell {

namespace {

// LinkFlags
constexpr uint32_t kHasLinkInfo = 0x02;
constexpr uint32_t kHasName = 0x04;
constexpr uint32_t kHasRelativePath = 0x08;
constexpr uint32_t kHasWorkingDir = 0x10;
constexpr uint32_t kHasArguments = 0x20;
constexpr uint32_t kHasIconLocation = 0x40;
constexpr uint32_t kIsUnicode = 0x80;
// LinkInfoFlags
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x01;

constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr uint32_t kVolumeIdHeaderSize = 0x10;

// Only the shown states the format keeps; any other is stored as normal.
uint32_t StoredShowCommand(int show) {
    return show == 3 /* SW_SHOWMAXIMIZED */ || show == 7 /* SW_SHOWMINNOACTIVE */ ? (uint32_t)show : 1u;
}

struct Writer {
    std::vector<uint8_t> bytes;
    void U16(uint32_t v) {
        bytes.push_back(v & 0xFF);
        bytes.push_back(v >> 8 & 0xFF);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Raw(const void* p, size_t n) { bytes.insert(bytes.end(), (const uint8_t*)p, (const uint8_t*)p + n); }
    void Ansi(const std::string& s) { Raw(s.c_str(), s.size() + 1); }
    // A counted string: the count of UTF-16 characters, then the characters, no terminator.
    void Counted(const std::string& s) {
        U16((uint32_t)s.size());
        for (unsigned char c : s) U16(c);
    }
    void PatchU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = (uint8_t)(v >> (8 * i));
    }
};

bool HasDrive(const std::string& path) {
    return path.size() >= 3 && isalpha((unsigned char)path[0]) && path[1] == ':' && path[2] == '\\';
}

void WriteLinkInfo(Writer& w, const std::string& path) {
    const std::string root = path.substr(0, 3);
    char label[MAX_PATH] = "";
    DWORD serial = 0;
    GetVolumeInformationA(root.c_str(), label, sizeof label, &serial, nullptr, nullptr, nullptr, 0);
    const size_t start = w.bytes.size();
    const uint32_t volumeSize = kVolumeIdHeaderSize + (uint32_t)strlen(label) + 1;
    const uint32_t localPathOffset = kLinkInfoHeaderSize + volumeSize;
    const uint32_t suffixOffset = localPathOffset + (uint32_t)path.size() + 1;
    w.U32(0); // LinkInfoSize, patched below
    w.U32(kLinkInfoHeaderSize);
    w.U32(kVolumeIdAndLocalBasePath);
    w.U32(kLinkInfoHeaderSize); // VolumeIDOffset
    w.U32(localPathOffset);
    w.U32(0); // CommonNetworkRelativeLinkOffset
    w.U32(suffixOffset);
    w.U32(volumeSize);
    w.U32(GetDriveTypeA(root.c_str()));
    w.U32(serial);
    w.U32(kVolumeIdHeaderSize); // VolumeLabelOffset
    w.Ansi(label);
    w.Ansi(path);
    w.Ansi(""); // CommonPathSuffix
    w.PatchU32(start, (uint32_t)(w.bytes.size() - start));
}

} // namespace

std::vector<uint8_t> BuildLinkFile(const LinkData& link) {
    const bool local = HasDrive(link.path);
    uint32_t flags = kIsUnicode | (local ? kHasLinkInfo : kHasRelativePath);
    if (!link.description.empty()) flags |= kHasName;
    if (!link.workingDirectory.empty()) flags |= kHasWorkingDir;
    if (!link.arguments.empty()) flags |= kHasArguments;
    if (!link.iconPath.empty()) flags |= kHasIconLocation;

    WIN32_FIND_DATAA target{};
    HANDLE find = local ? FindFirstFileA(link.path.c_str(), &target) : INVALID_HANDLE_VALUE;
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    else target = WIN32_FIND_DATAA{};

    Writer w;
    w.U32(kHeaderSize);
    w.Raw(&CLSID_ShellLink, sizeof CLSID_ShellLink);
    w.U32(flags);
    w.U32(target.dwFileAttributes);
    for (const FILETIME& t : {target.ftCreationTime, target.ftLastAccessTime, target.ftLastWriteTime}) {
        w.U32(t.dwLowDateTime);
        w.U32(t.dwHighDateTime);
    }
    w.U32(target.nFileSizeLow);
    w.U32((uint32_t)link.iconIndex);
    w.U32(StoredShowCommand(link.showCommand));
    w.U16(link.hotkey);
    w.U16(0);
    w.U32(0);
    w.U32(0);

    if (local) WriteLinkInfo(w, link.path);
    if (flags & kHasName) w.Counted(link.description);
    if (flags & kHasRelativePath) w.Counted(link.path);
    if (flags & kHasWorkingDir) w.Counted(link.workingDirectory);
    if (flags & kHasArguments) w.Counted(link.arguments);
    if (flags & kHasIconLocation) w.Counted(link.iconPath);
    w.U32(0); // terminal block
    return w.bytes;
}

} // namespace shell
