// The library's string table and export table.
#include "hookfilter.h"
#include "plat/module.h"
#include "plat/resources.h"

namespace {

// Each entry pairs a string id with its text, which LoadStringA reads back by that id. The #P1 and
// #P2 markers are placeholders that SubstituteParameters fills in. Ids 422, 423 and 424 read as
// one sentence cut into three parts, each well under the 199 characters that
// BuildMultipleLineString takes from one string. A caller gets the whole sentence by passing those
// three ids in order, and the single spaces at the part ends keep the words apart once joined.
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

// Only the string list is filled in; every other resource slot is RES_NONE, so these strings are
// the library's only resources.
const ModuleResources kResources = {RES_LIST(kStrings), RES_NONE, RES_NONE, RES_NONE, RES_NONE, RES_NONE};

} // namespace

// Each MODULE_EXPORT_FN binds a HOOKFILTER_ORD_ ordinal to the function of that name. LibMain is
// given both as the entry and as an export of its own. The export named SubstituteParameters here
// is the bounded form in text.cpp, which writes into a separate destination of a given capacity.
// The langsupport export of the same name instead rewrites its text in place.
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
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_INSTALLFEATURES, InstallFeatures),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_DEINSTALLFEATURES, DeinstallFeatures),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_GETFEATUREHANDLES, GetFeatureHandles),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_RESETFILTER, ResetFilter),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_ADDKEYBOARDPROC, AddKeyBoardProc),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_RESETFUNCTIONKEYS, ResetFunctionKeys),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_ENABLEFUNCTIONKEYS, EnableFunctionKeys),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_DISABLEFUNCTIONKEYS, DisableFunctionKeys),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_GETKEYMODULE, GetKeyModule),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_GETKEYEXPORT, GetKeyExport),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_GETKEYCONTROLVALUE, GetKeyControlValue),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_ADDGETMESSAGEPROC, AddGetMessageProc),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_RESETGETMESSAGE, ResetGetMessage),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_NOTIFYVIEWCHANGE, NotifyViewChange),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_SETPLACEWINDOWSFILTER, SetPlaceWindowsFilter),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_GETMSGSCROLLPROC, GetMsgScrollProc),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_GETMSGMOUSEPROC, GetMsgMouseProc),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_CALLWNDSCROLLPROC, CallWndScrollProc),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_CALLWNDMOUSEPROC, CallWndMouseProc),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_KEYBOARDPROC, KeyboardProc),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_SUBSTITUTEPARAMETERS, SubstituteParameters),
                              MODULE_EXPORT_FN(HOOKFILTER_ORD_BUILDMULTIPLELINESTRING, BuildMultipleLineString))
