/*
 * Builds GL programs from stored sources and attribute bindings, at once when a renderer is
 * current and otherwise on first use. The sources, the bindings and the wish to be linked outlive
 * the GL names, so linkNow() can recreate a program from them. The names are tagged with the
 * context generation they were made in; on a mismatch they are neither used nor deleted, but built
 * again. The cache shares programs by key and passes a context loss on to each through restore().
 */
#include "render/ShaderProgram.h"

#include <GLES2/gl2.h>

#include "base/Log.h"
#include "render/GLRenderer.h"

namespace lumen {

// GL keeps an error until it is asked for, so the one logged may stem from an earlier unchecked
// call than the function named.
void checkGLError(const char* file, const char* function, int line) {
  if (!GLRenderer::current()) return;
  GLenum error = glGetError();
  if (error != GL_NO_ERROR)
    logf(LogLevel::Error, "OpenGL error 0x%04X in %s %s %d\n", error, file, function, line);
}

namespace {

// With two floats supplied for a_position, GL fills in z = 0 and w = 1, which lets the matrix's
// translation take effect.
constexpr const char* kVertexSource = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
void main() {
  gl_Position = u_MVPMatrix * a_position;
  v_fragmentColor = a_color;
  v_texCoord = a_texCoord;
}
)";

// GLSL ES gives fragment shaders no default float precision, so the varyings would not compile
// there without the precision line.
constexpr const char* kFragmentSource = R"(
#ifdef GL_ES
precision lowp float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord);
}
)";

// Untinted drawing (every vertex white and opaque) skips the colour attribute altogether.
constexpr const char* kVertexSourceNoColor = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
void main() {
  gl_Position = u_MVPMatrix * a_position;
  v_texCoord = a_texCoord;
}
)";

constexpr const char* kFragmentSourceNoColor = R"(
#ifdef GL_ES
precision lowp float;
#endif
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

std::string infoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // GL counts the terminating NUL in the length, so 1 means an empty log.
  if (length <= 1) return {};
  std::string text(static_cast<size_t>(length), '\0');
  if (isProgram)
    glGetProgramInfoLog(object, length, nullptr, text.data());
  else
    glGetShaderInfoLog(object, length, nullptr, text.data());
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
  return text;
}

// Returns a shader name the caller must delete, or 0 once the failure is logged and the shader
// deleted.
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

const char* ShaderProgram::positionTextureColorVertexSource() {
  return kVertexSource;
}
const char* ShaderProgram::positionTextureColorFragmentSource() {
  return kFragmentSource;
}

ShaderProgram* ShaderProgram::create(const std::string& vertexSource, const std::string& fragmentSource) {
  auto* program = new ShaderProgram();
  // A compile failure is not reported to the caller here; it stays in failed_, which makes use()
  // return false.
  program->initWithSources(vertexSource, fragmentSource);
  program->autorelease();
  return program;
}

ShaderProgram* ShaderProgram::createPositionTextureColor() {
  ShaderProgram* program = create(kVertexSource, kFragmentSource);
  // Indices take effect only at link time, so the bindings have to come before link().
  program->bindAttribLocation(kAttributeNamePosition, kAttribPosition);
  program->bindAttribLocation(kAttributeNameColor, kAttribColor);
  program->bindAttribLocation(kAttributeNameTexCoord, kAttribTexCoord);
  program->link();
  program->updateUniforms();
  return program;
}

ShaderProgram* ShaderProgram::createPositionTexture() {
  ShaderProgram* program = create(kVertexSourceNoColor, kFragmentSourceNoColor);
  program->bindAttribLocation(kAttributeNamePosition, kAttribPosition);
  program->bindAttribLocation(kAttributeNameTexCoord, kAttribTexCoord);
  program->link();
  program->updateUniforms();
  return program;
}

ShaderProgram::ShaderProgram() = default;

ShaderProgram::~ShaderProgram() {
  destroyGL();
}

void ShaderProgram::destroyGL() {
  // Names of an earlier context are gone with it; only delete what belongs to the live one.
  if (generation_ != 0 && generation_ == GLRenderer::contextGeneration()) {
    if (program_) glDeleteProgram(program_);
    if (vertexShader_) glDeleteShader(vertexShader_);
    if (fragmentShader_) glDeleteShader(fragmentShader_);
  }
  program_ = vertexShader_ = fragmentShader_ = 0;
  linked_ = false;
  uniformsKnown_ = false;
  mvpLocation_ = textureLocation_ = -1;
  generation_ = 0;
}

bool ShaderProgram::initWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
  destroyGL();
  vertexSource_ = vertexSource;
  fragmentSource_ = fragmentSource;
  failed_ = false;
  wantLinked_ = false;
  // Bindings belong to the previous sources, so bindAttribLocation() must be called after this,
  // not before.
  attributes_.clear();
  if (!GLRenderer::current()) return true;  // built when a context exists
  return compile();
}

bool ShaderProgram::compile() {
  // Tagged before anything is created: if only one of the two shaders compiles, destroyGL() can
  // still recognise and delete it.
  generation_ = GLRenderer::contextGeneration();
  vertexShader_ = compileShader(GL_VERTEX_SHADER, vertexSource_);
  fragmentShader_ = compileShader(GL_FRAGMENT_SHADER, fragmentSource_);
  if (!vertexShader_ || !fragmentShader_) {
    failed_ = true;
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vertexShader_);
  glAttachShader(program_, fragmentShader_);
  LUMEN_CHECK_GL_ERROR();
  return program_ != 0;
}

void ShaderProgram::bindAttribLocation(const std::string& name, uint32_t index) {
  for (auto& [attribute, slot] : attributes_) {
    if (attribute == name) {
      slot = index;
      // UINT32_MAX marks the name as found. Rebinding a_color from 1 to 3 changes its slot to 3
      // and adds no second entry.
      index = UINT32_MAX;
      break;
    }
  }
  if (index != UINT32_MAX) attributes_.emplace_back(name, index);
  // On a program already linked this only prepares the next link; the current executable keeps its
  // old indices.
  if (program_ && generation_ == GLRenderer::contextGeneration()) {
    for (const auto& [attribute, slot] : attributes_) glBindAttribLocation(program_, slot, attribute.c_str());
  }
  LUMEN_CHECK_GL_ERROR();
}

bool ShaderProgram::link() {
  // Recorded even without a context, so that use() or restore() can link later with the bindings
  // given.
  wantLinked_ = true;
  if (!GLRenderer::current()) return true;  // linked on first use
  return linkNow();
}

bool ShaderProgram::linkNow() {
  if (failed_) return false;
  // Covers both a build that was deferred and names from an earlier context; either way compile()
  // starts again from the stored sources.
  if (!program_ || generation_ != GLRenderer::contextGeneration()) {
    destroyGL();
    if (!compile()) return false;
  }
  for (const auto& [attribute, slot] : attributes_) glBindAttribLocation(program_, slot, attribute.c_str());
  glLinkProgram(program_);
  GLint ok = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  // The shaders are no longer needed once the program is linked (or has failed to).
  glDeleteShader(vertexShader_);
  glDeleteShader(fragmentShader_);
  // Still attached, the shaders are only marked for deletion and go with the program. Zeroing the
  // names keeps destroyGL() from deleting them again.
  vertexShader_ = fragmentShader_ = 0;
  if (!ok) {
    LUMEN_ERROR("Shader program failed to link: %s", infoLog(program_, true).c_str());
    glDeleteProgram(program_);
    program_ = 0;
    failed_ = true;
    return false;
  }
  // Must be set before updateUniforms(), which returns early for an unlinked program.
  linked_ = true;
  LUMEN_CHECK_GL_ERROR();
  updateUniforms();
  return true;
}

void ShaderProgram::updateUniforms() {
  if (!linked_ || !program_ || generation_ != GLRenderer::contextGeneration()) return;
  mvpLocation_ = glGetUniformLocation(program_, kUniformMVPMatrix);
  textureLocation_ = glGetUniformLocation(program_, kUniformTexture);
  // glUniform1i writes to the program in use, so this one has to be made current first.
  glUseProgram(program_);
  if (textureLocation_ >= 0) glUniform1i(textureLocation_, 0);
  uniformsKnown_ = true;
  // Linking resets uniform values. Serial 0 stands for nothing uploaded, so the next use() sends
  // the matrix even if its serial is unchanged.
  mvpSerial_ = 0;
  // The renderer's idea of the bound program is stale now.
  if (GLRenderer* renderer = GLRenderer::current()) renderer->forgetBoundProgram();
  LUMEN_CHECK_GL_ERROR();
}

bool ShaderProgram::use(const float mvp[16], uint64_t mvpSerial) {
  if (!GLRenderer::current() || failed_) return false;
  if (!linked_ || generation_ != GLRenderer::contextGeneration()) {
    if (!wantLinked_) {
      // A program nobody linked cannot draw; link it with the standard attribute indices.
      bindAttribLocation(kAttributeNamePosition, kAttribPosition);
      bindAttribLocation(kAttributeNameColor, kAttribColor);
      bindAttribLocation(kAttributeNameTexCoord, kAttribTexCoord);
      wantLinked_ = true;
    }
    if (!linkNow()) return false;
  }
  if (!uniformsKnown_) updateUniforms();
  glUseProgram(program_);
  // Uniforms stay with their program, so an upload survives switching to another one. Serial 7
  // passed twice uploads once; serial 0 uploads on each call.
  if (mvpLocation_ >= 0 && (mvpSerial == 0 || mvpSerial != mvpSerial_)) {
    glUniformMatrix4fv(mvpLocation_, 1, GL_FALSE, mvp);
    mvpSerial_ = mvpSerial;
  }
  return true;
}

void ShaderProgram::restore() {
  // The old names died with the old context: forget them without deleting.
  program_ = vertexShader_ = fragmentShader_ = 0;
  generation_ = 0;
  linked_ = false;
  uniformsKnown_ = false;
  // A failure in the lost context does not count against the new one, so building is allowed
  // again.
  failed_ = false;
  if (wantLinked_ && GLRenderer::current()) linkNow();
}

// ---------------------------------------------------------------------------------------------

ShaderCache& ShaderCache::instance() {
  static ShaderCache cache;
  return cache;
}

ShaderProgram* ShaderCache::programForKey(const std::string& key) {
  for (auto& [name, program] : programs_)
    if (name == key) return program.get();
  ShaderProgram* program = nullptr;
  if (key == kPositionTextureColor) program = ShaderProgram::createPositionTextureColor();
  if (key == kPositionTexture) program = ShaderProgram::createPositionTexture();
  // A program that failed to build is cached as well, so later lookups return it without compiling
  // again.
  if (program) programs_.emplace_back(key, program);
  return program;
}

void ShaderCache::addProgram(ShaderProgram* program, const std::string& key) {
  for (auto& [name, existing] : programs_) {
    if (name == key) {
      // Drops the cache's reference to the previous program; whoever still uses that pointer needs
      // a reference of their own.
      existing = program;
      return;
    }
  }
  programs_.emplace_back(key, program);
}

void ShaderCache::reloadDefaultShaders() {
  for (auto& entry : programs_) entry.second->restore();
}

void ShaderCache::purge() {
  // The built-in programs are created afresh when next asked for; others have to be added again.
  programs_.clear();
}

}  // namespace lumen
