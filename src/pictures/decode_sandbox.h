#pragma once

// The picture decoders are not hardened against hostile files, so the process that runs one is
// confined first: it sets no_new_privs and installs a system-call filter that allows what
// decoding needs (reading and writing the files it has open, memory, the clock, ending, returning
// from a signal). Opening a file fails with EACCES; any other call ends the process with SIGSYS.
// Sanitizer builds also allow what their runtime needs to write a report.
//
// Returns 0 once confined, or the error number of the step the kernel (or an emulator) refused;
// the process then runs as it was.
int enter_decode_sandbox();

// The signal a process gets for a call outside its filter.
int sandbox_signal();
