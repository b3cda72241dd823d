#pragma once
// GLSL ES shader programs and the program cache.
//
// A program keeps its sources and attribute bindings, so it can be built whenever a GL context
// exists: programs made in a logic-only run (no context) are compiled on first use, and after a
// context loss restoreGraphics() compiles them again. No GL header is needed to use this class:
// nodes and the game choose their shading with it; the renderer backend (render/gl) implements it.
//
// Vertex layout every program receives (see Vertex in render/Renderer.h): a_position (index 0,
// 2 floats), a_color (index 1, 4 normalised bytes), a_texCoord (index 2, 2 floats).
// Built-in uniforms: u_MVPMatrix (mat4, design space to clip space) and u_texture (sampler, unit 0).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/Ref.h"

namespace lumen {

// Logs a pending GL error as "OpenGL error 0x%04X in <file> <function> <line>". Does nothing
// when no GL context is current.
void checkGLError(const char* file, const char* function, int line);

}  // namespace lumen

#define LUMEN_CHECK_GL_ERROR() ::lumen::checkGLError(__FILE__, __func__, __LINE__)

namespace lumen {

class ShaderProgram : public Ref {
 public:
  enum Attribute : uint32_t { kAttribPosition = 0, kAttribColor = 1, kAttribTexCoord = 2 };
  static constexpr const char* kAttributeNamePosition = "a_position";
  static constexpr const char* kAttributeNameColor = "a_color";
  static constexpr const char* kAttributeNameTexCoord = "a_texCoord";
  static constexpr const char* kUniformMVPMatrix = "u_MVPMatrix";
  static constexpr const char* kUniformTexture = "u_texture";

  // The engine's standard sources: position, texture coordinate and colour; the fragment shader
  // multiplies the texture sample by the vertex colour.
  static const char* positionTextureColorVertexSource();
  static const char* positionTextureColorFragmentSource();

  // An autoreleased program with the given sources (not yet linked).
  static ShaderProgram* create(const std::string& vertexSource, const std::string& fragmentSource);
  // The standard program, attributes bound, linked and with its uniforms looked up.
  static ShaderProgram* createPositionTextureColor();
  // The texture alone, for quads whose vertices are all white and opaque.
  static ShaderProgram* createPositionTexture();

  ShaderProgram();
  ~ShaderProgram() override;

  // Stores the sources and compiles them when a context is current. False when a compile fails
  // (the GL info log is logged).
  bool initWithSources(const std::string& vertexSource, const std::string& fragmentSource);
  // Attribute name -> index; applied before linking.
  void bindAttribLocation(const std::string& name, uint32_t index);
  // Links the program (compiling first if that was deferred). False on failure (logged).
  bool link();
  // Looks up the built-in uniform locations.
  void updateUniforms();

  // Makes the program current and sets its built-in uniforms; compiles and links on demand.
  // A non-zero mvpSerial that matches the last upload skips sending the matrix again.
  // False when the program cannot be used (no context, or it failed to build).
  bool use(const float mvp[16], uint64_t mvpSerial = 0);

  // Forgets every GL name (the context was lost) and builds the program again if it was linked.
  void restore();

  bool isLinked() const { return linked_; }
  uint32_t glName() const { return program_; }
  // True when building the program failed; it is then never retried until restore().
  bool failed() const { return failed_; }

 private:
  bool compile();
  bool linkNow();
  void destroyGL();

  std::string vertexSource_;
  std::string fragmentSource_;
  std::vector<std::pair<std::string, uint32_t>> attributes_;
  bool wantLinked_ = false;
  bool linked_ = false;
  bool failed_ = false;
  bool uniformsKnown_ = false;
  uint32_t program_ = 0;
  uint32_t vertexShader_ = 0;
  uint32_t fragmentShader_ = 0;
  int mvpLocation_ = -1;
  int textureLocation_ = -1;
  uint64_t mvpSerial_ = 0;
  uint64_t generation_ = 0;  // the GL context generation the names belong to (0: none)
};

// Shared programs by name. Holds a reference on each.
class ShaderCache {
 public:
  static constexpr const char* kPositionTextureColor = "PositionTextureColor";
  static constexpr const char* kPositionTexture = "PositionTexture";

  static ShaderCache& instance();

  // The program stored under key, or null. The two built-in programs are always there.
  ShaderProgram* programForKey(const std::string& key);
  void addProgram(ShaderProgram* program, const std::string& key);
  ShaderProgram* defaultProgram() { return programForKey(kPositionTextureColor); }

  // Rebuilds every cached program (after a context loss).
  void reloadDefaultShaders();
  // Drops every program (tests, shutdown).
  void purge();

 private:
  std::vector<std::pair<std::string, RefPtr<ShaderProgram>>> programs_;
};

}  // namespace lumen
