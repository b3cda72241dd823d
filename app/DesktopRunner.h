#pragma once
// The platform side of the two ways the game runs: a desktop window, or headless with an
// optional offscreen context for screenshots.

#include "Driver.h"

namespace quillbrook {

// Opens the window, launches the game and runs until the window closes. Returns the exit status.
int runDesktop(const DriverOptions& options);

// Installs text measuring and, when `render` is set, an offscreen GL context of width x height
// pixels that draws every frame (screenshots, draw-call figures); logic-only runs need no GL at all.
void installHeadlessGraphics(bool render, int width = 1024, int height = 768);
// Flushes the store and releases what the headless run made.
void shutdownHeadless();

}  // namespace quillbrook
