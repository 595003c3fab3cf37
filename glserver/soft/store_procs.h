// The fragment store procedures: the one slot, fragmentStore, through which everything
// drawn a pixel at a time reaches the buffers. Each procedure runs a fixed set of tests
// (clip box, alpha, stencil with its operations, depth with its write) and stores the
// colour into both buffers, the given buffer or none; the picker chooses it once per
// validation from the 8 × 3 table storeProcs.
#pragma once

#include "icd/icd_context.h"
#include "icd/icd_span.h"

// Columns of storeProcs.
#define STORE_BOTH 0
#define STORE_CURRENT 1
#define STORE_NONE 2

// Row = alpha + 2 × stencil + 4 × depth.
extern const DDFragmentProc storeProcs[8][3];

// The store picker (the store slot of pickProcs): sets fragmentStore.
void __glDDGenericPickStoreProcs(DDContext* dd);

#define STORE_PROC_TESTS(X) X(A) X(S) X(AS) X(D) X(AD) X(SD) X(ASD)
#define STORE_DECLARE(T)                                                          \
    void Store_##T##_BOTH(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag);    \
    void Store_##T##_CURRENT(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag); \
    void Store_##T##_NONE(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag);
STORE_PROC_TESTS(STORE_DECLARE)
#undef STORE_DECLARE
void Store_BOTH(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag);
void Store_NOP(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag);
