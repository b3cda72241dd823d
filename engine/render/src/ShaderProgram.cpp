/*
 * Keeps shader programs as sources, attribute slots and a link request, from which the graphics
 * backend can build them at any time. A program is created, given its slots and then linked; with
 * no backend set, the request is just remembered. The cache makes the two built-in programs when
 * they are first looked up, holds them with those added by callers, and has each one restored
 * after the graphics state is rebuilt.
 */
#include "render/ShaderProgram.h"

#include "render/Graphics.h"

namespace lumen {

namespace {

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

// The tint multiplies each channel: a vertex colour of (1, 1, 1, 0.5) keeps the texel's red, green
// and blue and halves its alpha.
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

}  // namespace

const char* ShaderProgram::positionTextureColorVertexSource() {
  return kVertexSource;
}
const char* ShaderProgram::positionTextureColorFragmentSource() {
  return kFragmentSource;
}

ShaderProgram* ShaderProgram::create(const std::string& vertexSource, const std::string& fragmentSource) {
  auto* program = new ShaderProgram();
  program->initWithSources(vertexSource, fragmentSource);
  program->autorelease();
  return program;
}

ShaderProgram* ShaderProgram::createPositionTextureColor() {
  ShaderProgram* program = create(kVertexSource, kFragmentSource);
  program->bindAttribLocation(kAttributeNamePosition, kAttribPosition);
  program->bindAttribLocation(kAttributeNameColor, kAttribColor);
  program->bindAttribLocation(kAttributeNameTexCoord, kAttribTexCoord);
  program->link();
  return program;
}

ShaderProgram* ShaderProgram::createPositionTexture() {
  ShaderProgram* program = create(kVertexSourceNoColor, kFragmentSourceNoColor);
  program->bindAttribLocation(kAttributeNamePosition, kAttribPosition);
  program->bindAttribLocation(kAttributeNameTexCoord, kAttribTexCoord);
  program->link();
  return program;
}

ShaderProgram::ShaderProgram() = default;
ShaderProgram::~ShaderProgram() = default;

// Drops the old build, slots and link request along with the old sources, so a reused program must
// have its attributes bound and be linked again.
bool ShaderProgram::initWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
  built_.reset();
  vertexSource_ = vertexSource;
  fragmentSource_ = fragmentSource;
  failed_ = false;
  linkRequested_ = false;
  attributes_.clear();
  return true;
}

// One entry per name: binding a name to 0 and then to 3 leaves a single entry with 3. GL applies
// locations at link time, so a change made after link() waits for the next build.
void ShaderProgram::bindAttribLocation(const std::string& name, uint32_t index) {
  for (auto& [attribute, slot] : attributes_) {
    if (attribute == name) {
      slot = index;
      return;
    }
  }
  attributes_.emplace_back(name, index);
}

// True without a backend means only that the request was recorded, not that the sources compile.
bool ShaderProgram::link() {
  linkRequested_ = true;
  GraphicsBackend* backend = graphicsBackend();
  if (!backend) return true;  // linked on first use
  return backend->buildProgram(*this);
}

// Unlike link(), this builds nothing even when a backend is set. Slots already bound under other
// names are kept.
void ShaderProgram::requestStandardLink() {
  bindAttribLocation(kAttributeNamePosition, kAttribPosition);
  bindAttribLocation(kAttributeNameColor, kAttribColor);
  bindAttribLocation(kAttributeNameTexCoord, kAttribTexCoord);
  linkRequested_ = true;
}

// Clearing the failure mark gives a program that failed before another try. One whose link was
// never requested stays unbuilt, as its slots may not be bound yet.
void ShaderProgram::restore() {
  built_.reset();
  failed_ = false;
  if (GraphicsBackend* backend = graphicsBackend(); backend && linkRequested_) backend->buildProgram(*this);
}

// ---------------------------------------------------------------------------------------------

ShaderCache& ShaderCache::instance() {
  static ShaderCache cache;
  return cache;
}

// A key that is neither cached nor built in gives null and is not stored, so a program added under
// it later is found.
ShaderProgram* ShaderCache::programForKey(const std::string& key) {
  for (auto& [name, program] : programs_)
    if (name == key) return program.get();
  ShaderProgram* program = nullptr;
  if (key == kPositionTextureColor) program = ShaderProgram::createPositionTextureColor();
  if (key == kPositionTexture) program = ShaderProgram::createPositionTexture();
  if (program) programs_.emplace_back(key, program);
  return program;
}

// Replacing in place keeps keys unique; a second entry would never be reached, because lookups
// stop at the first match.
void ShaderCache::addProgram(ShaderProgram* program, const std::string& key) {
  for (auto& [name, existing] : programs_) {
    if (name == key) {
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
  programs_.clear();
}

}  // namespace lumen
