// Control calls of the fake NI-488.2 library, for the tests that load it.
// The library emulates one board (GPIB0 to GPIB3) and the analyser at a
// primary address; QUELIX_FAKE_GPIB="option=value,..." sets the same options
// for a program started by a test.
#pragma once

extern "C" {

// Back to a fresh board and analyser; options from QUELIX_FAKE_GPIB apply.
void fake_gpib_reset(void);
// The analyser answers from the simulator's engine, or from a script.
// Options: "address" (analyser primary address, default 6), "family" (its
// model family, default 1), "polls" (ibwait
// polls before an operation completes, default 3), "no_board",
// "no_listener_on_lf" (the one-byte write with EOI finds no listener),
// "short_write" (writes move one byte less), "read_error" (reads end with
// ERR and EABO after their bytes), "hang_reads" (reads never complete),
// "fail_ibsic" (interface clear fails: not system controller). A read
// that would never complete ends when the timeout set with ibtmo runs out
// (ERR and TIMO, error EABO), unless "ignore_timeout" is set.
void fake_gpib_set(const char* option, long value);
// The analyser's reply to one command (text without the line feed), in
// place of the engine's.
void fake_gpib_script(const char* command, const void* reply, long count);
// The calls so far, one per line ("ibpad 0", "ibcmda 63 95 70 32", ...),
// ibwait polls left out; returns the full length, copies at most size - 1.
long fake_gpib_log(char* out, long size);
// Every message the analyser received, one per line.
long fake_gpib_messages(char* out, long size);
// How many ibwait polls were made.
long fake_gpib_polls(void);

}
