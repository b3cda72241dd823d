#pragma once
// Shader program descriptions built into GL programs (see render/ShaderProgram.h).

#include <cstdint>

namespace lumen {

class ShaderProgram;

// Compiles and links the program for the current context and looks up its uniforms; false when
// that fails (logged, and the program is marked failed). Leaves the program bound.
bool buildGLProgram(ShaderProgram& program);
// Makes the program current, building it first when it was never built for this context, and
// sets its matrix unless `mvpSerial` (non-zero) matches the last one sent. False when it cannot
// be used.
bool useGLProgram(ShaderProgram& program, const float mvp[16], uint64_t mvpSerial);

}  // namespace lumen
