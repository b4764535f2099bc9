#pragma once
// Main thread only. Lets the toolkit draw and lay out what is pending now,
// for a main thread that is about to wait, or is waiting, on other work: the
// windows keep being drawn while the user's clicks and keys stay queued (they
// are taken once the wait is over) and no queued work of the application
// (CallAfter, events from other threads, timers) runs inside the wait, where
// it could change what the waiting code is working on.

namespace qvdesktop {

void drawNow();

// Main thread only. Discards the clicks, keys and scrolls that reached this
// process until now and were not taken yet: those a person made at a window
// that showed it was busy, which drawNow kept queued. Taken after the wait,
// a second press of a button the wait had disabled would do its work again.
// Everything else that is queued stays, in its order.
void dropQueuedInput();

} // namespace qvdesktop
