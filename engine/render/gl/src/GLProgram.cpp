/*
 * Turns a ShaderProgram's sources and attribute slots into a linked GL program and makes it
 * current for drawing. useGLProgram reuses the stored object while its generation equals the live
 * context's; otherwise it calls buildGLProgram, which compiles, links and stores a new one. A
 * failure is marked on the description, and while that mark stands both functions return false
 * without touching GL.
 */
#include "GLProgram.h"

#include <GLES2/gl2.h>

#include <memory>
#include <string>

#include "base/Log.h"
#include "render/GLCheck.h"
#include "render/GLRenderer.h"
#include "render/ShaderProgram.h"

namespace lumen {

void checkGLError(const char* file, const char* function, int line) {
  if (!GLRenderer::current()) return;
  // Takes one recorded error flag, which may stem from any GL call since the flags were last read,
  // not just the latest.
  GLenum error = glGetError();
  if (error != GL_NO_ERROR)
    logf(LogLevel::Error, "OpenGL error 0x%04X in %s %s %d\n", error, file, function, line);
}

namespace {

// The GL objects of a program, for the context generation they were made in.
class GLProgram : public ShaderProgram::Built {
 public:
  ~GLProgram() override {
    // Names of an earlier context are gone with it; only delete what belongs to the live one.
    if (program && generation == GLRenderer::contextGeneration()) glDeleteProgram(program);
  }
  GLuint program = 0;
  // -1 is GL's answer for a uniform the linked program does not use; useGLProgram then sends no
  // matrix.
  GLint mvpLocation = -1;
  // Kept per program because GL stores uniform values in the program object, so switching programs
  // does not lose them.
  uint64_t mvpSerial = 0;
  uint64_t generation = 0;
};

std::string infoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // The length counts the terminating null, so 1 also means an empty log.
  if (length <= 1) return {};
  std::string text(static_cast<size_t>(length), '\0');
  if (isProgram)
    glGetProgramInfoLog(object, length, nullptr, text.data());
  else
    glGetShaderInfoLog(object, length, nullptr, text.data());
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
  return text;
}

GLuint compileShader(GLenum kind, const std::string& source) {
  GLuint shader = glCreateShader(kind);
  if (!shader) return 0;
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    LUMEN_ERROR("%s shader failed to compile: %s", kind == GL_VERTEX_SHADER ? "Vertex" : "Fragment",
                infoLog(shader, false).c_str());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

bool buildGLProgram(ShaderProgram& program) {
  if (program.failed()) return false;
  program.setBuilt(nullptr);
  const GLuint vertexShader = compileShader(GL_VERTEX_SHADER, program.vertexSource());
  // Compiled even when the vertex shader failed, so one attempt logs the errors of both.
  const GLuint fragmentShader = compileShader(GL_FRAGMENT_SHADER, program.fragmentSource());
  auto built = std::make_unique<GLProgram>();
  built->generation = GLRenderer::contextGeneration();
  built->program = vertexShader && fragmentShader ? glCreateProgram() : 0;
  if (!built->program) {
    if (vertexShader) glDeleteShader(vertexShader);
    if (fragmentShader) glDeleteShader(fragmentShader);
    program.markFailed();
    return false;
  }
  glAttachShader(built->program, vertexShader);
  glAttachShader(built->program, fragmentShader);
  // Attribute bindings take effect only at the next link, so they must come before glLinkProgram.
  for (const auto& [attribute, slot] : program.attributes())
    glBindAttribLocation(built->program, slot, attribute.c_str());
  glLinkProgram(built->program);
  GLint ok = GL_FALSE;
  glGetProgramiv(built->program, GL_LINK_STATUS, &ok);
  // The shaders are no longer needed once the program is linked (or has failed to).
  glDeleteShader(vertexShader);
  // Both are still attached, so GL only flags them and frees them with the program.
  glDeleteShader(fragmentShader);
  if (!ok) {
    LUMEN_ERROR("Shader program failed to link: %s", infoLog(built->program, true).c_str());
    program.markFailed();
    return false;  // the program object goes with `built`
  }
  built->mvpLocation = glGetUniformLocation(built->program, ShaderProgram::kUniformMVPMatrix);
  const GLint textureLocation = glGetUniformLocation(built->program, ShaderProgram::kUniformTexture);
  // glUniform1i writes to the program in use, so it is bound first; the sampler then reads texture
  // unit 0.
  glUseProgram(built->program);
  if (textureLocation >= 0) glUniform1i(textureLocation, 0);
  LUMEN_CHECK_GL_ERROR();
  program.setBuilt(std::move(built));
  return true;
}

bool useGLProgram(ShaderProgram& program, const float mvp[16], uint64_t mvpSerial) {
  if (program.failed()) return false;
  auto* built = static_cast<GLProgram*>(program.built());
  if (!built || built->generation != GLRenderer::contextGeneration()) {
    // A program nobody linked cannot draw; link it with the standard attribute indices.
    if (!program.linkRequested()) program.requestStandardLink();
    if (!buildGLProgram(program)) return false;
    built = static_cast<GLProgram*>(program.built());
  }
  glUseProgram(built->program);
  // After serial 7 was sent, another call with 7 skips the upload and 8 sends again; 0 sends every
  // time.
  if (built->mvpLocation >= 0 && (mvpSerial == 0 || mvpSerial != built->mvpSerial)) {
    glUniformMatrix4fv(built->mvpLocation, 1, GL_FALSE, mvp);
    built->mvpSerial = mvpSerial;
  }
  return true;
}

}  // namespace lumen
