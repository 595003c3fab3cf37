// An Italian language resource library whose mark is not the suite's: it must not be used.
#include "plat/module.h"
#include "plat/resources.h"

namespace {
const ResString kStrings[] = {
    {160, "Italiano"},
    {162, "QX international"},
    {2001, "Ciao #P1"},
};
const ModuleResources kResources = {RES_LIST(kStrings), RES_NONE, RES_NONE, RES_NONE, RES_NONE, RES_NONE};
} // namespace

DECLARE_MODULE_WITH_RESOURCES("LM95ITA.DLL", nullptr, &kResources)
