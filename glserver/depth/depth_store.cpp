// The one-fragment depth store procedures: test one fragment's z against its element
// and write it on a pass, one member per compare function, element width and write
// mode. The fragment store procedures reach them through the record's pickedStore.

#include "depth_internal.h"

using depth::Fn;
using depth::Passes;

namespace {

// A 16-bit element is compared zero-extended with the full 32-bit z; its low 16 bits
// are what a pass writes.
template <typename T, Fn F, bool Write>
inline uint8_t StoreFragment(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y, uint32_t z) {
    if constexpr (F == Fn::NEVER) {
        return 0;
    } else if constexpr (F == Fn::ALWAYS) {
        if constexpr (Write) *DepthElement<T>(dd, db, x, y) = (T)z;
        return 1;
    } else {
        T* const p = DepthElement<T>(dd, db, x, y);
        if (!Passes<F, uint32_t>(z, (uint32_t)*p)) return 0;
        if constexpr (Write) *p = (T)z;
        return 1;
    }
}

}  // namespace

#define DEPTH_STORE(NAME, T, F, W) \
    uint8_t NAME(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y, uint32_t z) { \
        return StoreFragment<T, Fn::F, W>(dd, db, x, y, z);                            \
    }
#define DEPTH_STORE_WRITING(F)                     \
    DEPTH_STORE(Store##F, uint32_t, F, true)       \
    DEPTH_STORE(Store16##F, uint16_t, F, true)
#define DEPTH_STORE_TESTING(F)                     \
    DEPTH_STORE(Store##F##_W, uint32_t, F, false)  \
    DEPTH_STORE(Store16##F##_W, uint16_t, F, false)
DEPTH_FUNCTIONS(DEPTH_STORE_WRITING)
DEPTH_TESTING_FUNCTIONS(DEPTH_STORE_TESTING)
#undef DEPTH_STORE_TESTING
#undef DEPTH_STORE_WRITING
#undef DEPTH_STORE

// Writing members first, then NEVER again and the members that test without writing.
#define DEPTH_STORE_SLOTS(PREFIX)                                                                    \
    PREFIX##NEVER, PREFIX##LESS, PREFIX##EQUAL, PREFIX##LEQUAL, PREFIX##GREATER, PREFIX##NOTEQUAL,  \
        PREFIX##GEQUAL, PREFIX##ALWAYS, PREFIX##NEVER, PREFIX##LESS_W, PREFIX##EQUAL_W,            \
        PREFIX##LEQUAL_W, PREFIX##GREATER_W, PREFIX##NOTEQUAL_W, PREFIX##GEQUAL_W, PREFIX##ALWAYS_W

const DBStoreProc Store32Procs[16] = {DEPTH_STORE_SLOTS(Store)};
const DBStoreProc Store16Procs[16] = {DEPTH_STORE_SLOTS(Store16)};
#undef DEPTH_STORE_SLOTS
