// The process every fuzz target runs in: a private working directory, no
// display, no keyboard, and standard output out of the way.
#pragma once

namespace kelvane {

// Called from LLVMFuzzerInitialize with its arguments, before anything else.
//  - Makes the fuzzer's own paths (corpus directories, file inputs,
//    -artifact_prefix, -exact_artifact_path, -dict) absolute, and adds an
//    -artifact_prefix naming the starting directory when none is given, so
//    that they still mean the same files after the change of directory.
//  - Creates a fresh temporary directory (mkdtemp) and makes it the current
//    directory: the run writes its work files there. It is emptied and
//    removed at exit.
//  - Unsets DISPLAY and WAYLAND_DISPLAY and points HOME and XDG_CONFIG_HOME at
//    the temporary directory, so no window opens and no choice file of the
//    user is read.
//  - Puts /dev/null on standard input, so every key wait sees the end of input
//    at once, and on standard output unless KELVANE_FUZZ_STDOUT is set (then
//    the working directory is named on standard error; it is left behind when
//    an input fails).
void start_fuzz_process(int* argc, char*** argv);

// Removes every file in the temporary directory: each input starts from an
// empty working directory.
void clear_work_directory();

}  // namespace kelvane
