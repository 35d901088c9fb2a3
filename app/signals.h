// How the program meets the signals a desktop session may send it.
#pragma once

namespace app {

// Call first thing in main, before any thread starts. A diagnostic written
// to a standard error whose reader has gone (a closed terminal,
// `program 2>&1 | head -1`) must fail as a write, not end the program.
// The ending signals (SIGTERM, SIGINT, SIGHUP) are the quit request's
// (ui/quit.h); other signals keep their defaults.
void prepare_signals();

}  // namespace app
