// How the program meets the signals a desktop session may send it.
#pragma once

namespace app {

// Call first thing in main. A diagnostic written to a standard error whose
// reader has gone (a closed terminal, `program 2>&1 | head -1`) must fail
// as a write, not end the program. A closed terminal (SIGHUP) ends the
// program the way SIGTERM does, through its normal shutdown; when SIGHUP
// was ignored on purpose (nohup), it stays ignored. Other signals keep
// their defaults.
void PrepareSignals();

}  // namespace app
