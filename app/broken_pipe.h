#pragma once

namespace kivo {

// Makes a write to a pipe whose reader has gone fail with an error ("Broken
// pipe") instead of ending the program with SIGPIPE, so that an export to such
// a pipe reports its failure like any other. Called once, first thing in main().
void ignore_broken_pipe_signal();

} // namespace kivo
