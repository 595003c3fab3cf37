// The prelude of a program process on the simulated machine (plat/program.h): a library that
// the program start loads before WinMain when PLAT_ENV_PRELUDE names it. It builds the
// machine described under the root (sim::Machine::SaveDescription) with the suite's escapes,
// sets USER's screen to the board's, shows the shell's taskbar on it (plat/tray.h), and plays
// the user from a script, writing down what the user was shown. A screen the user writes down
// is what the monitor shows: the display driver's view of the screen, magnified when the
// driver zooms (sim::SuiteEscapes::Monitor).
//
// The script, <root>/sim/user.txt, one action a line, used in order:
//   box <answer>                        the next message box is answered with <answer> (IDOK …)
//   dialog <control> <button> [<edit>=<text>]
//                                       the next dialog that has a control <control>: after its
//                                       WM_INITDIALOG, <edit> gets <text>, then <button> is
//                                       clicked (a WM_COMMAND BN_CLICKED is posted)
//   menu <id>                           the next popup menu (TrackPopupMenu) answers with <id>
//   sheet                               the lines after it act on the next property sheet:
//   sheet page <index>                    show its page <index> (the sheet's message)
//   sheet tab <index>                     click the tab of its page <index>
//   sheet click <control>                 click the button <control> of the page shown (its
//                                         own child dialogs' controls included)
//   sheet key <control> <virtual key>     press the key in the control <control> of the page
//   sheet press <control> <virtual key> <modifiers>
//                                         click into the control <control> of the page (0: none),
//                                         then press the key on the keyboard with the MOD_* keys
//                                         <modifiers> held; what the key posts (a hot key's
//                                         WM_HOTKEY and what its feature posts) is handled
//                                         before the next action
//   sheet apply | ok | cancel | help      press the sheet's button (the dialogs Apply shows
//                                         are answered before the next action)
//   sheet screens <file>                  click each page's tab in turn and write the screen down as
//                                         <file>-<n>.ppm (n from 1), as the screen lines do
//   sheet screen <file>                   write the screen down as it is now, as <file>
//   screen <program> <file>             in the process of <program> (its file name, SETUP.EXE):
//                                       the screen, once the next dialog or message box is shown
//                                       and painted, is written to <file> (a Linux path) as a
//                                       binary PPM; several lines serve the next boxes and
//                                       dialogs in turn
//   progress <program> <percent> <file> a screen line that takes its turn as the screen lines
//                                       do, written once a progress bar of its dialog has come
//                                       to <percent> of its range (never, if none does)
// Dialogs no line names are left alone; message boxes without a line take their default
// button; menus without one are dismissed.
//
// The record, <root>/sim/user.log, one line an event, fields separated by tabs (a backslash,
// tab or line break inside a text written as \\, \t or \n):
//   box <answer> <caption> <text>
//   dialog <caption> <control>=<text> …    (the dialog as initialised: its non-empty texts)
//   sheet <caption> <page title> …         (a property sheet as it opened)
//   screen <file> <width> <height> <bits> <x> <y> <view width> <view height> <magnification>
//                                          (a sheet's screen line: the screen's size and depth
//                                           as the display driver reports them, and the part of
//                                           it the monitor shows, magnified as it shows it)
//   progress <file> <position> <low> <high> <control>=<text> …
//                                          (a progress screen line written: the bar's position
//                                           and range, the dialog's non-empty texts)
//   menu <answer> <item text> …            (at the end: each popup menu, its items but separators)
//   escapes <code> …                       (at the end: every escape the display driver got)
#pragma once

#define SIM_USER_SCRIPT "sim/user.txt"
#define SIM_USER_LOG "sim/user.log"
