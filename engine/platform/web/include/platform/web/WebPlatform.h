#pragma once
// The browser platform: the game on the page's <canvas id="canvas"> through WebGL 1, driven by the
// browser's animation frames.
//
// The canvas keeps the page's layout size (the page fits it to the window at 4:3); its drawing
// buffer follows that size times the device pixel ratio, so the 1024 x 768 design space stays
// crisp on high-density screens. Input: the left mouse button is touch 0, fingers are touches with
// ids from 1 (the page never scrolls or zooms under them); the right button, hover moves, letter,
// digit, '+' and '-' keys and the wheel (a trackpad's pinch too) reach the device-input handlers as
// on the desktop; Escape (but the one that leaves full screen) and the browser's Back (history) are
// the Back key. The page hidden is the application going to the background, shown again the
// foreground; a lost WebGL context pauses drawing and, once restored, is the host's surface being
// created again. A long pause counts as at most 0.25 s of game time.

#include <functional>
#include <string>

namespace lumen {

// Installs the browser's text, Web Audio (behind the recording engine), message boxes on the page,
// the device language from navigator.language, opening addresses in a new tab, the log on the
// page's console and the store's writer: each write goes to the page's storage (localStorage, by
// the page) before the in-memory file.
void installWebServices();

// Puts the store text in the page's storage now; false when the browser refused it.
bool saveStoreText(const std::string& text);

// Makes the WebGL context and the renderer, calls surfaceCreated(width, height) once to launch the
// game, then keeps running frames from the browser's event loop (this call returns at once).
// False, with a message on the page, when the browser cannot give a WebGL context.
// `surfaceCreated` is called again with the new size when a lost context comes back.
bool runInBrowser(const std::function<void(int width, int height)>& surfaceCreated);

// The wasm time of the last frames, in milliseconds (mean of up to the last 120 frames).
double meanFrameMilliseconds();

}  // namespace lumen
