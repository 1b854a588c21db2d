#pragma once

namespace kivo {

// Keeps the program's large buffers in memory it already holds.
//
// The monitor keeps its text in one buffer of tens of megabytes that grows
// by doubling and is compacted at each drop of old lines. The C library's
// default moves such buffers between the heap and separate mappings as its
// threshold adapts, copies them into fresh pages on growth, and gives freed
// memory back to the system at once. Each fresh page then faults in again:
// one append took 60 ms that way on a busy machine, and the system's work on
// the process's memory map also held up the port's reader thread. Blocks
// under 32 MiB stay on the heap, and up to 64 MiB of free heap stays mapped.
// Call once, first thing in main(). Does nothing outside the GNU C library.
void keep_large_buffers_resident();

} // namespace kivo
