// SHELL32, OLE32 and COMCTL32: shell link files in the documented format, the common programs
// folder, and the progress bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lnk_reader.h"
#include "machine_root.h"
#include "plat/gdi.h"
#include "plat/machine.h"
#include "plat/user.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/registry.h"
#include "win32/shell.h"

namespace fs = std::filesystem;

namespace {

// Each test runs against its own temporary machine root, with USER reset and COM initialised on
// the thread; TearDown undoes them in the reverse order, so a test that calls CoUninitialize must
// call CoInitialize again before it ends, leaving one initialisation for TearDown to undo.
class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        PlatSetMachineRoot(root_.path().c_str());
        PlatUserReset();
        // A failed assertion here stops the test body from running, but TearDown still runs.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        PlatUserReset();
        PlatSetMachineRoot(nullptr);
    }

    // Reads the whole file, relative to the machine root, as raw bytes; if the file cannot be
    // opened, the result is empty.
    std::vector<uint8_t> Read(const std::string& rel) {
        std::ifstream in(root_.c(rel), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // On failure the expectation is recorded and link stays nullptr, which each caller asserts
    // against before using it.
    IShellLinkA* NewLink() {
        IShellLinkA* link = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)),
                  S_OK);
        return link;
    }

    // Saves through the link's IPersistFile; if QueryInterface fails, its result is returned
    // without touching persist, otherwise the interface it added a reference to is released.
    HRESULT Save(IShellLinkA* link, const std::u16string& file) {
        IPersistFile* persist = nullptr;
        HRESULT hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
        EXPECT_EQ(hr, S_OK);
        if (FAILED(hr)) return hr;
        hr = persist->Save(file.c_str(), TRUE);
        persist->Release();
        return hr;
    }

    static uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
        // Little-endian read of four bytes; the top byte is widened first so the shift by 24 stays
        // unsigned. For example, 4C 00 00 00 gives 0x4C. The caller must keep at + 3 inside b.
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
    }

    TempMachineRoot root_;
};

TEST_F(Shell, InstancesNeedTheThreadInitialised) {
    CoUninitialize();
    IShellLinkA* link = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(link, nullptr);
    CoInitialize(nullptr);
    // A valid id that no class is registered under, as opposed to the uninitialised thread above.
    EXPECT_EQ(CoCreateInstance(IID_IMalloc, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)),
              REGDB_E_CLASSNOTREG);
}

TEST_F(Shell, ALinkToALocalFileIsWrittenInTheDocumentedFormat) {
    fs::create_directories(root_.c("WINDOWS/CORVANE"));
    // The target is given 1234 bytes and the volume a label, so the header's size field and the
    // link information have known values to compare.
    std::ofstream(root_.c("WINDOWS/CORVANE/residentnt.EXE")) << std::string(1234, 'r');
    PlatSetVolumeLabel('C', "SYSTEM");
    IShellLinkA* link = NewLink();
    ASSERT_NE(link, nullptr);
    link->SetPath("C:\\WINDOWS\\CORVANE\\residentnt.EXE");
    link->SetDescription("residentnt");
    link->SetWorkingDirectory("C:\\WINDOWS\\CORVANE");
    link->SetArguments("/quiet");
    link->SetShowCmd(SW_SHOWMINNOACTIVE);
    ASSERT_EQ(Save(link, u"C:\\Lumetra.lnk"), S_OK);
    link->Release();

    std::vector<uint8_t> b = Read("Lumetra.lnk");
    ASSERT_GE(b.size(), 0x4Cu);
    // The header, field by field at the format's offsets.
    EXPECT_EQ(U32At(b, 0x00), 0x4Cu);
    // The 16 bytes after the header size are compared exactly as stored.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4, b.begin() + 20),
              (std::vector<uint8_t>{0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}));
    EXPECT_EQ(U32At(b, 0x14), 0x02u | 0x04 | 0x10 | 0x20 | 0x80); // link info, name, working dir, arguments, Unicode
    EXPECT_EQ(U32At(b, 0x18), (uint32_t)FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_NE(U32At(b, 0x2C) | U32At(b, 0x30), 0u) << "the target's write time";
    EXPECT_EQ(U32At(b, 0x34), 1234u);
    // 7 is the SW_SHOWMINNOACTIVE set above, kept as given.
    EXPECT_EQ(U32At(b, 0x3C), 7u);
    // The flags carry no item id list bit (0x01), so link information starts right after the
    // 0x4C-byte header; the +4 skips its total-size field and lands on its header size.
    EXPECT_EQ(U32At(b, 0x4C + 4), 0x1Cu) << "link information header size";

    tools::LinkFileContents read;
    std::string error;
    ASSERT_TRUE(tools::ReadLinkFile(b, read, error)) << error;
    EXPECT_EQ(read.localBasePath, "C:\\WINDOWS\\CORVANE\\residentnt.EXE");
    EXPECT_EQ(read.driveType, (uint32_t)DRIVE_FIXED);
    EXPECT_EQ(read.volumeLabel, "SYSTEM");
    EXPECT_EQ(read.description, "residentnt");
    EXPECT_EQ(read.workingDirectory, "C:\\WINDOWS\\CORVANE");
    EXPECT_EQ(read.arguments, "/quiet");
    // The file's last four bytes are zero.
    EXPECT_EQ(U32At(b, b.size() - 4), 0u) << "the terminal block ends the file";
}

TEST_F(Shell, LinksKeepOnlyTheShowCommandsTheFormatKnowsAndRelativeTargets) {
    IShellLinkA* link = NewLink();
    ASSERT_NE(link, nullptr);
    link->SetPath("NOTEPAD.EXE");
    // SW_SHOW is set but read back below as SW_SHOWNORMAL.
    link->SetShowCmd(SW_SHOW);
    ASSERT_EQ(Save(link, u"C:\\Notes.lnk"), S_OK);
    // Saving into a folder that does not exist fails, and the file saved first is what gets read.
    EXPECT_NE(Save(link, u"C:\\NoSuchFolder\\Notes.lnk"), S_OK);
    link->Release();
    std::vector<uint8_t> b = Read("Notes.lnk");
    tools::LinkFileContents read;
    std::string error;
    ASSERT_TRUE(tools::ReadLinkFile(b, read, error)) << error;
    EXPECT_EQ(read.flags, 0x08u | 0x80u) << "a relative path and no link information";
    EXPECT_EQ(read.relativePath, "NOTEPAD.EXE");
    EXPECT_EQ(read.showCommand, (uint32_t)SW_SHOWNORMAL);
}

TEST_F(Shell, TheCommonProgramsFolderComesFromTheShellFolders) {
    LPITEMIDLIST list = nullptr;
    // At this point the registry holds no Common Programs value.
    EXPECT_EQ(SHGetSpecialFolderLocation(0, CSIDL_COMMON_PROGRAMS, &list), E_FAIL) << "no value";

    const char* path = "C:\\WINDOWS\\Profiles\\All Users\\Start Menu\\Programs";
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Common Programs", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), (DWORD)strlen(path) + 1);
    RegCloseKey(key);
    // The value now names a folder that is not yet on disk, so the lookup still fails.
    EXPECT_EQ(SHGetSpecialFolderLocation(0, CSIDL_COMMON_PROGRAMS, &list), E_FAIL) << "the folder is missing";

    fs::create_directories(root_.c("WINDOWS/Profiles/All Users/Start Menu/Programs"));
    ASSERT_EQ(SHGetSpecialFolderLocation(0, CSIDL_COMMON_PROGRAMS, &list), S_OK);
    char got[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(list, got));
    EXPECT_STREQ(got, path);
    LPMALLOC malloc = nullptr;
    ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
    // The ID list came from the shell's allocator and is given back through it.
    malloc->Free(list);
}

TEST_F(Shell, TheProgressBarFillsItsShareOfTheRange) {
    InitCommonControls();
    HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 10, 0, 0, 0, nullptr);
    ASSERT_NE(bar, 0u);
    // The result packs the previous range, 0 in the low word and 100 in the high word, while the
    // range becomes 0..4.
    EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 4)), MAKELONG(0, 100));
    // PBM_DELTAPOS returns the position before the move: 0 here, then 1.
    EXPECT_EQ(SendMessageA(bar, PBM_DELTAPOS, 1, 0), 0);
    EXPECT_EQ(SendMessageA(bar, PBM_DELTAPOS, 1, 0), 1);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 2);
    // PBM_STEPIT also returns the previous position, 2; the step would carry past the top of 0..4,
    // so the position is held at 4.
    EXPECT_EQ(SendMessageA(bar, PBM_STEPIT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 4) << "held at the end of the range";

    // Position 1 of 0..4 is a quarter of the range.
    SendMessageA(bar, PBM_SETPOS, 1, 0);
    HDC screen = GetDC(0);
    // The bar is painted into a 100 x 10 bitmap bound as its window surface, so its pixels can be
    // read back through a memory DC.
    HBITMAP surface = CreateCompatibleBitmap(screen, 100, 10);
    ReleaseDC(0, screen);
    PlatGdiSetWindowSurface(bar, surface);
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
    HDC memory = CreateCompatibleDC(0);
    SelectObject(memory, surface);
    // A quarter of the 98 pixels inside the edge is filled, up to x 26.
    EXPECT_EQ(GetPixel(memory, 25, 5), GetSysColor(COLOR_HIGHLIGHT)) << "a quarter is filled";
    EXPECT_EQ(GetPixel(memory, 26, 5), GetSysColor(COLOR_BTNFACE));
    // In blocks of 5 pixels (two thirds of the 8 inside the edge), 2 apart, within a sunken edge.
    EXPECT_EQ(GetPixel(memory, 2, 5), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(memory, 7, 5), GetSysColor(COLOR_BTNFACE)) << "a gap";
    EXPECT_EQ(GetPixel(memory, 9, 5), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(memory, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(memory, 99, 9), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The surface is detached from the window before the bitmap is deleted.
    PlatGdiSetWindowSurface(bar, 0);
    DeleteDC(memory);
    DeleteObject(surface);
    DestroyWindow(bar);
}

} // namespace
