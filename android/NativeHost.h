#pragma once
// What the Android host's engine entry points do, kept free of the Java native interface so that
// C++ tests can drive the same steps: the content and store folders, the device language, the
// surface, the frame clock, touches, the Back key, background and foreground, and the hand-over of
// the host's callbacks to the engine thread.
//
// The engine thread is the thread that created the first surface and renders the frames (the
// host's GL thread). Every function here except receiveHostCallback() must be called on it.

#include <cstdint>
#include <string>

#include "core/Touch.h"

namespace quillbrook::android {

// Where the content files are (a folder), where the store is kept (a writable folder) and the
// device's two-letter language code. Meant for before the first surface; later calls still apply
// to what is read afterwards.
void setContentDirectory(const std::string& dir);
void setWritableDirectory(const std::string& dir);
void setDeviceLanguage(const std::string& code);

// The host created its drawing surface (pixels). The first call launches the game and makes the
// calling thread the engine thread; later calls restore graphics only. With a GL ES context
// current the frames are drawn, without one (a JVM test host) they run logic-only.
void surfaceCreated(int width, int height);
void surfaceChanged(int width, int height);
// One frame at the host's frame time (nanoseconds of a monotonic clock). The step is the time since
// the last frame, held to 0 to 0.25 s; the first frame after launch or resume steps one frame
// interval. Nothing runs before launch or while the game is in the background.
void renderFrame(int64_t frameTimeNanos);
// A touch phase for finger `id` at window pixels (origin top-left, y down).
void touch(lumen::TouchPhase phase, int id, float x, float y);
void backKey();
// The host's activity paused (background) and resumed (foreground).
void pause();
void resume();

// The running scene as the driver's `dump` JSON (diagnostics for the host and the tests).
std::string dumpScene();

// A native callback of the host's bridge class, from any thread. On the engine thread it runs at
// once; on any other thread, or before the game is launched, it is handed to the engine thread and
// runs at the start of its next frame. False (and logged) for an unknown name.
bool receiveHostCallback(const std::string& name, const std::string& arg);

bool launched();
bool inBackground();
bool onEngineThread();

}  // namespace quillbrook::android
