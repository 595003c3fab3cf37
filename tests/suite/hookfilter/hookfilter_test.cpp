// hookfilter through its real exports on the simulated machine: the first attach of the
// settings block, second and concurrent processes, board changes, the board-information
// library's verdicts, the language library, the accessors and text building.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "drv/suite_escapes.h"
#include "hookfilter.h"
#include "plat/machine.h"
#include "plat/module.h"
#include "plat/process.h"
#include "plat/shared.h"
#include "plat/user.h"
#include "suite_fixture.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace {

// The exports, bound by name as the suite binds them.
struct Filter {
    // Each pointer type restates one export's signature, and the tests call through these only
    // after Bind has returned true.
    WORD(WINAPI* getWord)(int);
    int(WINAPI* setWord)(int, int);
    DWORD(WINAPI* getLong)(int);
    int(WINAPI* setLong)(int, DWORD);
    int(WINAPI* directory)(LPSTR, int);
    BOOL(WINAPI* hardwareOk)(void);
    int(WINAPI* errorMessage)(LPSTR, int);
    WORD(WINAPI* version)(void);
    BOOL(WINAPI* setScrolling)(DWORD);
    BOOL(WINAPI* getScrolling)(void);
    // Takes the source text, the destination, its capacity, then four parameter texts for the #1
    // to #4 markers, in the order the substitution cases pass them.
    int(WINAPI* substitute)(LPCSTR, LPSTR, int, LPCSTR, LPCSTR, LPCSTR, LPCSTR);
    // Takes a module, the destination, its capacity, four string ids read until the first 0, then
    // the same four parameter texts that SubstituteParameters takes.
    int(WINAPI* buildLines)(HMODULE, LPSTR, int, UINT, UINT, UINT, UINT, LPCSTR, LPCSTR, LPCSTR, LPCSTR);

    // Resolves each export by its name through Proc and returns true only when all twelve pointers
    // came back non-null, so an ASSERT on it keeps tests off null pointers.
    bool Bind(HMODULE m) {
        getWord = Proc<decltype(getWord)>(m, "GetLumetraWord");
        setWord = Proc<decltype(setWord)>(m, "SetLumetraWord");
        getLong = Proc<decltype(getLong)>(m, "GetLumetraLong");
        setLong = Proc<decltype(setLong)>(m, "SetLumetraLong");
        directory = Proc<decltype(directory)>(m, "GetLumetraDirectory");
        hardwareOk = Proc<decltype(hardwareOk)>(m, "IsHardwareOk");
        errorMessage = Proc<decltype(errorMessage)>(m, "GetFilterErrorMessage");
        version = Proc<decltype(version)>(m, "LumetraFiltVersion");
        setScrolling = Proc<decltype(setScrolling)>(m, "SetScrollingFunction");
        getScrolling = Proc<decltype(getScrolling)>(m, "GetScrollingFunction");
        substitute = Proc<decltype(substitute)>(m, "SubstituteParameters");
        buildLines = Proc<decltype(buildLines)>(m, "BuildMultipleLineString");
        return getWord && setWord && getLong && setLong && directory && hardwareOk && errorMessage && version &&
               setScrolling && getScrolling && substitute && buildLines;
    }
    // Asks for at most 300 characters while the buffer holds 400; the export writes the text and
    // one terminator, so even a full-length text fits.
    std::string ErrorText() const {
        char buffer[400];
        errorMessage(buffer, 300);
        return buffer;
    }
};

// The names behind the four message slots that start at LONG_MSG_ACTIVATE, in slot order.
// Registering a name again returns the same id, so RegisteredMessages can recompute in this
// process what the block should hold.
const char* const kMessageNames[4] = {"Corvane Activate Message", "Corvane View Reset Message",
                                      "Corvane Zoom Reset Message", "Corvane Zoom Reinit Message"};

// The block as any process of the machine sees it (the layout is the system's).
constexpr size_t kBlockSize = 1666;
// Where the shared attach count sits in the block; reading it raw shows the count that all
// processes share, not a value the library reports.
constexpr size_t kAttachCountOffset = 1336;

// Maps the named section into this process and copies the 32-bit count out with memcpy, which
// needs no alignment; -1 means the section could not be mapped.
int32_t RawAttachCount() {
    auto* block = static_cast<const uint8_t*>(PlatMapSharedSection("hookfilter.shared", kBlockSize, nullptr, nullptr));
    if (!block) return -1;
    int32_t count;
    memcpy(&count, block + kAttachCountOffset, sizeof count);
    return count;
}

// Each test starts on a fresh simulated machine with the suite's registry installed. TearDown
// unloads the filter before the machine goes away and drops any CASCFG.EXE handler, so nothing
// carries over to the next test.
class FilterTest : public SuiteMachine {
protected:
    void SetUp() override {
        SuiteMachine::SetUp();
        InstallSuiteRegistry();
    }
    void TearDown() override {
        Unload();
        // BoardChange registers a handler with a pointer into its own builder_ member, so the
        // handler must be gone before that member is destroyed.
        PlatSetProgramHandler("CASCFG.EXE", nullptr, nullptr, 0);
        SuiteMachine::TearDown();
    }
    // LoadProduct runs the library's attach, so every check of the block comes after this call; a
    // failed ASSERT here ends only this helper, as gtest does in void functions.
    void Load() {
        hf_ = LoadProduct("hookfilter.DLL");
        ASSERT_NE(hf_, 0u);
        ASSERT_TRUE(f_.Bind(hf_));
    }
    // FreeLibrary runs the detach; resetting hf_ keeps TearDown from freeing again after a test
    // has already unloaded.
    void Unload() {
        if (hf_) FreeLibrary(hf_);
        hf_ = 0;
    }
    // The four message slots lie at consecutive indexes from LONG_MSG_ACTIVATE, in the order of
    // kMessageNames.
    std::vector<DWORD> MessageLongs() {
        std::vector<DWORD> v;
        for (int i = 0; i < 4; ++i) v.push_back(f_.getLong(LONG_MSG_ACTIVATE + i));
        return v;
    }
    static std::vector<DWORD> RegisteredMessages() {
        std::vector<DWORD> v;
        for (const char* name : kMessageNames) v.push_back(RegisterWindowMessageA(name));
        return v;
    }
    // Counts the logged escapes that have the given code; callers clear the log after Load so that
    // escapes sent during the attach are not counted.
    int EscapeCount(int code) {
        int n = 0;
        for (const auto& e : display().EscapeLog()) n += e.code == code;
        return n;
    }

    // Stays 0 while this process has no filter loaded.
    HMODULE hf_ = 0;
    Filter f_{};
};

// ---- the first attach -------------------------------------------------------------------------

TEST_F(FilterTest, FirstAttachWithTheInstalledBoardSeedsTheBlock) {
    // Set before Load, because the first attach takes the view size from the board library, and
    // 800 by 600 differs from the screen.
    board().viewWidth = 800;
    board().viewHeight = 600;
    Load();
    EXPECT_EQ(f_.hardwareOk(), 1);
    EXPECT_EQ(f_.ErrorText(), "Filter Initialization Successful");
    // Each slot holds the id that this process gets when it registers the same name.
    EXPECT_EQ(MessageLongs(), RegisteredMessages());
    // Registered window messages start at 0xC000, so no slot was left at a default.
    for (DWORD m : MessageLongs()) EXPECT_GE(m, 0xC000u);
    EXPECT_EQ(f_.getLong(LONG_MSG_UNUSED), RegisterWindowMessageA("Corvane Unused Message"));
    EXPECT_EQ(f_.getLong(LONG_FILTER_MODULE), hf_);
    EXPECT_EQ(f_.getLong(LONG_HARDWARE_MODULE), GetModuleHandleA("boardinfont.DLL"));
    EXPECT_NE(f_.getLong(LONG_HARDWARE_MODULE), 0u);
    EXPECT_EQ(f_.getLong(LONG_LANGUAGE_MODULE), 0u); // no LM95ENU.DLL installed
    EXPECT_EQ(f_.getWord(WORD_DRIVER_OK), 1);
    EXPECT_EQ(f_.getWord(WORD_VIEW_WIDTH), 800); // the board library's view, not the screen
    EXPECT_EQ(f_.getWord(WORD_VIEW_HEIGHT), 600);
    EXPECT_EQ(f_.getWord(WORD_PAN_ALIGN), 1);     // the library has no ordinal 11
    EXPECT_EQ(f_.getWord(WORD_MODULE_NUMBER), 0);
    EXPECT_EQ(f_.getWord(WORD_PAN_ESCAPES), PAN_ESCAPES_SUPPORTED);
    // The zoom and stop slots start at zero after a first attach.
    for (int slot : {WORD_ZOOM_LEVEL, WORD_ZOOM_COUNT, WORD_STOP_X, WORD_STOP_Y}) EXPECT_EQ(f_.getWord(slot), 0);
    // Nothing changed: no builder, no prompt, the stored name stays.
    EXPECT_EQ(PlatStartedProgramCount(), 0u);
    EXPECT_EQ(PlatUserMessageBoxCount(), 0u);
    EXPECT_EQ(GetString(kCurrentSettings, "Board Name"), "Cascade");
}

// While pan escapes are on, each read of WORD_VIEW_X or WORD_VIEW_Y sends ESC_GET_PAN_ORIGIN and
// returns the live origin. Moving the pan between reads gives 100, then 70 and 300: three reads,
// three escapes.
TEST_F(FilterTest, EveryReadOfTheViewOriginAsksTheDriverWhilePanEscapesAreOn) {
    board().panX = 100;
    board().panY = 50;
    Load();
    // Cleared after Load so that escapes sent during the first attach do not count.
    display().ClearEscapeLog();
    EXPECT_EQ(f_.getWord(WORD_VIEW_X), 100);
    board().panX = 300;
    board().panY = 70;
    EXPECT_EQ(f_.getWord(WORD_VIEW_Y), 70);
    EXPECT_EQ(f_.getWord(WORD_VIEW_X), 300);
    EXPECT_EQ(EscapeCount(ESC_GET_PAN_ORIGIN), 3);
    // Other slots never ask.
    f_.getWord(WORD_VIEW_WIDTH);
    EXPECT_EQ(EscapeCount(ESC_GET_PAN_ORIGIN), 3);
    // Without pan escapes the stored value comes back as it is.
    f_.setWord(WORD_PAN_ESCAPES, PAN_ESCAPES_UNSUPPORTED);
    f_.setWord(WORD_VIEW_X, 12);
    EXPECT_EQ(f_.getWord(WORD_VIEW_X), 12);
    EXPECT_EQ(EscapeCount(ESC_GET_PAN_ORIGIN), 3);
}

TEST_F(FilterTest, ADriverWithoutThePanEscapeLeavesTheOriginToTheBlock) {
    // Done before Load, so that the first attach finds the escape missing and stores
    // PAN_ESCAPES_UNSUPPORTED.
    escapes().SetSupported(ESC_GET_PAN_ORIGIN, false);
    Load();
    EXPECT_EQ(f_.getWord(WORD_PAN_ESCAPES), PAN_ESCAPES_UNSUPPORTED);
    // With no escape to ask, the origin is the block's own value, which the first attach left at
    // zero.
    EXPECT_EQ(f_.getWord(WORD_VIEW_X), 0);
    EXPECT_EQ(EscapeCount(ESC_GET_PAN_ORIGIN), 0);
}

TEST_F(FilterTest, TheLastDetachOfTheOwnerFreesTheLibrariesItLoaded) {
    // The locale for which the filter picks LM95DEU.DLL, as
    // TheLanguageLibraryOfTheLocaleGivesTheTexts also shows.
    PlatSetLocale(0x407);
    InstallTestModule("LM95DEU.DLL");
    Load();
    EXPECT_NE(GetModuleHandleA("boardinfont.DLL"), 0u);
    EXPECT_NE(GetModuleHandleA("LM95DEU.DLL"), 0u);
    // This process made the first attach and holds the only attach, so its detach frees both
    // libraries and brings the shared count to zero.
    Unload();
    EXPECT_EQ(GetModuleHandleA("boardinfont.DLL"), 0u);
    EXPECT_EQ(GetModuleHandleA("LM95DEU.DLL"), 0u);
    EXPECT_EQ(RawAttachCount(), 0);
}

TEST_F(FilterTest, AProcessThatEndsWithTheLibraryLoadedDetaches) {
    // The child loads the filter and ends through ExitProcess without calling FreeLibrary; the
    // detach at process exit must still lower the shared count. A return of 1 reports a failed
    // load or a count other than one.
    int status = InChild([this] {
        HMODULE m = LoadProduct("hookfilter.DLL");
        if (!m || RawAttachCount() != 1) return 1;
        ExitProcess(0);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(RawAttachCount(), 0);
}

// ---- other processes -----------------------------------------------------------------------------

TEST_F(FilterTest, ASecondProcessOnlyCountsAndSharesTheBlock) {
    // attached tells the parent that the child's first attach is done; proceed holds the child
    // until the parent has attached and written WORD_STOP_X.
    Pipe attached, proceed;
    pid_t pid = ForkProcess();
    if (pid == 0) {
        // The first process of the machine.
        HMODULE m = LoadProduct("hookfilter.DLL");
        Filter f{};
        bool ok = m && f.Bind(m) && f.hardwareOk() == 1 && f.ErrorText() == "Filter Initialization Successful";
        attached.Send(ok ? 'y' : 'n');
        proceed.Receive();
        int result = f.getWord(WORD_STOP_X) == 1 ? 0 : 1; // the second process's write
        FreeLibrary(m);
        // _exit ends the forked child without running the test framework's exit handlers that it
        // inherited from the parent.
        _exit(result);
    }
    char c = 0;
    ASSERT_TRUE(attached.Receive(&c));
    ASSERT_EQ(c, 'y');

    Load();
    // The count is shared, so the child's attach and this one make two.
    EXPECT_EQ(RawAttachCount(), 2);
    EXPECT_EQ(f_.hardwareOk(), 1);        // the first process's outcome, seen in the block
    EXPECT_EQ(MessageLongs(), RegisteredMessages());
    EXPECT_EQ(f_.ErrorText(), "");        // its own error text stays empty
    EXPECT_EQ(GetModuleHandleA("boardinfont.DLL"), 0u); // and it loaded nothing
    // Written here and read by the child, which shows that both processes see one block.
    f_.setWord(WORD_STOP_X, 1);
    proceed.Send();
    const int status = AwaitChild(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child's FreeLibrary lowered the count, but it was not the last detach, so the block
    // keeps its contents.
    EXPECT_EQ(RawAttachCount(), 1);
    EXPECT_EQ(f_.hardwareOk(), 1); // the first process's detach did not undo the block
}

// Four children are released together so that their loads race. Only the process that runs the
// first attach gets a non-empty error text, so exactly one child must exit with 1.
TEST_F(FilterTest, ProcessesAttachingAtOnceRunTheFirstAttachOnce) {
    constexpr int kProcesses = 4;
    Pipe go, attached, leave;
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        pid_t pid = ForkProcess();
        if (pid == 0) {
            go.Receive();
            HMODULE m = LoadProduct("hookfilter.DLL");
            Filter f{};
            // Exit 1: this process ran the first attach; 0: it only counted; 2: broken.
            int result = !m || !f.Bind(m) || f.hardwareOk() != 1 ? 2 : f.ErrorText().empty() ? 0 : 1;
            attached.Send();
            leave.Receive();
            _exit(result);
        }
        children.push_back(pid);
    }
    // One Send releases each child; the parent then waits for all four attaches before it reads
    // the count, so no child has detached yet.
    for (int i = 0; i < kProcesses; ++i) ASSERT_TRUE(go.Send());
    for (int i = 0; i < kProcesses; ++i) ASSERT_TRUE(attached.Receive());
    EXPECT_EQ(RawAttachCount(), kProcesses);
    // The children may exit only after the count has been read.
    for (int i = 0; i < kProcesses; ++i) leave.Send();
    int firstAttaches = 0;
    for (pid_t pid : children) {
        const int status = AwaitChild(pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2);
        // Exit codes are 0 or 1 at this point, so their sum is the number of first attaches.
        firstAttaches += WEXITSTATUS(status);
    }
    EXPECT_EQ(firstAttaches, 1);
}

// The block's module handles are the first process's. In another process the same number
// may name nothing, or a module of its own: such a process never uses them.
TEST_F(FilterTest, ModuleHandlesOfAnotherProcessAreNeverUsed) {
    // attached reports the child's first attach, loaded holds the child until this process has
    // attached, and detached reports that the child's FreeLibrary is done.
    Pipe attached, loaded, detached;
    pid_t pid = ForkProcess();
    if (pid == 0) {
        HMODULE m = LoadProduct("hookfilter.DLL"); // its first attach loads boardinfont
        attached.Send(m ? 'y' : 'n');
        loaded.Receive();
        FreeLibrary(m); // not the last detach: nothing is freed
        detached.Send();
        _exit(0);
    }
    char c = 0;
    ASSERT_TRUE(attached.Receive(&c));
    ASSERT_EQ(c, 'y');
    Load();
    loaded.Send();
    // The handle that the child's first attach stored in the block; this process never loaded
    // boardinfont, so the number belongs to the child.
    const HMODULE foreign = f_.getLong(LONG_HARDWARE_MODULE);
    ASSERT_NE(foreign, 0u);
    ASSERT_EQ(GetModuleHandleA("boardinfont.DLL"), 0u);
    // A handle of another process fails cleanly here.
    char text[16] = "untouched";
    // These checks apply only when the number names no module here; then lookups through it return
    // null and LoadStringA gives an empty string.
    if (!PlatGetModuleDescriptor(foreign)) {
        EXPECT_EQ(GetProcAddress(foreign, MAKEINTRESOURCEA(6)), nullptr);
        EXPECT_EQ(LoadStringA(foreign, 480, text, sizeof text), 0);
        EXPECT_STREQ(text, "");
    }
    // This process loads a module of its own that may well get the same number.
    InstallTestModule("LM95FRA.DLL");
    // Loaded after the foreign handle was read, so it may get the same number; the checks after
    // Unload show that the filter's detach left it alone.
    HMODULE mine = LoadProduct("LM95FRA.DLL");
    ASSERT_NE(mine, 0u);
    ASSERT_TRUE(detached.Receive());
    AwaitChild(pid);
    // This process's detach is the last one, and its program is the owner's, but it made no
    // first attach: the block's modules are not its to free.
    Unload();
    EXPECT_EQ(RawAttachCount(), 0);
    // The module is still loaded and still returns its string, so the last detach freed nothing
    // through the block's handles.
    EXPECT_NE(PlatGetModuleDescriptor(mine), nullptr);
    EXPECT_EQ(LoadStringA(mine, 160, text, sizeof text), 8);
    EXPECT_TRUE(FreeLibrary(mine));
}

// ---- board changes --------------------------------------------------------------------------------

struct BuilderRun {
    // How many times the builder was started, and the Board Name value the registry held while it
    // ran.
    int runs = 0;
    std::string boardNameThen;
};

// The machine calls this in process when the filter starts CASCFG.EXE. It counts the run and reads
// Board Name at that moment; "<missing>" stays if the key cannot be opened.
DWORD RecordBuilder(const PlatProgramStart*, void* context) {
    auto* run = static_cast<BuilderRun*>(context);
    ++run->runs;
    HKEY k;
    char name[64] = "<missing>";
    DWORD size = sizeof name;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCurrentSettings, 0, KEY_READ, &k) == ERROR_SUCCESS) {
        RegQueryValueExA(k, "Board Name", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size);
        RegCloseKey(k);
    }
    run->boardNameThen = name;
    return 0;
}

// Stores a board name that differs from the installed board and provides a builder, so every Load
// here runs the builder, stores the new name and asks for a restart.
class BoardChange : public FilterTest {
protected:
    void SetUp() override {
        FilterTest::SetUp();
        SetString(kCurrentSettings, "Board Name", "OldBoard");
        SetString("SOFTWARE\\Corvane\\Cascade", "Configuration Builder", "CASCFG.EXE");
        // The builder must exist as a file, as the missing-file case of
        // WithoutABuilderTheSetUpStopsSilently shows. The two restart files cover both folders
        // that YesRestartsFromTheProductFolder expects.
        WriteFile("WINDOWS/CASCFG.EXE", "");
        WriteFile("WINDOWS/CORVANE/restart.exe", "");
        WriteFile("LUMETRA/restart.exe", "");
        // In-process handling means builder_ is already filled when Load returns.
        PlatSetProgramHandler("CASCFG.EXE", RecordBuilder, &builder_, PLAT_PROGRAM_IN_PROCESS);
    }
    // When index i was never started, this returns an empty record and the EXPECT marks the
    // failure.
    PlatStartedProgram Started(DWORD i) {
        PlatStartedProgram p{};
        EXPECT_TRUE(PlatGetStartedProgram(i, &p));
        return p;
    }
    BuilderRun builder_;
};

TEST_F(BoardChange, RunsTheBuilderThenRecordsTheNewBoardAndOffersARestart) {
    // Queued before Load because the prompt appears during the first attach; with IDNO no restart
    // program starts, so only the builder is recorded.
    PlatUserPushMessageBoxAnswer(IDNO);
    Load();
    ASSERT_EQ(PlatStartedProgramCount(), 1u);
    PlatStartedProgram p = Started(0);
    // The builder value is a bare file name, and the filter runs it from the Windows directory.
    EXPECT_STREQ(p.commandLine, "C:\\WINDOWS\\CASCFG.EXE");
    EXPECT_EQ(p.showCommand, (UINT)SW_SHOW);
    EXPECT_EQ(p.startedBy, (DWORD)PLAT_STARTED_BY_WINEXEC);
    EXPECT_EQ(builder_.runs, 1);
    EXPECT_EQ(builder_.boardNameThen, "OldBoard"); // written only after the builder ran
    EXPECT_EQ(GetString(kCurrentSettings, "Board Name"), "Cascade");

    ASSERT_EQ(PlatUserMessageBoxCount(), 1u);
    PlatMessageBoxRecord box{};
    ASSERT_TRUE(PlatUserGetMessageBox(0, &box));
    EXPECT_STREQ(box.caption, "Lumetra 95 Plug 'n Play");
    // The low four bits of the box type hold the button set and the next four hold the icon.
    EXPECT_EQ(box.type & 0xF, (UINT)MB_YESNO);
    EXPECT_EQ(box.type & 0xF0, (UINT)MB_ICONQUESTION);
    EXPECT_STREQ(box.text, "You must restart your computer before the new settings will take place.\n\n"
                           "Do you want to restart your computer now?");
    // The set-up goes on with the new board.
    EXPECT_EQ(f_.hardwareOk(), 1);
    EXPECT_EQ(f_.ErrorText(), "Filter Initialization Successful");
    EXPECT_EQ(MessageLongs(), RegisteredMessages());
}

TEST_F(BoardChange, YesRestartsFromTheProductFolder) {
    struct Case {
        const char* lumetraDirectory; // nullptr: no value
        const char* restart;
    } cases[] = {
        {nullptr, "C:\\WINDOWS\\Corvane\\restart.exe"},
        {"C:\\LUMETRA", "C:\\LUMETRA\\restart.exe"},
        {"C:\\LUMETRA\\", "C:\\LUMETRA\\restart.exe"},
    };
    // Board Name is reset each time so that every Load takes the board-change path again. A
    // Lumetra Directory written in one case stays for the next, so the no-value case has to come
    // first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restart);
        SetString(kCurrentSettings, "Board Name", "OldBoard");
        if (c.lumetraDirectory)
            SetString("SOFTWARE\\Corvane\\Cascade", "Lumetra Directory", c.lumetraDirectory);
        PlatClearStartedPrograms();
        PlatUserPushMessageBoxAnswer(IDYES);
        Load();
        // The builder comes first; the restart after it is the second program started.
        ASSERT_EQ(PlatStartedProgramCount(), 2u);
        EXPECT_STREQ(Started(1).commandLine, c.restart);
        EXPECT_EQ(Started(1).showCommand, (UINT)SW_SHOWNORMAL);
        Unload();
    }
}

// Each case leaves the builder unusable. The first attach then stops after its earlier steps: the
// suite stays off, no messages are registered, no board library is loaded and the old name
// remains.
TEST_F(BoardChange, WithoutABuilderTheSetUpStopsSilently) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"no builder value", [&] { DeleteValue("SOFTWARE\\Corvane\\Cascade", "Configuration Builder"); }},
        {"builder file missing", [&] { SetString("SOFTWARE\\Corvane\\Cascade", "Configuration Builder", "NONE.EXE"); }},
        {"builder name too long",
         [&] { SetString("SOFTWARE\\Corvane\\Cascade", "Configuration Builder", std::string(64, 'B') + ".EXE"); }},
    };
    // The third case's name is 68 characters long; all three cases end with no builder that the
    // filter can start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        PlatClearStartedPrograms();
        Load();
        EXPECT_EQ(f_.hardwareOk(), 0);
        EXPECT_EQ(f_.ErrorText(), "");
        // All four slots stay zero because the attach stopped before it registered the messages.
        EXPECT_EQ(MessageLongs(), std::vector<DWORD>(4, 0));
        EXPECT_EQ(f_.getLong(LONG_FILTER_MODULE), hf_); // the steps before ran
        EXPECT_EQ(GetString(kCurrentSettings, "Board Name"), "OldBoard");
        EXPECT_EQ(PlatUserMessageBoxCount(), 0u);
        EXPECT_EQ(GetModuleHandleA("boardinfont.DLL"), 0u);
        Unload();
    }
}

// Board Name is taken from InfSection under the driver's key, with a single trailing upper-case P
// removed; "CascadePP" gives "CascadeP".
TEST_F(BoardChange, TheDriverKeysInfSectionNamesTheBoard) {
    struct Case {
        const char* infSection;
        const char* boardName; // "Board Name" afterwards
    } cases[] = {
        {"CascadeP", "Cascade"},   // the final P goes
        {"Cascadep", "Cascadep"},  // only an upper-case one
        {"CascadePP", "CascadeP"}, // only one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.infSection);
        SetString(kCurrentSettings, "Board Name", "OldBoard");
        SetString(board().driverRegistryKey, "InfSection", c.infSection);
        // The builder is looked up under the new board's key, so each resulting name needs its own
        // Configuration Builder value.
        SetString(std::string("SOFTWARE\\Corvane\\") + c.boardName, "Configuration Builder", "CASCFG.EXE");
        PlatUserPushMessageBoxAnswer(IDNO);
        Load();
        EXPECT_EQ(GetString(kCurrentSettings, "Board Name"), c.boardName);
        Unload();
    }
}

// Each case keeps the filter from reading InfSection under the driver's key. The stored name,
// "Cascade", is then kept; it already matches, so no builder runs and the set-up succeeds.
TEST_F(FilterTest, WithoutTheDriversKeyTheStoredBoardNameIsUsed) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"escape 203 unsupported", [&] { escapes().SetSupported(ESC_GET_DRIVER_REGISTRY_KEY, false); }},
        {"no InfSection", [&] { DeleteValue(board().driverRegistryKey, "InfSection"); }},
        {"InfSection too long", [&] { SetString(board().driverRegistryKey, "InfSection", std::string(70, 'X')); }},
        {"key text without terminator, cut at the buffer",
         [&] {
             // The board's texts then come back without a terminator, and this key fills the
             // buffer, so what remains after the cut names no key that has an InfSection.
             board().terminateTexts = false;
             board().driverRegistryKey = "SYSTEM\\" + std::string(300, 'K');
             board().driverKeySuffix = "";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh machine, because its arrangement changes the board, the escapes
        // or the driver's key.
        SuiteMachine::TearDown();
        SuiteMachine::SetUp();
        InstallSuiteRegistry();
        c.arrange();
        Load();
        EXPECT_EQ(f_.hardwareOk(), 1);
        EXPECT_EQ(PlatStartedProgramCount(), 0u);
        EXPECT_EQ(GetString(kCurrentSettings, "Board Name"), "Cascade");
        Unload();
    }
}

// The key text has no terminator, but a comma follows the real key, so the filter reads only up to
// the comma and finds that key's InfSection.
TEST_F(FilterTest, ADriverKeyTextWithoutTerminatorIsCutAtItsComma) {
    board().terminateTexts = false;
    // The 400 characters after the comma fill the buffer, so no terminator lies inside it.
    board().driverKeySuffix = "," + std::string(400, 'x'); // fills the whole buffer
    SetString(kCurrentSettings, "Board Name", "OldBoard");
    SetString("SOFTWARE\\Corvane\\Cascade", "Configuration Builder", "CASCFG.EXE");
    WriteFile("WINDOWS/CASCFG.EXE", "");
    PlatUserPushMessageBoxAnswer(IDNO);
    Load();
    // The key was found up to the comma: its InfSection named the new board.
    EXPECT_EQ(GetString(kCurrentSettings, "Board Name"), "Cascade");
    EXPECT_EQ(f_.hardwareOk(), 1);
}

// ---- the board-information library's verdict ----------------------------------------------------------

TEST_F(FilterTest, ABoardLibraryThatCannotBeUsedLeavesTheSuiteOff) {
    // Each case makes the board library unusable in its own way; the error text names the cause,
    // and no library stays loaded.
    const std::string key = "SOFTWARE\\Corvane\\Cascade";
    const std::string fake = std::string(kProductDir) + "\\FAKEBRD.DLL";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string error;
    } cases[] = {
        {"no library value", [&] { DeleteValue(key, "Hardware Information"); },
         "Unable to Locate Registry Setting for Hardware Library"},
        {"library path too long", // MAX_PATH characters: no room for the terminator
         [&] { SetString(key, "Hardware Information", "C:\\" + std::string(MAX_PATH - 7, 'x') + ".DLL"); },
         "Unable to Locate Registry Setting for Hardware Library"},
        {"long library path", // read whole, as setup writes it for a long product folder
         [&] { SetString(key, "Hardware Information", "C:\\WINDOWS\\CORVANE\\BOARDINFONT12.DLL"); },
         "Unable to load library C:\\WINDOWS\\CORVANE\\BOARDINFONT12.DLL - Error Number : 126"},
        {"library missing", [&] { SetString(key, "Hardware Information", "C:\\WINDOWS\\CORVANE\\NOBOARD.DLL"); },
         "Unable to load library C:\\WINDOWS\\CORVANE\\NOBOARD.DLL - Error Number : 126"},
        {"environment refused",
         [&] {
             SetString(key, "Hardware Information", fake);
             // Environment 0 makes FAKEBRD's environment check refuse.
             SetDword("SOFTWARE\\FakeBoard", "Environment", 0);
         },
         "The fake board needs another environment."},
        {"hardware refused",
         [&] {
             SetString(key, "Hardware Information", fake);
             // Hardware 0 makes FAKEBRD's hardware check refuse; the expected text is the one that
             // buildLines produces from ids 422 to 424 with the product and board names.
             SetDword("SOFTWARE\\FakeBoard", "Hardware", 0);
         },
         "QX Lumetra Features is operational only when a Cascade board is in use.  Please be sure that the Cascade "
         "is properly installed before using QX Lumetra Features."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SuiteMachine::TearDown();
        SuiteMachine::SetUp();
        InstallSuiteRegistry();
        // Installed in every case, so the check that FAKEBRD is not loaded afterwards shows that
        // the filter released it wherever it had been loaded.
        InstallTestModule("FAKEBRD.DLL");
        c.arrange();
        Load();
        EXPECT_EQ(f_.hardwareOk(), 0);
        // A missing or refused library leaves no handle in the block.
        EXPECT_EQ(f_.getLong(LONG_HARDWARE_MODULE), 0u);
        EXPECT_EQ(f_.ErrorText(), c.error);
        EXPECT_EQ(MessageLongs(), std::vector<DWORD>(4, 0));
        EXPECT_EQ(GetModuleHandleA("FAKEBRD.DLL"), 0u); // freed again
        EXPECT_EQ(GetModuleHandleA("boardinfont.DLL"), 0u);
        Unload();
    }
}

TEST_F(FilterTest, TheDriverCheckDecidesWhereTheViewComesFrom) {
    struct Case {
        const char* library;
        DWORD driverOk; // FAKEBRD's CheckDriver
        WORD words[5];  // driver ok, view width, view height, pan alignment, module number
    } cases[] = {
        {"FAKEBRD.DLL", 1, {1, 640, 480, 8, 3}},
        {"FAKEBRD.DLL", 0, {0, 1024, 768, 1, 0}}, // the screen, and the defaults
        {"BAREBRD.DLL", 1, {0, 1024, 768, 1, 0}}, // no ordinals 6, 7 and 10: checks pass, no driver
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " driver " + std::to_string(c.driverOk));
        SuiteMachine::TearDown();
        SuiteMachine::SetUp();
        InstallSuiteRegistry();
        InstallTestModule(c.library);
        SetString("SOFTWARE\\Corvane\\Cascade", "Hardware Information", std::string(kProductDir) + "\\" + c.library);
        // BAREBRD lacks the ordinals that read this value, so for it the driver setting has no
        // effect.
        SetDword("SOFTWARE\\FakeBoard", "Driver", c.driverOk);
        Load();
        EXPECT_EQ(f_.hardwareOk(), 1);
        EXPECT_EQ(f_.getLong(LONG_HARDWARE_MODULE), GetModuleHandleA(c.library));
        const int slots[5] = {WORD_DRIVER_OK, WORD_VIEW_WIDTH, WORD_VIEW_HEIGHT, WORD_PAN_ALIGN, WORD_MODULE_NUMBER};
        // With a driver, the five words come from the library. Without one, the view is the
        // screen's 1024 by 768, with alignment 1 and module number 0.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(f_.getWord(slots[i]), c.words[i]) << "slot " << slots[i];
        EXPECT_EQ(f_.ErrorText(), "Filter Initialization Successful");
        Unload();
    }
}

// ---- the language resource library -------------------------------------------------------------------

TEST_F(FilterTest, TheLanguageLibraryOfTheLocaleGivesTheTexts) {
    // The locale makes the filter load LM95DEU.DLL, whose strings replace the built-in status
    // text.
    PlatSetLocale(0x407);
    InstallTestModule("LM95DEU.DLL");
    Load();
    EXPECT_EQ(f_.getLong(LONG_LANGUAGE_MODULE), GetModuleHandleA("LM95DEU.DLL"));
    EXPECT_NE(f_.getLong(LONG_LANGUAGE_MODULE), 0u);
    EXPECT_EQ(f_.ErrorText(), "Filter erfolgreich gestartet");
    Unload();
    // The load-error text comes from the language library too.
    SetString("SOFTWARE\\Corvane\\Cascade", "Hardware Information", "C:\\WINDOWS\\CORVANE\\NOBOARD.DLL");
    Load();
    EXPECT_EQ(f_.ErrorText(), "Bibliothek C:\\WINDOWS\\CORVANE\\NOBOARD.DLL nicht ladbar.  Fehlernummer : 126.");
}

TEST_F(FilterTest, TheLanguageValueNamesTheLibraryWhenItFits) {
    PlatSetLocale(0x407);
    InstallTestModule("LM95DEU.DLL");
    InstallTestModule("LM95FRA.DLL");
    struct Case {
        const char* language;
        const char* loaded; // nullptr: none
    } cases[] = {
        {"LM95FRA", "LM95FRA.DLL"},
        {"LM95XYZ", nullptr},                 // named but missing: no fallback
        {"LM95DEUTSCHLAND", nullptr},         // 15 characters: ".DLL" still fits, file missing
        {"LM95DEUTSCHLAND1", "LM95DEU.DLL"},  // too long for the name buffer: counts as missing
    };
    // A Language value whose name plus ".DLL" fits the name buffer decides alone which library
    // loads, so a missing file gives no language module rather than the locale's. A name too long
    // for the buffer counts as absent, and the locale's LM95DEU.DLL loads instead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SetString(kCurrentSettings, "Language", c.language);
        Load();
        // The handles compare with this process's own, because this process made the first attach.
        EXPECT_EQ(f_.getLong(LONG_LANGUAGE_MODULE), c.loaded ? GetModuleHandleA(c.loaded) : 0u);
        if (c.loaded) {
            EXPECT_NE(f_.getLong(LONG_LANGUAGE_MODULE), 0u);
        }
        Unload();
    }
}

// ---- accessors and the small exports ---------------------------------------------------------------------

TEST_F(FilterTest, SlotsStoreTheirWidthAndNothingElse) {
    // Each setter returns the slot index it was given.
    Load();
    // A word slot keeps only the low 16 bits, so 0x12345 is read back as 0x2345.
    EXPECT_EQ(f_.setWord(3, 0x12345), 3);
    EXPECT_EQ(f_.getWord(3), 0x2345);
    // -1 is stored as 0xFFFF.
    EXPECT_EQ(f_.setWord(WORD_VIEW_WIDTH, -1), WORD_VIEW_WIDTH);
    EXPECT_EQ((int16_t)f_.getWord(WORD_VIEW_WIDTH), -1); // users read coordinates as signed
    EXPECT_EQ(f_.setLong(LONG_PLACE_SUSPEND, 0xFEDCBA98u), LONG_PLACE_SUSPEND);
    EXPECT_EQ(f_.getLong(LONG_PLACE_SUSPEND), 0xFEDCBA98u);
    // Slots outside the tables touch nothing.
    const DWORD resident = f_.getLong(LONG_RESIDENT_WINDOW);
    // Writes at FILTER_WORD_COUNT, FILTER_LONG_COUNT and -1 are outside the tables; reads there
    // give 0, and the neighbouring slots keep their values.
    f_.setWord(FILTER_WORD_COUNT, 7);
    f_.setLong(FILTER_LONG_COUNT, 7);
    f_.setLong(-1, 7);
    EXPECT_EQ(f_.getWord(FILTER_WORD_COUNT), 0);
    EXPECT_EQ(f_.getLong(FILTER_LONG_COUNT), 0u);
    EXPECT_EQ(f_.getLong(LONG_RESIDENT_WINDOW), resident);
    EXPECT_EQ(f_.getLong(LONG_PLACE_SUSPEND), 0xFEDCBA98u);
}

TEST_F(FilterTest, SmallExportsReportTheStartUp) {
    Load();
    EXPECT_EQ(f_.version(), 0x200);
    // The setter returns 1, but the getter still reads 0 afterwards.
    EXPECT_EQ(f_.setScrolling(1234), 1);
    EXPECT_EQ(f_.getScrolling(), 0);
    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    // The capacity counts characters: 5 copies "Filte", puts the terminator at index 5 and returns
    // 5.
    EXPECT_EQ(f_.errorMessage(buffer, 5), 5);
    EXPECT_STREQ(buffer, "Filte");
    EXPECT_EQ(buffer[6], '#'); // length + 1 bytes, no more
    // A capacity of 0 still writes the terminator and returns 0.
    EXPECT_EQ(f_.errorMessage(buffer, 0), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(FilterTest, TheProductDirectoryIsCorvaneInTheWindowsDirectory) {
    Load();
    char buffer[64];
    memset(buffer, '#', sizeof buffer);
    // "C:\WINDOWS\Corvane" has 18 characters, so 19 bytes are needed with the terminator; any
    // smaller buffer makes the call return 0.
    EXPECT_EQ(f_.directory(buffer, sizeof buffer), 18);
    EXPECT_STREQ(buffer, "C:\\WINDOWS\\Corvane");
    EXPECT_EQ(f_.directory(buffer, 19), 18); // just fits with its terminator
    EXPECT_EQ(f_.directory(buffer, 18), 0);
    EXPECT_EQ(f_.directory(buffer, 10), 0);  // the Windows directory fills the buffer
}

// ---- text building ----------------------------------------------------------------------------------------

TEST_F(FilterTest, SubstituteParametersFillsABoundedBuffer) {
    // The cases trace the marker rule. A # followed by any character and then a digit from 1 to 4
    // is replaced by that parameter, and a null parameter inserts nothing. Any other # is dropped
    // and the characters after it are copied. Output stops at capacity minus 1 characters plus a
    // terminator, so capacity 5 gives "ABCD".
    Load();
    struct Case {
        const char* source;
        const char* p1;
        const char* p2;
        int capacity;
        const char* expected;
    } cases[] = {
        {"#P2 of #P1", "A", "B", 64, "B of A"},
        {"100#X7", "A", "B", 64, "100X7"},
        {"#P5", "A", "B", 64, "P5"},
        {"#Q1 and #x2", "A", "B", 64, "A and B"}, // the character after # is never examined
        {"#P1", "ABCDEFG", nullptr, 5, "ABCD"},
        {"ABCDEFG", nullptr, nullptr, 5, "ABCD"},
        {"x#P1y", nullptr, nullptr, 64, "xy"},
        {"ends in #", "A", nullptr, 64, "ends in "},
        {"ends in #P", "A", nullptr, 64, "ends in P"},
        {"", "A", nullptr, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        char out[80];
        memset(out, '#', sizeof out);
        f_.substitute(c.source, out, c.capacity, c.p1, c.p2, nullptr, nullptr);
        EXPECT_STREQ(out, c.expected);
        // No byte at or past the capacity is written, which the '#' fill would show.
        for (int i = c.capacity; i < (int)sizeof out; ++i) ASSERT_EQ(out[i], '#') << "byte " << i;
    }
    char same[16] = "#P1";
    // The same buffer as source and destination is refused with -1 and left unchanged.
    EXPECT_EQ(f_.substitute(same, same, sizeof same, "A", nullptr, nullptr, nullptr), -1);
    EXPECT_STREQ(same, "#P1");
}

TEST_F(FilterTest, BuildMultipleLineStringJoinsTextsOfTheGivenModule) {
    Load();
    char out[300];
    // The strings of ids 422, 423 and 424 are concatenated, then their markers are filled with X
    // and Y; the call returns the 112 characters of the result.
    EXPECT_EQ(f_.buildLines(hf_, out, sizeof out, 422, 423, 424, 0, "X", "Y", nullptr, nullptr), 112);
    EXPECT_STREQ(out, "X is operational only when a Y board is in use.  Please be sure that the Y is properly "
                      "installed before using X.");
    // The ids stop at the first 0; an id without text adds nothing.
    EXPECT_EQ(f_.buildLines(hf_, out, sizeof out, 431, 9999, 0, 424, "X", nullptr, nullptr, nullptr), 32);
    EXPECT_STREQ(out, "Filter Initialization Successful");
    // With 0x10000 as the first id the result is empty, and the 431 after it is not used.
    EXPECT_EQ(f_.buildLines(hf_, out, sizeof out, 0x10000, 431, 0, 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(out, "");
    // A joined text as long as the capacity leaves the destination as it was.
    strcpy(out, "kept");
    // A capacity of 32 equals the text's length, so nothing is copied; the return is 4, the length
    // of what the destination still holds.
    EXPECT_EQ(f_.buildLines(hf_, out, 32, 431, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), 4);
    EXPECT_STREQ(out, "kept");
    // One more byte of capacity fits the text and its terminator.
    EXPECT_EQ(f_.buildLines(hf_, out, 33, 431, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), 32);
}

TEST_F(FilterTest, ExportsAreFoundByNameAndOrdinal) {
    Load();
    const std::pair<WORD, const char*> exports[] = {
        {1, "GetLumetraWord"},      {2, "SetLumetraWord"},         {3, "GetLumetraLong"},
        {4, "SetLumetraLong"},      {5, "LibMain"},                {6, "GetLumetraDirectory"},
        {7, "IsHardwareOk"},        {8, "GetFilterErrorMessage"},  {9, "LumetraFiltVersion"},
        {10, "SetScrollingFunction"}, {11, "GetScrollingFunction"}, {12, "InstallFeatures"},
        {13, "DeinstallFeatures"},  {14, "GetFeatureHandles"},     {15, "ResetFilter"},
        {16, "AddKeyBoardProc"},    {17, "ResetFunctionKeys"},     {18, "EnableFunctionKeys"},
        {19, "DisableFunctionKeys"}, {20, "GetKeyModule"},         {21, "GetKeyExport"},
        {22, "GetKeyControlValue"}, {23, "AddGetMessageProc"},     {24, "ResetGetMessage"},
        {25, "NotifyViewChange"},   {26, "SetPlaceWindowsFilter"}, {27, "GetMsgScrollProc"},
        {28, "GetMsgMouseProc"},    {29, "CallWndScrollProc"},     {30, "CallWndMouseProc"},
        {31, "KeyboardProc"},       {32, "SubstituteParameters"},  {33, "BuildMultipleLineString"},
    };
    // Each name must resolve to the same address as its ordinal, and the count check after the
    // loop requires the table to hold exactly these 33 entries.
    for (const auto& [ordinal, name] : exports) {
        FARPROC byName = GetProcAddress(hf_, name);
        EXPECT_NE(byName, nullptr) << name;
        EXPECT_EQ(GetProcAddress(hf_, MAKEINTRESOURCEA(ordinal)), byName) << name;
    }
    EXPECT_EQ(PlatGetModuleDescriptor(hf_)->exportCount, sizeof exports / sizeof exports[0]);
}

} // namespace
