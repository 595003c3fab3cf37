// The machine plugs its board and driver into the platform for its lifetime.
#include <filesystem>

#include "drv/icd_escapes.h"
#include "machine_root.h"
#include "plat/machine.h"
#include "sim_fixture.h"
#include "win32/gdi.h"

namespace {

TEST(Machine, InstallsItselfForItsLifetime) {
    std::string root;
    {
        sim::Machine m;
        root = m.root();
        EXPECT_EQ(sim::Machine::Current(), &m);
        EXPECT_EQ(g_platMmioWindow, m.board().Window());
        EXPECT_TRUE(std::filesystem::is_directory(root + "/c/WINDOWS/SYSTEM"));
        EXPECT_EQ(std::string(PlatGetMachineRoot()), root);
        EXPECT_THROW(sim::Machine second, std::logic_error);
        EXPECT_EQ(sim::Machine::Current(), &m);

        RegWrite32(m.board().RegisterBase(), sim::reg::FG_COLOR, 0x1234);
        EXPECT_EQ(m.board().Peek(sim::reg::FG_COLOR), 0x1234u);
    }
    EXPECT_EQ(sim::Machine::Current(), nullptr);
    EXPECT_EQ(g_platMmioWindow, nullptr);
    EXPECT_FALSE(std::filesystem::exists(root));
    // Without a driver, no escape is implemented.
    HDC dc = GetDC(0);
    IcdBoardInfo info{};
    EXPECT_EQ(ExtEscape(dc, ESC_ICD_GET_BOARD_INFO, sizeof info, reinterpret_cast<LPCSTR>(&info), sizeof info,
                        reinterpret_cast<LPSTR>(&info)),
              0);
    ReleaseDC(0, dc);
}

// The machines built from one root's description (as each program process builds its own)
// draw to one screen when it is shared, and each to its own otherwise, and list the same
// display modes.
TEST(Machine, ASharedScreenIsTheOneScreenOfEveryMachineOfTheRoot) {
    TempMachineRoot root;
    sim::MachineConfig c;
    c.root = root.path();
    c.sharedScreen = true;
    c.display.modes = {{640, 480, 8, 60, 0}, {1024, 768, 32, 75, 2}};
    {
        sim::Machine first(c);
        ASSERT_TRUE(first.SaveDescription());
        first.board().SetScreenPixel(7, 5, 0xBEEF);
    }
    sim::MachineConfig loaded;
    ASSERT_TRUE(sim::Machine::LoadDescription(root.path(), loaded));
    EXPECT_TRUE(loaded.sharedScreen);
    ASSERT_EQ(loaded.display.modes.size(), 2u);
    EXPECT_EQ(loaded.display.modes[1].width, 1024u);
    EXPECT_EQ(loaded.display.modes[1].height, 768u);
    EXPECT_EQ(loaded.display.modes[1].bitsPerPixel, 32u);
    EXPECT_EQ(loaded.display.modes[1].frequency, 75u);
    EXPECT_EQ(loaded.display.modes[1].flags, 2u);
    {
        sim::Machine second(loaded);
        EXPECT_EQ(second.board().ScreenPixel(7, 5), 0xBEEFu);
        second.board().SetScreenPixel(8, 5, 0x1234);
    }
    loaded.sharedScreen = false;
    sim::Machine own(loaded);
    EXPECT_EQ(own.board().ScreenPixel(7, 5), 0u);
    EXPECT_EQ(own.board().ScreenPixel(8, 5), 0u);
}

TEST(Machine, BadLayoutIsRefused) {
    sim::MachineConfig c;
    c.board.memorySize = 0x40000; // the screen alone does not fit
    EXPECT_THROW(sim::Machine m(c), std::invalid_argument);
    EXPECT_EQ(sim::Machine::Current(), nullptr);
}

} // namespace
