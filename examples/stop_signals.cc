#include "stop_signals.h"

#include <csignal>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace q17_example {

namespace {

// Written only by the handler: a store to a volatile sig_atomic_t is what a handler may
// portably do.
volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void NoteStopSignal(int signal_number) { g_stop_signal = signal_number; }

}  // namespace

void CatchStopSignals() {
#if defined(_WIN32)
  // The runtime resets a handler to the default action before calling it: a second signal ends
  // the process.
  std::signal(SIGINT, NoteStopSignal);
  std::signal(SIGTERM, NoteStopSignal);
#else
  struct sigaction action = {};
  action.sa_handler = NoteStopSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART: a signal that lands on the streaming thread in the middle of writing a frame
  // does not cut the write short. SA_RESETHAND: the second signal takes the default action.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
#endif
}

int StopSignalReceived() { return g_stop_signal; }

}  // namespace q17_example
