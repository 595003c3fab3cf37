// The window mapping exchanged with the client through the batch header at the start
// of every batch.

#include "server.h"

namespace {
// A zero of either sign counts as 0.0.
inline bool IsIdentityPair(float scale, float offset) { return scale == 1.0f && offset == 0.0f; }
} // namespace

void __glDDUpdateDrawableInfo(DDContext* dd, IcdBatchHeader* header) {
    if (!dd->mappingChanged && IsIdentityPair(header->xScale, header->xOffset) &&
        IsIdentityPair(header->yScale, header->yOffset))
        return;
    const float identity[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    header->xScale = identity[0];
    header->xOffset = identity[1];
    header->yScale = identity[2];
    header->yOffset = identity[3];
    for (int i = 0; i < 4; ++i) {
        dd->clientMapping[i] = identity[i];
        dd->windowMapping[i] = identity[i];
    }
    header->drawableWidth = dd->windowWidth;
    header->drawableHeight = dd->windowHeight;
    header->mappingReset = 1;
    dd->mappingChanged = 0;
}
