// The monitor page's rate engine (rates.cpp) and what the page (monitorpage.cpp) and the
// engine share: the timing library binding, the rates, the refresh list and applying a rate.
#pragma once

#include <vector>

#include "timinglib.h"
#include "win32/user.h"

#define ID_RATE_LIST 180
#define ID_CUSTOM_VERTICAL 777
#define ID_CUSTOM_HORIZONTAL 784

namespace monitor {

struct TimingLibrary {
    HMODULE hardware = 0, timing = 0;
    INITBOARDVALUESPROC InitBoardValues = nullptr;
    CLEANUPBOARDPROC CleanUpBoard = nullptr;
    CALCHORZREFRESHRATEPROC CalcHorzRefreshRate = nullptr;
    SETREFRESHRATEPROC SetRefreshRate = nullptr;
    CONFIGURENEWREFRESHPROC ConfigureNewRefresh = nullptr;
    UPDATECURRENTMODEPROC UpdateCurrentMode = nullptr;
    SAVEMODIFIEDVALUESPROC SaveModifiedValues = nullptr;
    GETLUMETRAZOOMPROC GetLumetraZoom = nullptr;
    PREFERREENABLEPROC PreferReEnable = nullptr;
};

struct Rates {
    double current = 0, starting = 0, minimum = 60.0, maximum = 150.0;
    DWORD preferReEnable = 1;
    std::vector<double> itemValues; // the list items' rates
};

extern TimingLibrary g_timing;
extern Rates g_rates;

BOOL BindTimingLibrary();
void UnbindTimingLibrary();

// The wrappers, with their fixed answers while unbound.
short InitBoardValues();
void CleanUpBoard();
double CalcHorzRefreshRate(double vertical);
short ConfigureNewRefresh(double rate);
short SaveModifiedValues(short value);
WORD DesktopWidth();

double ReadCurrentRefresh();
void ReadRefreshRange();
void UpdateTableFlags();
bool IsVesaRate(int rate, int width);
int ShownRate(double actual, int width);
double ActualRate(double nominal, int width);
void FillRefreshList(HWND list, double current);
// The user confirmed a new rate: the refresh test decides; 1 when the new rate stays.
int ApplyRefreshRate(HWND window, double rate);
void SetRefreshNow(double rate, bool final);
void UpdateDriverRefreshLists(int rate);
// Puts `rate` into the comma-separated list text (at most `size` bytes with its terminator)
// in ascending order unless it is an item already; false when the result would not fit.
bool MergeRefreshList(char* list, int size, int rate);

// The refresh test (monitorpage.cpp): 1 when the user keeps the new rate.
int RunRefreshTest(HWND window, double rate, double current);

} // namespace monitor
