// Buffer and texture records embedded in DDContext (and copied into the client's part of
// IcdContext). Their fields are filled in by the buffer and texture code; until a record
// is described field by field it is kept as its original size in bytes.
#pragma once

#include "win32/base.h"

struct IcdColorBuffer {
    uint8_t bytes[196];
};
struct IcdStencilBuffer {
    uint8_t bytes[140];
};
struct IcdDepthBuffer {
    uint8_t bytes[96];
};
struct IcdAccumBuffer {
    uint8_t bytes[120];
};
struct IcdTextureParams {
    uint32_t words[11];
};
struct IcdTextureEnv {
    uint32_t words[6];
};

LAYOUT_ASSERT_I386(sizeof(IcdColorBuffer) == 196, "IcdColorBuffer is 196 bytes");
LAYOUT_ASSERT_I386(sizeof(IcdStencilBuffer) == 140, "IcdStencilBuffer is 140 bytes");
LAYOUT_ASSERT_I386(sizeof(IcdDepthBuffer) == 96, "IcdDepthBuffer is 96 bytes");
LAYOUT_ASSERT_I386(sizeof(IcdAccumBuffer) == 120, "IcdAccumBuffer is 120 bytes");
