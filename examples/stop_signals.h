// SIGINT (Ctrl-C) and SIGTERM during a capture: the handler only notes the signal, and the
// capture loop, which looks at the note every few milliseconds, stops the capture through the
// library as it does at the end of a planned capture. A second signal ends the process at once,
// for a device that never stops.
#pragma once

namespace q17_example {

// Installs the handler for both signals.
void CatchStopSignals();

// The number of the first stop signal received; 0 while none came.
int StopSignalReceived();

}  // namespace q17_example
