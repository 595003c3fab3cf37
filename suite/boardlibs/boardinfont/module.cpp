// The library's resources and export table.
#include <array>

#include "boardinfont.h"
#include "plat/module.h"
#include "plat/resources.h"

namespace {

const ResString kStrings[] = {
    {BOARDINFO_STRING_PRODUCT, "WinNT Halcyon Display Driver"},
};

// The installer's welcome picture: a 64 x 48 banner, dark blue at the top fading to teal,
// with a light band across the middle.
constexpr int kPictureWidth = 64, kPictureHeight = 48;
constexpr std::array<BYTE, kPictureWidth * kPictureHeight> MakePicture() {
    std::array<BYTE, kPictureWidth * kPictureHeight> p{};
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            p[y * kPictureWidth + x] = (y >= 20 && y < 28) ? 8 : (BYTE)(y * 8 / kPictureHeight);
    return p;
}
constexpr auto kPicture = MakePicture();
const DWORD kPicturePalette[] = {0x000040, 0x001050, 0x002060, 0x003070, 0x004080,
                                 0x005090, 0x0060A0, 0x0070B0, 0xE0E8F0};
const ResBitmap kBitmaps[] = {
    {BOARDINFO_BITMAP_WELCOME, nullptr, kPictureWidth, kPictureHeight, 8, kPicture.data(), kPicturePalette,
     sizeof kPicturePalette / sizeof kPicturePalette[0]},
};

const ModuleResources kResources = {RES_LIST(kStrings), RES_NONE, RES_NONE, RES_LIST(kBitmaps), RES_NONE, RES_NONE};

} // namespace

DECLARE_MODULE_WITH_RESOURCES("boardinfont.DLL", LibMain, &kResources,
                              MODULE_EXPORT_FN(BOARDINFO_ORD_WEP, WEP),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_LIBMAIN, LibMain),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_CHECKDRIVER, CheckDriver),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_CHECKENVIRONMENT, CheckEnvironment),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_CHECKHARDWARE, CheckHardware),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_GETVIEWDIMENSIONS, GetViewDimensions),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_GETMODULENUMBER, GetModuleNumber),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_GETENVIRONMENTERROR, GetEnvironmentError),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_GETHARDWARESTRINGTOTAL, GetHardwareStringTotal),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_GETHARDWARELABEL, GetHardwareLabel),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_GETHARDWARESTRING, GetHardwareString),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_GETBIOSSTRINGTOTAL, GetBiosStringTotal),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_GETBIOSLABEL, GetBiosLabel),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_GETBIOSSTRING, GetBiosString),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_DACSPEEDFROMBIOS, DACSpeedFromBIOS),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_GETDRIVERSTRINGTOTAL, GetDriverStringTotal),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_GETDRIVERLABEL, GetDriverLabel),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_GETDRIVERSTRING, GetDriverString),
                              MODULE_EXPORT_FN(BOARDINFO_ORD_GETDISKVERSION, GetDiskVersion))
