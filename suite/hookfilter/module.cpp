// The library's string table and export table.
#include "hookfilter.h"
#include "plat/module.h"
#include "plat/resources.h"

namespace {

const ResString kStrings[] = {
    {16, "QX Lumetra Features"},
    {391, "Unable to load library #P1.  Error Number : #P2."},
    {393, "#P1 cannot find the #P2 file."},
    {422, "#P1 is operational only when a #P2 board "},
    {423, "is in use.  Please be sure that the #P2 "},
    {424, "is properly installed before using #P1."},
    {431, "Filter Initialization Successful"},
    {3344, "You must restart your computer before the new settings will take place.\n\n"
           "Do you want to restart your computer now?"},
};

const ModuleResources kResources = {RES_LIST(kStrings), RES_NONE, RES_NONE, RES_NONE, RES_NONE, RES_NONE};

} // namespace

DECLARE_MODULE_WITH_RESOURCES("hookfilter.DLL", LibMain, &kResources,
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_GETLUMETRAWORD, GetLumetraWord),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_SETLUMETRAWORD, SetLumetraWord),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_GETLUMETRALONG, GetLumetraLong),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_SETLUMETRALONG, SetLumetraLong),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_LIBMAIN, LibMain),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_GETLUMETRADIRECTORY, GetLumetraDirectory),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_ISHARDWAREOK, IsHardwareOk),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_GETFILTERERRORMESSAGE, GetFilterErrorMessage),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_LUMETRAFILTVERSION, LumetraFiltVersion),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_SETSCROLLINGFUNCTION, SetScrollingFunction),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_GETSCROLLINGFUNCTION, GetScrollingFunction),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_SUBSTITUTEPARAMETERS, SubstituteParameters),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_BUILDMULTIPLELINESTRING, BuildMultipleLineString))
