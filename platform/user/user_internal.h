// What the parts of USER32 share among themselves (never seen outside the library).
//
// Locking: one process-wide mutex guards every table here. It is never held while calling
// out (window procedures, hooks, timer procedures, responders, listeners): code takes a
// snapshot under the lock, lets go, calls, and looks the window up again by handle
// afterwards, since the call may have destroyed it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/guarded.h"
#include "plat/handles.h"
#include "plat/user.h"
#include "win32/user.h"

namespace user {

// ---- handles ---------------------------------------------------------------------------------
using plat::HandleKind;
// The system's own icons and cursors (LoadIconA/LoadCursorA with module 0) have fixed handles:
// the resource number among the fixed icons, cursors 0x10000 further.
constexpr HICON SystemIconHandle(UINT id) { return plat::FixedHandle(HandleKind::Icon, id); }
constexpr HCURSOR SystemCursorHandle(UINT id) { return plat::FixedHandle(HandleKind::Icon, 0x10000 | id); }
constexpr HCURSOR kPredefinedCursorArrow = SystemCursorHandle(32512);
constexpr HCURSOR kPredefinedCursorIBeam = SystemCursorHandle(32513);
constexpr HCURSOR kPredefinedCursorHelp = SystemCursorHandle(32651); // IDC_HELP

// WINDOWPOS flags USER adds for its own bookkeeping: the client area did not move / did not
// change size (DefWindowProc sends WM_MOVE/WM_SIZE unless they are set).
constexpr UINT kSwpNoClientSize = 0x0800;
constexpr UINT kSwpNoClientMove = 0x1000;

// ---- the Win16 lock ------------------------------------------------------------------------------
// As on Windows 95, window management holds the Win16 lock while it changes window positions,
// visibility, z-order or clip regions, and while USER paints what such a change uncovers
// (the desktop, frames, erased backgrounds; GDI takes it again for each drawing call on the
// screen). What draws on the screen through a clip list under the same lock (an OpenGL batch
// or swap on the chip, a DirectDraw call) therefore never meets a layout half changed, nor
// USER painting beside it. It comes before USER's own lock (plat/lock_order.h), and like it
// is never held while calling out (window procedures, hooks, listeners, the desktop
// painter).
struct Win16Hold {
    Win16Hold();
    ~Win16Hold();
    Win16Hold(const Win16Hold&) = delete;
    Win16Hold& operator=(const Win16Hold&) = delete;
};
// Aborts when the calling thread does not hold the Win16 lock.
void AssertWin16Held(const char* where);

// ---- the lock -----------------------------------------------------------------------------------
std::mutex& Mutex();
// Depth of USER's lock on this thread (0 or 1): calling out with it held would deadlock.
extern thread_local int t_lockDepth;
struct Lock {
    std::unique_lock<std::mutex> lk;
    Lock();
    ~Lock();
    void unlock();
    void lock();
};
// Aborts when the calling thread holds USER's lock (a call-out under the lock is a bug).
void AssertUnlocked(const char* where);

// ---- classes ------------------------------------------------------------------------------------
struct Class {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HICON iconSmall = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    std::string menuName;
    UINT menuId = 0; // menu given by number
    bool global = false; // CS_GLOBALCLASS
    bool system = false; // built-in control class
    int windows = 0;     // live windows of the class
    std::vector<LONG_PTR> extra;
};

// ---- scroll bars ------------------------------------------------------------------------------
struct ScrollState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool tracking = false;
    UINT arrows = 0; // ESB_* disabled arrows
};
// Position clamped to the range and page.
int ClampScrollPos(const ScrollState& s, int pos);

// ---- windows ------------------------------------------------------------------------------------
struct Queue;
struct DialogData;

struct Window {
    HWND hwnd = 0;
    Class* cls = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = 0;
    Window* parent = nullptr;        // the desktop for top-level windows; nullptr for the desktop
    HWND owner = 0;
    std::vector<Window*> children;   // topmost first
    RECT rect{};                     // window rectangle in the parent's client coordinates
    RECT client{};                   // client rectangle, same coordinates
    RECT normalRect{};               // where a minimised or maximised window returns to
    std::string text;
    LONG_PTR id = 0;                 // GWL_ID of a child window
    HMENU menu = 0;                  // menu bar of a top-level window
    LONG_PTR userData = 0;
    std::vector<LONG_PTR> extra;     // one word per 4 bytes of cbWndExtra
    std::shared_ptr<Queue> queue;
    DWORD tid = 0;
    bool destroying = false;
    bool created = false;            // WM_CREATE returned
    // painting
    bool invalid = false;
    RECT update{};                   // client coordinates
    bool erase = false;
    bool inDispatchPaint = false;
    bool ncInvalid = false;          // the frame was uncovered: WM_NCPAINT at the next fetch
    bool ncActive = false;           // the caption shows the active colours (WM_NCACTIVATE)
    HFONT font = 0;                  // a control's font (WM_SETFONT); 0: the system font
    HICON icon = 0, iconSmall = 0;   // the window's own icons (WM_SETICON), the program's to destroy
    DWORD helpContextId = 0;         // SetWindowContextHelpId, or the template's help id
    // scroll bars of the window itself (WS_HSCROLL/WS_VSCROLL)
    ScrollState hscroll, vscroll;
    // control state, freed with the window
    void* ctl = nullptr;
    void (*ctlFree)(void*) = nullptr;
    DialogData* dlg = nullptr;
    // overlap bookkeeping
    DWORD changeCount = 1;
    std::vector<RECT> lastRegion;
    RECT lastScreen{}; // window rectangle on the screen when last counted (empty while hidden)
};

struct SentMessage;

struct Queue {
    DWORD tid = 0;
    bool alive = true;
    std::deque<MSG> posted;
    std::deque<MSG> input;       // keyboard and mouse, still in screen coordinates for the mouse
    std::deque<std::shared_ptr<SentMessage>> sent; // sent to this thread from other threads
    std::vector<SentMessage*> receiving;           // being processed here (InSendMessage)
    bool quit = false;
    int quitCode = 0;
    bool idle = false;           // waiting inside GetMessage/WaitMessage/SendMessage
    std::condition_variable cv;
    DWORD lastTime = 0;
    POINT lastPos{};
    UINT wakeBits = 0;           // QS_* that arrived since the last look (GetQueueStatus)
    uint64_t wakeSerial = 0;     // grows at every wake-up
    BYTE keys[256]{};            // key state as of the input this thread has taken (GetKeyState)
};

struct SentMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    bool replied = false;
    std::shared_ptr<Queue> sender;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    DWORD tid;
    UINT interval;
    DWORD due;
    TIMERPROC proc;
};

struct Hook {
    HHOOK handle;
    int type;
    HOOKPROC proc;
    HINSTANCE module;
    DWORD tid; // 0: every thread of the process
    bool dead = false;
};

struct HotKey {
    HWND hwnd;
    DWORD tid;
    int id;
    UINT mods;
    UINT vk;
};

struct ChangeListener {
    PlatWindowChangeProc proc;
    void* ctx;
};

struct State {
    plat::HandleTable<Window*> windows;
    Window* desktop = nullptr;
    std::vector<std::unique_ptr<Class>> classes;
    std::map<DWORD, std::shared_ptr<Queue>> queues;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimer = 0x7000;
    std::vector<Hook> hooks;
    std::vector<HotKey> hotKeys; // this process's
    std::vector<ChangeListener> listeners;
    // input state
    HWND focus = 0, active = 0, capture = 0, foreground = 0;
    POINT cursor{};
    bool clipped = false;
    RECT clip{};
    HCURSOR currentCursor = 0;
    int cursorCount = 0; // ShowCursor
    BYTE keys[256]{};    // bit 7 down, bit 0 toggled
    // last button press, for double clicks
    int lastButton = -1;
    DWORD lastButtonTime = 0;
    POINT lastButtonPos{};
    HWND lastButtonWindow = 0;
    // screen
    int screenW = 1024, screenH = 768;
    std::vector<RECT> desktopDirty; // uncovered desktop, painted outside the lock
    PlatDesktopPainter desktopPainter = nullptr;
    int taskbarHeight = 0; // the shell's bar along the screen's bottom (PlatUserSetTaskbarHeight)
    RECT workArea{0, 0, 1024, 768};
    int defaultPosCount = 0;
    // handle serials: hooks, and a block of window serials reserved machine-wide
    uint32_t hookSerial = 0;
    uint32_t windowSerial = 0, windowSerialEnd = 0;
};

State& UserState();
// The screen above the shell's taskbar, where windows show (the whole screen without a bar).
RECT OpenScreenLocked();

// The live window a handle names, under the lock; nullptr for any other handle.
Window* LiveWindow(HWND hwnd);
// The same, with ERROR_INVALID_WINDOW_HANDLE as the last error for a bad handle.
Window* CheckedWindow(HWND hwnd);
// Runs `fn(Window&)` under USER's lock and gives its result; `fail`, with
// ERROR_INVALID_WINDOW_HANDLE as the last error, for a handle that names no live window.
// `fn` must not call out (no messages, hooks or other exports that take the lock).
template <typename R, typename Fn>
R WithWindow(HWND hwnd, R fail, Fn&& fn) {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    return w ? (R)fn(*w) : fail;
}

bool IsTopLevel(const Window* w);
Window* TopLevelOf(Window* w);
// Is `x` the window `w` or inside it?
bool IsWithin(const Window* x, const Window* w);
// Is the focus window `w` or inside it?
bool FocusWithinLocked(const Window* w);
// Is the window the active one? (takes the lock)
bool IsActive(HWND hwnd);
bool IsVisibleLocked(const Window* w);
// Origin of a window's client area (and window rectangle) in screen coordinates.
POINT ClientOrigin(const Window* w);
RECT ScreenRect(const Window* w);       // window rectangle on the screen
RECT ScreenClientRect(const Window* w); // client rectangle on the screen
bool ClassIs(const Window* w, const char* name);
HWND NewWindowHandle();

// The calling thread's queue (created on first use).
std::shared_ptr<Queue> CurrentQueue();
std::shared_ptr<Queue> QueueOf(DWORD tid); // nullptr when the thread has none
DWORD CurrentTid();

// ---- window procedures ---------------------------------------------------------------------------------
// USER's own window procedures (DefWindowProcA, DefDlgProcA, the controls) keep one handler
// per message (or per group of messages handled alike) in a constant table and dispatch
// through it.
struct Message {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

template <class Call>
struct MessageHandler {
    UINT msg;
    LRESULT (*handle)(Call& call);
};

// What one of USER's window procedures answers when memory runs out: WM_NCCREATE and
// WM_CREATE refuse the window, any other message gets `outOfMemory`.
inline LRESULT OutOfMemoryAnswer(UINT msg, LRESULT outOfMemory) {
    return msg == WM_NCCREATE ? FALSE : msg == WM_CREATE ? -1 : outOfMemory;
}

// The handler of `msg` in `table`, or nullptr.
template <class Call, size_t N>
auto FindHandler(const MessageHandler<Call> (&table)[N], UINT msg) -> LRESULT (*)(Call&) {
    for (const MessageHandler<Call>& h : table)
        if (h.msg == msg) return h.handle;
    return nullptr;
}

// ---- messages -----------------------------------------------------------------------------------------
// Calls a window procedure with the WH_CALLWNDPROC / WH_CALLWNDPROCRET hooks around it, on
// the calling thread (the window must be this thread's).
LRESULT DeliverSent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool fromThisThread);
// Posts to a queue (under the lock) and wakes its thread.
void PostLocked(Queue* q, const MSG& m, bool input);
// Marks `me` as waiting and wakes the other waiting threads: a wait that lets the virtual
// clock run once every other thread waits re-checks.
void GoIdleLocked(Queue* me);
// Wakes every waiting thread but `me` to re-check whether all others wait (a thread went
// idle or ended).
void WakeIdleOthersLocked(const Queue* me);
void WakeLocked(Queue* q, UINT bits);
// Builds a message record stamped with the virtual clock and the cursor position.
MSG MakeMsg(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// Forgets messages for a window that is gone.
void PurgeWindowMessagesLocked(HWND hwnd);
// Processes messages sent to this thread from other threads (call without the lock).
void ProcessIncomingSent();

// ---- hooks ---------------------------------------------------------------------------------------------
bool HaveHooks(int type);
// Calls the hook chain of `type` for this thread; returns the first hook's result (0 with no hook).
LRESULT CallHooks(int type, int code, WPARAM wParam, LPARAM lParam);
// The same, with the chain of another thread (the simulated keyboard runs the hooks of the
// thread its key goes to).
LRESULT CallHooksForThread(int type, DWORD tid, int code, WPARAM wParam, LPARAM lParam);
void RemoveThreadHooksLocked(DWORD tid);
// The WH_SHELL hooks hear of a top-level window: shown (HSHELL_WINDOWCREATED), hidden or
// destroyed (HSHELL_WINDOWDESTROYED), activated (HSHELL_ACTIVATEWINDOW) or given a new
// title (HSHELL_REDRAW). The shell's taskbar keeps its window buttons by them.
void TellShell(int code, HWND hwnd);

// ---- timers --------------------------------------------------------------------------------------------
void KillWindowTimersLocked(HWND hwnd);
void KillThreadTimersLocked(DWORD tid);
// A due timer of this thread matching the filter, as a WM_TIMER record; rescheduled when
// `remove`. False when none is due.
bool TakeTimerLocked(DWORD tid, HWND filter, bool remove, MSG* out);
// The earliest due time among the timers of `tid` (or of every thread with tid 0); with
// `futureOnly`, among those not due yet.
bool NextTimerDueLocked(DWORD tid, DWORD* due, bool futureOnly = false);
bool IsTimerProcLocked(HWND hwnd, UINT_PTR id, TIMERPROC proc);

// ---- windows -----------------------------------------------------------------------------------------
// The frame's parts: a caption, a menu bar, a window's own scroll bar.
constexpr int kCaptionHeight = 18;
constexpr int kMenuBarHeight = 18;
constexpr int kScrollBarSize = 16;
// Sizes of the non-client frame for a style.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu);
// The z-order among siblings (under the lock): takes a window out of its parent's list, or
// puts it back after `after` (HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or a
// sibling).
void UnlinkWindow(Window* w);
void LinkAfter(Window* w, HWND after);
// Asks the window for its client area (WM_NCCALCSIZE) for a window rectangle in parent
// coordinates; call without the lock.
RECT CalcClient(HWND hwnd, const RECT& windowRect);
// Recomputes the visible regions of every window, bumps the change counts of those that
// changed and returns them (under the Win16 lock and USER's).
std::vector<HWND> RecomputeRegionsLocked();
// A change of the windows' layout: `changeLocked` runs under the Win16 lock and USER's and
// answers whether it went ahead (false: nothing more happens, and ChangeLayout answers
// false). The visible regions are then recomputed, and the desktop gets its colour back where
// the change uncovered it while the Win16 lock is still held; once it is let go, the desktop
// painter draws there and the change listeners hear of the windows that changed, and of
// those in `alsoTell` (windows that went).
bool ChangeLayout(const std::function<bool()>& changeLocked, const std::vector<HWND>& alsoTell = {});
// Invalidates, in every visible window, what `screenRect` uncovers (after a move or hide):
// client areas, frames, and the desktop.
void InvalidateScreenAreaLocked(const RECT& screenRect, Window* except);
void InvalidateLocked(Window* w, const RECT* clientRect, bool erase, bool children);
// Marks a window's frame (when it has one) to be painted again at its next paint.
void InvalidateFrameLocked(Window* w);
// The region computation itself (client area, or the whole window, minus what covers it), in
// screen pixels.
std::vector<RECT> VisibleRegionLocked(const Window* w, bool wholeWindow = false);
// Activates another top-level window after `gone` was hidden or destroyed.
void ActivateOtherWindow(HWND gone);
HWND SetActiveInternal(HWND hwnd, bool mouse);
// How a search for the window under a point sees a window lying there: found; passed over, for
// what lies beneath it; or found only where nothing else is.
enum class Seen { Found, PassedOver, Fallback };
using PointRule = Seen (*)(const Window* w);
// The one search for the window under a screen point: none in the rows of the shell's taskbar,
// which lies over every window; else the top-level window there and, within each client area,
// the child there, down to the innermost, each as `rule` sees it.
Window* WindowAtLocked(POINT pt, PointRule rule);
// The mouse's rule (WindowFromPoint): disabled controls, statics without SS_NOTIFY and group
// boxes let it through.
Seen MouseSees(const Window* w);
HWND WindowFromPointLocked(POINT pt);
// The rows of the screen the shell's taskbar covers.
bool UnderTaskbarLocked(POINT pt);
bool IsGroupBox(const Window* w);
// Destroys every window of a thread (top-level ones and their children).
void DestroyThreadWindows(DWORD tid);

// ---- rectangles and regions --------------------------------------------------------------------------------
inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
           a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
    return r;
}
// Does `area` reach into the frame around `client` of the window at `window` (all three in
// one coordinate system)?
inline bool ReachesFrame(const RECT& window, const RECT& client, const RECT& area) {
    const RECT on = Intersect(window, area);
    return !RectEmpty(on) &&
           (on.left < client.left || on.top < client.top || on.right > client.right || on.bottom > client.bottom);
}
inline RECT Offset(RECT r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
inline bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// Subtracts `cut` from every rectangle of `region`.
void SubtractRect(std::vector<RECT>& region, const RECT& cut);
// Canonical y-x banded form.
std::vector<RECT> Banded(const std::vector<RECT>& rects);

// ---- classes ---------------------------------------------------------------------------------------------
Class* FindClassLocked(LPCSTR name, HINSTANCE instance);
void RegisterBuiltinClasses(State& s);
// The program's own module (GetModuleHandleA(NULL)), read once; call without the lock first.
HINSTANCE ProgramInstance();

// ---- dialogs -----------------------------------------------------------------------------------------------
struct DialogData {
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    HWND focusSave = 0;
    UINT defId = 0;
    int baseX = 8, baseY = 16; // dialog base units of the dialog's font
    HINSTANCE instance = 0;
    bool ownerDisabled = false; // the modal loop disabled the owner and EndDialog gives it back
    HFONT font = 0;             // the template's font, made for the dialog and deleted with it
};
DialogData* DialogOf(HWND hwnd); // under the lock

// A dialog template in one form for both sources (module tables and in-memory templates).
struct DialogItemRecord {
    std::string className;
    int id = 0;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0; // the extended form's context help id
    short x = 0, y = 0, cx = 0, cy = 0;
    const void* creationData = nullptr;
};
struct DialogLayout {
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string className;
    std::string caption;
    std::string menu; // "" none; "#n" a number
    bool hasFont = false;
    WORD fontSize = 0;
    std::string fontName;
    std::vector<DialogItemRecord> items;
};
HWND CreateDialogFromLayout(HINSTANCE instance, const DialogLayout& layout, HWND owner, DLGPROC proc, LPARAM param,
                          bool modal);
INT_PTR RunModalDialog(HWND dialog, HWND owner);
// Calls the dialog procedure of a message box (WM_COMMAND answers) etc.
void DialogSetFocus(HWND dialog, HWND control);

// ---- menus --------------------------------------------------------------------------------------------------
void DestroyAllMenusLocked();

// ---- resources --------------------------------------------------------------------------------------------
const struct ModuleResources* ResourcesOf(HINSTANCE instance, bool* badModule);
bool ResourceNameMatches(UINT id, const char* name, LPCSTR key);
// ---- icons and cursors ----------------------------------------------------------------------------------
HICON LoadIconInternal(HINSTANCE instance, LPCSTR name, bool cursor);
// Under USER's lock.
bool IconSize(HICON icon, SIZE* size);
void DestroyAllIconsLocked();
// The system's icon IDI_* `id` with its pictures (system_icons.cpp); nullptr for another id.
const struct ResIcon* SystemIconResource(UINT id);

// ---- cross-process services under the machine root -------------------------------------------------------------
// The folder "<root>/user32" (created), or "" when no machine root is set.
std::string SharedDir();
// Runs `fn` on the text of the file <SharedDir>/<name> under an exclusive flock; when `fn`
// returns true, the file is replaced by the new text. False when there is no root or the
// file cannot be opened.
bool WithLockedFile(const std::string& name, const std::function<bool(std::string& text)>& fn);
// Registered atoms (window messages and class names): 0xC000..0xFFFF, 0 when full.
UINT AddSharedAtom(const char* name);
// Hot keys of every process.
bool RecordHotKey(HWND hwnd, DWORD tid, int id, UINT mods, UINT vk); // false: taken by another process
void ForgetHotKey(HWND hwnd, int id);
bool FindForeignHotKey(UINT mods, UINT vk, HWND* hwnd, int* id);
void RemoveWindowHotKeys(HWND hwnd);
void ForgetAllHotKeys(); // this process's
void ForgetMailboxAfterFork();
// Window directory: top-level windows of every process.
void DirectoryUpdate(HWND hwnd);
void DirectoryRemove(HWND hwnd);
bool DirectoryFind(const char* className, const char* title, HWND* found);
bool DirectoryPost(HWND hwnd, UINT msg, WPARAM w, LPARAM l, bool* known);
void DirectoryBroadcast(UINT msg, WPARAM w, LPARAM l);
// A block of window handle serials shared by every process under the root.
bool ReserveWindowSerials(uint32_t minimum, uint32_t* first, uint32_t* count);

// ---- input --------------------------------------------------------------------------------------------------
// Translates a raw mouse event at retrieval (hit test, WM_SETCURSOR, activation); false
// when the event was eaten.
bool CookMouseMessage(MSG* m, bool remove);
UINT CurrentModifiers(); // MOD_* now down
// Brings a thread's key state up to an input message it takes from its queue.
void TakeInputKeyState(Queue* q, const MSG& m);
void ResetInputLocked();

// ---- painting ------------------------------------------------------------------------------------------------
// A window of `tid` that needs WM_PAINT and matches the filter.
HWND FindPaintWindowLocked(DWORD tid, HWND filter);
void SendNcPaint(HWND hwnd);
// Does the window have a non-client area (frame, caption, menu bar, scroll bars)?
bool HasFrame(const Window* w);
// Fills what the desktop got back with its colour, under the Win16 lock (without USER's),
// and gives those rectangles.
std::vector<RECT> FillDesktop();
// The desktop painter's drawing over `area`: a call-out, made like a hook's without the
// Win16 lock or USER's (the shell's painter asks the loader for its pictures).
void PaintOverDesktop(const std::vector<RECT>& area);
void PaintPendingFrames();
// DefWindowProc's WM_NCPAINT: the frame, caption, menu bar and scroll bars (ncpaint.cpp).
void PaintNonClient(HWND hwnd);
// The frame of a visible window with one, painted again now.
void RepaintFrame(HWND hwnd);
// The buttons of a caption `bar` (the caption's rectangle in any coordinates), from the right:
// close, then the help button or the minimise and maximise pair as the styles ask; a button of
// the pair that the style leaves out is there but disabled. Gives the number of buttons.
struct CaptionButton {
    int hit; // HTCLOSE, HTHELP, HTMAXBUTTON, HTMINBUTTON
    RECT rect;
    bool enabled;
};
int CaptionButtons(DWORD style, DWORD exStyle, const RECT& bar, CaptionButton out[3]);
// Whether a caption shows the window's small icon (PlatUserCopySmallIcon) at its left, which
// opens the system menu: a window with a system menu that is no tool window and, when
// dialog-framed (WS_EX_DLGMODALFRAME), has an icon of its own (WM_SETICON); under USER's
// lock. Where it lies in a caption `bar`.
bool ShowsCaptionIcon(const Window& w);
RECT CaptionIconRect(const RECT& bar);

// ---- context help ------------------------------------------------------------------------------------------------
// SC_CONTEXTHELP: the pointer turns to the question mark until the next click, and the window
// clicked is asked for its help (WM_HELP).
void ContextHelpMode(HWND hwnd);

// ---- records ----------------------------------------------------------------------------------------------------
void ClearRecords();
void ClearMessageBoxScript();

// ---- text ------------------------------------------------------------------------------------------------------
int CompareStringsNoCase(const char* a, const char* b); // lstrcmpiA's order
char ToUpper1252(char c);
char ToLower1252(char c);
std::string Utf16ToAnsi(const WCHAR* s, size_t n);

// ---- helpers ------------------------------------------------------------------------------------------------------
inline LPARAM MakeLParam(int lo, int hi) { return (LPARAM)(DWORD)MAKELONG((WORD)(SHORT)lo, (WORD)(SHORT)hi); }
inline short LoShort(LPARAM l) { return (short)LOWORD(l); }
inline short HiShort(LPARAM l) { return (short)HIWORD(l); }
HWND SetFocusInternal(HWND hwnd);
void SendParentNotify(HWND hwnd, UINT event, LPARAM lParam);
int MulDivRound(int a, int b, int c);
// A control's notification to its parent: WM_COMMAND(MAKEWPARAM(id, code), hwnd).
void NotifyParent(HWND control, UINT code);

} // namespace user
