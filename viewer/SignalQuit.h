// The end of the program on a termination signal, as on a normal close.
#pragma once

namespace viewer {

// From now on SIGTERM, SIGINT and SIGHUP quit the application's event loop, so that exec()
// returns and the windows are destroyed as after a close (their private folders with them).
// The handler only writes a byte to a pipe, the one safe thing to do in it; the event loop
// reads it. Called once, after the QCoreApplication is made.
void QuitOnTerminationSignals();

// True once one of those signals has come: work that runs outside the event loop for long (a
// mailbox's index) stops for it.
bool TerminationRequested();

}  // namespace viewer
