// DriverInit, the description and tables it writes into the shared block, GetDriverInfo and
// UpdateNonLocalHeap.
#include <cstring>

#include "dd_fixture.h"

namespace {

TEST(DriverInit, FillsTheTablesAndCapabilitiesAt16BitsPerPixel) {
    DdRig rig({.runtime = {.optionBits = DDOPT_16BPP_565 | DDOPT_NONLOCAL_PRESENT}});
    const DriverSharedData& s = rig.data();
    EXPECT_EQ(s.ddCallbacks.dwSize, sizeof(DDHAL_DDCALLBACKS));
    EXPECT_EQ(s.ddCallbacks.dwFlags, 0xB2u);
    EXPECT_EQ(s.surfaceCallbacks.dwSize, sizeof(DDHAL_DDSURFACECALLBACKS));
    EXPECT_EQ(s.surfaceCallbacks.dwFlags, 0x37Bu);
    EXPECT_EQ(s.paletteCallbacks.dwSize, sizeof(DDHAL_DDPALETTECALLBACKS));
    EXPECT_EQ(s.paletteCallbacks.dwFlags, 0u);
    // Entries the flags do not name stay empty.
    EXPECT_EQ(s.ddCallbacks.DestroyDriver, nullptr);
    EXPECT_EQ(s.surfaceCallbacks.SetClipList, nullptr);
    EXPECT_NE(s.surfaceCallbacks.Blt, nullptr);

    const DDHALINFO& h = s.halInfo;
    EXPECT_EQ(h.dwSize, sizeof(DDHALINFO));
    EXPECT_EQ(h.lpDDCallbacks, &s.ddCallbacks);
    EXPECT_EQ(h.lpDDSurfaceCallbacks, &s.surfaceCallbacks);
    EXPECT_EQ(h.lpDDPaletteCallbacks, &s.paletteCallbacks);
    EXPECT_EQ(h.dwFlags, (DWORD)DDHALINFO_GETDRIVERINFOSET);
    EXPECT_EQ(h.dwModeIndex, DDUNSUPPORTEDMODE);
    EXPECT_EQ((uintptr_t)h.lpPDevice, (uintptr_t)s.pdevice);
    EXPECT_EQ(h.ddCaps.dwCaps, 0x15420741u);
    EXPECT_EQ(h.ddCaps.dwCaps2, 0x200u);
    EXPECT_EQ(h.ddCaps.ddsCaps.dwCaps, 0x62FA74u);
    EXPECT_EQ(h.ddCaps.dwFXCaps, 0x3FE20u);
    EXPECT_EQ(h.ddCaps.dwCKeyCaps, 0x201u);
    const DWORD rops[8] = {0x00020001, 0x00080000, 0x00200010, 0x00000040,
                           0x00000100, 0x08000000, 0x00001000, 0x80004000};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(h.ddCaps.dwRops[i], rops[i]) << i;
    EXPECT_EQ(h.vmiData.dwOffscreenAlign, 128u);
    EXPECT_EQ(h.vmiData.dwTextureAlign, 128u);
    EXPECT_EQ(h.vmiData.dwZBufferAlign, 1024u);
    // The Direct3D words name the driver's own records.
    EXPECT_EQ(h.lpD3DGlobalDriverData, reinterpret_cast<ULONG_PTR>(&gDD.d3d.driverData));
    EXPECT_EQ(h.lpD3DHALCallbacks, reinterpret_cast<ULONG_PTR>(&gDD.d3d.callbacks));
}

TEST(DriverInit, AlignmentsAndNonLocalCapFollowTheModeAndOptions) {
    DdRig rig({.bytesPerPixel = 4, .runtime = {.optionBits = 0}});
    const DDHALINFO& h = rig.data().halInfo;
    EXPECT_EQ(h.vmiData.dwOffscreenAlign, 2048u);
    EXPECT_EQ(h.vmiData.dwTextureAlign, 128u);
    EXPECT_EQ(h.vmiData.dwZBufferAlign, 128u);
    EXPECT_EQ(h.ddCaps.dwCaps2, 0u);
}

TEST(DriverInit, RunsAgainAfterAModeChangeAndForgetsTheBlitFormat) {
    DdRig rig;
    DriverSharedData& s = rig.data();
    auto screen = rig.Primary(0);
    ASSERT_EQ(rig.Fill(screen[0], Rect(0, 0, 4, 4), 1).result, DD_OK);
    EXPECT_TRUE(s.optionBits & DDOPT_BLIT_FORMAT_SET);
    s.ddCallbacks.dwFlags = 0;
    s.bytesPerPixel = 4;
    ASSERT_EQ(rig.rt->Reinitialise(), 1u);
    EXPECT_EQ(s.ddCallbacks.dwFlags, 0xB2u);
    EXPECT_EQ(s.halInfo.vmiData.dwOffscreenAlign, 2048u);
    EXPECT_FALSE(s.optionBits & DDOPT_BLIT_FORMAT_SET);
}

TEST(DriverInit, AnAddressThatMapsToNothingIsRefused) {
    DdRig rig;
    EXPECT_EQ(DriverInit(0x0FFF0000), 0u);
    EXPECT_EQ(gDD.shared, rig.rt->Data());
}

TEST(DriverInit, TheLibraryLoadsByNameAndServesTheRuntime) {
    // The built library, installed into the machine's system directory, as the runtime finds it.
    DdRig rig({.linked = false});
    EXPECT_EQ(rig.data().ddCallbacks.dwFlags, 0xB2u);
    auto chain = rig.Primary(1);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_TRUE(rig.rt->Flip(chain).Ok());
    EXPECT_EQ(rig.board().Display().pendingOffset, rig.Offset(chain[0]));
}

// ---- GetDriverInfo ------------------------------------------------------------------------------

TEST(GetDriverInfo, CopiesWhatTheCallerExpectsOfTheSecondCallbackTable) {
    DdRig rig;
    uint8_t out[64];
    std::memset(out, 0xEE, sizeof out);
    DWORD actual = 0;
    sim::DdCall c = rig.rt->GetDriverInfo(GUID_D3DCallbacks2, 20, out, &actual);
    EXPECT_EQ(c.handled, (DWORD)DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(c.result, DD_OK);
    EXPECT_EQ(actual, sizeof(D3DHAL_CALLBACKS2));
    DWORD size, flags;
    std::memcpy(&size, out, 4);
    std::memcpy(&flags, out + 4, 4);
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(flags, 0x1Du);
    EXPECT_EQ(out[20], 0xEE); // nothing past what was expected
}

TEST(GetDriverInfo, AnswersTheExtendedCapsAndTheMiscellaneousTable) {
    DdRig rig;
    D3DHAL_D3DEXTENDEDCAPS caps{};
    DWORD actual = 0;
    ASSERT_EQ(rig.rt->GetDriverInfo(GUID_D3DExtendedCaps, 100, &caps, &actual).result, DD_OK);
    EXPECT_EQ(actual, 36u);
    EXPECT_EQ(caps.dwSize, 36u);
    EXPECT_EQ(caps.dwMinTextureWidth, 1u);
    EXPECT_EQ(caps.dwMaxTextureWidth, 512u);
    EXPECT_EQ(caps.dwMinTextureHeight, 1u);
    EXPECT_EQ(caps.dwMaxTextureHeight, 512u);
    EXPECT_EQ(caps.dwMaxStippleHeight, 0u);

    DDHAL_DDMISCELLANEOUSCALLBACKS misc{};
    ASSERT_EQ(rig.rt->GetDriverInfo(GUID_MiscellaneousCallbacks, 8, &misc, &actual).result, DD_OK);
    EXPECT_EQ(actual, 8u); // the misc table reports what it copied
    EXPECT_EQ(misc.dwSize, sizeof misc);
    EXPECT_EQ(misc.dwFlags, 3u);
    EXPECT_EQ(misc.GetAvailDriverMemory, nullptr);
}

TEST(GetDriverInfo, AnUnknownGuidLeavesTheOutputUntouched) {
    DdRig rig;
    const GUID other = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    uint8_t out[32];
    std::memset(out, 0xEE, sizeof out);
    DWORD actual = 77;
    sim::DdCall c = rig.rt->GetDriverInfo(other, sizeof out, out, &actual);
    EXPECT_EQ(c.handled, (DWORD)DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(c.result, DDERR_CURRENTLYNOTAVAIL);
    for (uint8_t b : out) EXPECT_EQ(b, 0xEE);
    EXPECT_EQ(actual, 0u);
}

TEST(UpdateNonLocalHeap, OnlyHeapOneMovesTheNonLocalWords) {
    DdRig rig;
    DriverSharedData& s = rig.data();
    s.nonLocalBase = 0x1111;
    s.nonLocalBusBase = 0x2222;
    EXPECT_EQ(rig.rt->UpdateNonLocalHeap(0, 0x5000, 0x6000).result, DD_OK);
    EXPECT_EQ(s.nonLocalBase, 0x1111u);
    EXPECT_EQ(s.nonLocalBusBase, 0x2222u);
    EXPECT_EQ(rig.rt->UpdateNonLocalHeap(1, 0x5000, 0x6000).result, DD_OK);
    EXPECT_EQ(s.nonLocalBase, 0x5000u);
    EXPECT_EQ(s.nonLocalBusBase, 0x6000u);
}

TEST(UpdateNonLocalHeap, TheRuntimeAnnouncesItsAgpHeapAtStart) {
    DdRig rig({.runtime = {.nonLocalBytes = 1u << 20, .nonLocalBusBase = 0xE8000000}});
    EXPECT_EQ(rig.data().nonLocalBase, rig.rt->NonLocalHeap()->fpStart);
    EXPECT_EQ(rig.data().nonLocalBusBase, 0xE8000000u);
}

} // namespace
