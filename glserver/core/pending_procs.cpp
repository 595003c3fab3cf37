// Stand-ins for the procedures the context layer installs before their layers exist.

#include "pending_procs.h"

#include "entries.h"
#include "pending.h"

PENDING_PROC void __glDDDrawBitmap(DDContext*) { RecordPending("__glDDDrawBitmap", {}); }
PENDING_PROC void __glDDDoDrawPixels(DDContext*) { RecordPending("__glDDDoDrawPixels", {}); }
PENDING_PROC void __glDDDoReadPixels(DDContext*) { RecordPending("__glDDDoReadPixels", {}); }
PENDING_PROC void __glDDDoCopyPixels(DDContext*) { RecordPending("__glDDDoCopyPixels", {}); }

PENDING_PROC void __glDDInitTextureState(DDContext*) { RecordPending("__glDDInitTextureState", {}); }
PENDING_PROC void __glDDFreeTextureState(DDContext*) { RecordPending("__glDDFreeTextureState", {}); }
PENDING_PROC void __glDDInitDefaultPixelMap(DDContext*, uint32_t map) {
    RecordPending("__glDDInitDefaultPixelMap", {PendingArg(map)});
}
PENDING_PROC void __glDDFreePixelState(DDContext*) { RecordPending("__glDDFreePixelState", {}); }
