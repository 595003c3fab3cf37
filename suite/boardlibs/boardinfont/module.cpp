// The library's resources and export table.
#include "boardinfont.h"
#include "plat/module.h"
#include "plat/resources.h"

namespace {

// The product name string resource, keyed by BOARDINFO_STRING_PRODUCT.
const ResString kStrings[] = {
    {BOARDINFO_STRING_PRODUCT, "WinNT Halcyon Display Driver"},
};

// The installer's welcome picture (bitmap 501): the board family's name over a drawing of the
// board, dark on white, since setup combines it with its dialog by SRCAND; drawn when the
// library is built (suite/artwork/welcome.cpp).
#include "boardinfont_art.inc"

// Lists the strings and the artwork from the included file in their slots of the resource table;
// the RES_NONE slots carry nothing.
const ModuleResources kResources = {RES_LIST(kStrings), RES_NONE, RES_NONE, RES_LIST(kArtwork), RES_NONE, RES_NONE};

} // namespace

// Names the library, makes LibMain its entry and attaches kResources. It then pairs each export
// ordinal constant with its function, for example GETDISKVERSION with the DISKLABEL.TXT reader and
// GETDRIVERSTRING with the driver rows. A caller that binds by number gets whatever function sits
// at that ordinal, so an ordinal must keep its pairing.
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
