#pragma once
// The platform side of the two ways the game runs: a desktop window, or headless with an
// optional offscreen context for screenshots.

#include "Driver.h"

namespace quillbrook {

// Opens the window, launches the game and runs until the window closes. Returns the exit status.
int runDesktop(const DriverOptions& options);

// Tries to make an offscreen GL context for the driver's screenshots; logic runs need none.
void installHeadlessGraphics();
// Flushes the store and releases what the headless run made.
void shutdownHeadless();

}  // namespace quillbrook
