#pragma once
// GL error reporting for the GL backend and the platform code around its context.

namespace lumen {

// Logs a pending GL error as "OpenGL error 0x%04X in <file> <function> <line>". Does nothing
// when no GL renderer is live.
void checkGLError(const char* file, const char* function, int line);

}  // namespace lumen

#define LUMEN_CHECK_GL_ERROR() ::lumen::checkGLError(__FILE__, __func__, __LINE__)
