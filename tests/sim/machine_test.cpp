// The machine plugs its board and driver into the platform for its lifetime.
#include <filesystem>

#include "drv/icd_escapes.h"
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

TEST(Machine, BadLayoutIsRefused) {
    sim::MachineConfig c;
    c.board.memorySize = 0x40000; // the screen alone does not fit
    EXPECT_THROW(sim::Machine m(c), std::invalid_argument);
    EXPECT_EQ(sim::Machine::Current(), nullptr);
}

} // namespace
