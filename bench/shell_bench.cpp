// COMCTL32's tree view filled as the status page fills it, headings at the root with items
// under them, each heading opened once it has an item, on a window of the simulated machine:
// one tree of 1,600 items in turns with eight trees of 200, the same number of items. A cost
// per item that grows with the tree shows as a ratio above 1 (building the rows again at every
// message gave 15, and 1.1 s for the large tree). The program ends with the table of ratios
// (bench/ratios.h).

#include <benchmark/benchmark.h>

#include <string>

#include "machine/machine.h"
#include "plat/user.h"
#include "ratios.h"
#include "win32/commctrl.h"
#include "win32/user.h"

namespace {

constexpr int kItems = 1600, kSmallTrees = 8;

class Rig {
public:
    Rig() : machine_(sim::MachineConfig{}) {
        PlatUserReset();
        PlatUserSetScreenSize(640, 480);
        InitCommonControls();
        WNDCLASSA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "TreeBenchParent";
        RegisterClassA(&cls);
        parent_ = CreateWindowExA(0, "TreeBenchParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
    }

    // A tree of `count` items, every eighth a heading, made and destroyed.
    void Fill(int count) {
        HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASLINES |
                                                         TVS_HASBUTTONS | TVS_LINESATROOT,
                                    10, 10, 260, 160, parent_, 0, 0, nullptr);
        HTREEITEM heading = 0;
        for (int i = 0; i < count; ++i) {
            const std::string text = (i % 8 ? "Item " : "Heading ") + std::to_string(i);
            TVINSERTSTRUCTA in{};
            in.hParent = i % 8 ? heading : TVI_ROOT;
            in.hInsertAfter = TVI_LAST;
            in.item.mask = TVIF_TEXT;
            in.item.pszText = const_cast<char*>(text.c_str());
            HTREEITEM item = (HTREEITEM)SendMessageA(tree, TVM_INSERTITEMA, 0, (LPARAM)&in);
            if (i % 8 == 0) heading = item;
            if (i % 8 == 1) SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)heading);
        }
        DestroyWindow(tree);
    }

private:
    sim::Machine machine_;
    HWND parent_ = 0;
};

void BM_TreeFill(benchmark::State& state) {
    Rig rig;
    bench::Pair(
        state, 1, [&] { rig.Fill(kItems); },
        [&] {
            for (int i = 0; i < kSmallTrees; ++i) rig.Fill(kItems / kSmallTrees);
        });
}
BENCHMARK(BM_TreeFill)->Unit(benchmark::kMillisecond);

const std::vector<bench::Ratio> kRatios = {
    {"tree view: 1,600 items / 8 trees of 200 (aim <= 1.3)", {"BM_TreeFill", "a/b"}},
};

} // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, kRatios); }
