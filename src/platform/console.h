// The console: key presses from the terminal (raw, unechoed) or from piped
// standard input, plus the keys of the live window when one is open.
//
// On a terminal the keyboard is put in raw mode for the whole run and always
// restored, on every exit path and on the signals that end the process. When
// standard input is not a terminal every byte is one key: a key wait takes the
// next byte, and the pass's poll only peeks at it, so that a script's answers
// are not eaten while the passes run.
#pragma once

namespace kelvane {

constexpr int key_escape = 27;
constexpr int key_end_of_input = -1;   // piped input is exhausted
constexpr int key_none = -2;           // window poll: nothing happened
constexpr int key_window_closed = -3;  // window poll: the user closed the window

// Puts a terminal keyboard into raw mode; restored by console_stop, at exit
// and on every signal whose default action ends the process (SIGINT,
// SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGALRM, the faults, the real-time
// signals and the rest; those ignored at the start stay ignored). On those
// signals the process then runs the interrupt cleanup, clears the terminal
// and ends by the signal.
void console_start();

// Opens /dev/null on each of standard input, output and error that is
// closed, so that no file the run opens takes their place; a closed standard
// input then reads as the end of input. Called before anything is opened.
void open_missing_standard_streams();

// Work to do when a signal ends the process; it must be async-signal-safe
// (unlink, write). nullptr for none.
using InterruptCleanup = void (*)();
void console_on_interrupt(InterruptCleanup cleanup);
void console_stop();

// Waits for one key and returns its code, or key_end_of_input when piped input
// has run out. A closed window counts as a key (returned as key_window_closed).
int wait_key();

// The poll of a running pass: true when the user asked to abandon the run
// (Esc, or the window closed). On a terminal every other waiting key is read
// and ignored; on piped input a byte other than Esc stays for the next wait.
bool escape_requested();

// errno of the first flush of standard output (at a key wait) that failed,
// or 0.
int console_output_error();

// Clears the terminal, only when standard output is a terminal.
void clear_text_screen();

// The live window's event pump: returns a key code, key_none or
// key_window_closed. at_key_wait is true while a key wait blocks, so the
// window can show the screen at once.
using WindowKeyPoll = int (*)(bool at_key_wait);
void console_attach_window(WindowKeyPoll poll);

}  // namespace kelvane
