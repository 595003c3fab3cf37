// A German language resource library: resources only, with the validity mark.
#include "plat/module.h"
#include "plat/resources.h"

namespace {
const ResString kStrings[] = {
    {160, "Deutsch"},
    {162, "QX International"},
    {165, "LM95DEU"},
    {296, "Sprache"},
    {391, "Bibliothek #P1 nicht ladbar.  Fehlernummer : #P2."},
    {431, "Filter erfolgreich gestartet"},
    {3344, "Neu starten?"},
    {2001, "Hallo #P1"},
};
const ModuleResources kResources = {RES_LIST(kStrings), RES_NONE, RES_NONE, RES_NONE, RES_NONE, RES_NONE};
} // namespace

DECLARE_MODULE_WITH_RESOURCES("LM95DEU.DLL", nullptr, &kResources)
