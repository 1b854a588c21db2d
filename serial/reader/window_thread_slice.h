#pragma once

namespace kivo {

// Lets short wake-ups on the calling thread's core run before it.
//
// The system hands received bytes from the driver to the port's buffer in a
// kernel worker. On a scheduler that keeps the running thread on its core
// until its time slice ends (Linux 6.6 and later), a worker woken on the core
// where the window is busy for a few milliseconds waits for that slice, and a
// USB adapter at 3 Mbaud and more loses data meanwhile however promptly the
// port's reader runs. Asking for a long slice for the window's thread marks it
// as one that works in stretches: a woken thread with the usual, shorter
// slice then runs at once. Where the scheduler has no such request (older
// kernels, other systems) this does nothing.
void let_short_wakeups_preempt_this_thread();

} // namespace kivo
