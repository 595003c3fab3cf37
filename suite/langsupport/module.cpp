// The library's resources (the language choice dialog) and export table.
#include "intl_state.h"
#include "langsupport.h"
#include "plat/module.h"
#include "plat/resources.h"

namespace {

// A popup with a caption; the language buttons are made at run time, and OK has no size.
const ResDialogItem kLanguageItems[] = {
    {"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON, 0, 0, 0, 0, 0},
};
const ResDialog kDialogs[] = {
    {ls::kLanguageDialog, nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 120, 40, "Language",
     "MS Sans Serif", 8, kLanguageItems, sizeof kLanguageItems / sizeof kLanguageItems[0], nullptr},
};

const ModuleResources kResources = {RES_NONE, RES_LIST(kDialogs), RES_NONE, RES_NONE, RES_NONE, RES_NONE};

} // namespace

DECLARE_MODULE_WITH_RESOURCES("langsupport.DLL", LangSupportEntry, &kResources,
                              MODULE_EXPORT_FN(LANGSUPPORT_ORD_HINSTALLINTLDLL, hInstallIntlDLL),
                              MODULE_EXPORT_FN(LANGSUPPORT_ORD_RELEASEINTLDLL, ReleaseIntlDLL),
                              MODULE_EXPORT_FN(LANGSUPPORT_ORD_GETINTLTEXTSTRING, GetIntlTextString),
                              (ModuleExport{LANGSUPPORT_ORD_SUBSTITUTEPARAMETERS, "SubstituteParameters",
                                            reinterpret_cast<void*>(&IntlSubstituteParameters)}),
                              MODULE_EXPORT_FN(LANGSUPPORT_ORD_BUILDINTLSTRING, BuildIntlString),
                              MODULE_EXPORT_FN(LANGSUPPORT_ORD_ASKFORLUMETRALANGUAGE, AskForLumetraLanguage),
                              MODULE_EXPORT_FN(LANGSUPPORT_ORD_LANGUAGELISTPROC, LanguageListProc))
