#pragma once
// Main thread only. Lets the toolkit draw and lay out what is pending now,
// for a main thread that is about to wait, or is waiting, on other work: the
// windows keep being drawn while the user's clicks and keys stay queued (they
// are taken once the wait is over) and no queued work of the application
// (CallAfter, events from other threads, timers) runs inside the wait, where
// it could change what the waiting code is working on.

namespace qvdesktop {

void drawNow();

} // namespace qvdesktop
