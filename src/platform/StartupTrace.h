#pragma once
// A trace of the start, written only when QUENMOOR_STARTUP_TRACE names a file (the start-up
// benchmark sets it). Each line is "<event> <monotonic ns> <resident kB> <process CPU ns>"; the
// monotonic clock is the one every process of the machine shares, so the reader can measure from
// the moment it started the process. With the variable unset every call returns at once.
//
// Events: "first-frame" (the window's first frame is on screen), "filled" (the Overview shows
// the user's apps), "settled" (after "filled", the first moment from which the process used
// almost no CPU for one second; written when that second is over).
class QWindow;

namespace startuptrace {

bool enabled();
// Writes the event's line now (once per event name); "filled" also starts watchUntilSettled.
void mark(const char *event);
// Writes the event's line after the window's next frame (at once when there is no window).
void markAtNextFrame(const char *event, QWindow *window);
// Watches the process's CPU time from now on and writes "settled" once it has been quiet for a
// second.
void watchUntilSettled();

} // namespace startuptrace
