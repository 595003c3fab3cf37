// The i386 build compiles only this of the NT build: the records the display driver and
// the server share, and the texture-cache slot, are checked at their original sizes and
// offsets (the static assertions of their headers).

#include "drv/nt_icd.h"
#include "flavour_types.h"
