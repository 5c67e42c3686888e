// One run of kelvane, from the command line to the hand-off to kelmesh.
#pragma once

// Runs the whole sequence and returns the process exit status; failures on
// the way end the run by unwinding with RunEnd. When the user accepts the
// hand-off, kelmesh replaces this process.
int run_main(int argc, char** argv);
