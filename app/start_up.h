// Start-up failures of the window system, reported as one line on standard
// error with exit code 1 instead of Qt's abort.
#pragma once

#include <optional>
#include <string>

namespace vesmarin::app {

// Why no window can be shown, judged from the environment before the
// application object is made: a platform that needs a display names none.
// Empty when a display seems to be there (or the platform needs none).
std::optional<std::string> MissingDisplayReason();

// Routes Qt's messages: while starting, Qt's platform warnings are held
// back, and a fatal error (no platform could be opened) prints
// "<program>: cannot open the display: <reason>" and ends the process with
// exit code 1. A broken connection to the X server later prints one line and
// also ends with exit code 1. Other messages pass on unchanged.
void InstallStartUpMessageHandler(const char* program);

// Start-up is over: the held messages are passed on.
void EndStartUp();

}  // namespace vesmarin::app
