// Starting another program: directly, with an argument vector, never through a shell, so no text of an
// argument can change what runs.
#pragma once

#include <string>
#include <vector>

namespace lwb::platform {

// Starts `program` with `arguments` (argv[1] onwards) and returns at once; the program runs on its own
// and is reaped in the background when it ends. A program name without '/' is looked up in PATH.
// Returns 0 when the program was started, else the errno value that kept it from starting (no such
// file, no execute permission, a bad interpreter line, ...). An empty program name gives ENOENT.
int StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// The same, but waits for the program to end; *exitStatus (may be null) receives its exit code, or 128
// plus the signal number when a signal ended it.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments, int* exitStatus);

}  // namespace lwb::platform
