// A French language resource library: resources only, with the validity mark.
#include "plat/module.h"
#include "plat/resources.h"

namespace {
const ResString kStrings[] = {
    {160, "Francais"},
    {162, "QX International"},
    {165, "LM95FRA"},
    {296, "Langue"},
    {2001, "Bonjour #P1"},
};
const ModuleResources kResources = {RES_LIST(kStrings), RES_NONE, RES_NONE, RES_NONE, RES_NONE, RES_NONE};
} // namespace

DECLARE_MODULE_WITH_RESOURCES("LM95FRA.DLL", nullptr, &kResources)
