// The signals that ask a run to end: the terminal closed (SIGHUP), Ctrl+C (SIGINT), a polite
// kill (SIGTERM). The run leaves as when the window is closed, at its next reading of the
// buttons (the level editor keeps its changes then); a second one of the same signal ends the
// run at once.
#pragma once

// Takes the ending signals that still end the run unhandled, before a front end opens (SDL then
// leaves them to the run); one ignored at the start (nohup) stays so.
void catchEndSignals();

// Whether one of them came: the run then leaves, and a front end waiting for events stops
// waiting.
bool endSignalled();
