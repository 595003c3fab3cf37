// Stand-ins for the procedures the context layer installs before their layers exist.

#include "pending_procs.h"

#include "entries.h"
#include "pending.h"

void __glDDDrawBitmap(DDContext*) { RecordPending("__glDDDrawBitmap", {}); }
void __glDDDoDrawPixels(DDContext*) { RecordPending("__glDDDoDrawPixels", {}); }
void __glDDDoReadPixels(DDContext*) { RecordPending("__glDDDoReadPixels", {}); }
void __glDDDoCopyPixels(DDContext*) { RecordPending("__glDDDoCopyPixels", {}); }

// The map operand is the only one recorded.
void __glDDInitDefaultPixelMap(DDContext*, uint32_t map) {
    RecordPending("__glDDInitDefaultPixelMap", {PendingArg(map)});
}
void __glDDFreePixelState(DDContext*) { RecordPending("__glDDFreePixelState", {}); }
