#pragma once
// Shader programs and the program cache.
//
// A program is a description: GLSL ES sources and attribute bindings. The live graphics backend
// builds it (compiles and links it, looks up its uniforms): at once when it is linked while a
// backend is live, otherwise on first use, and again after a context loss. No graphics header is
// needed to use this class: nodes and the game choose their shading with it, and logic-only runs
// keep programs that are never built.
//
// Vertex layout every program receives (see Vertex in render/Renderer.h): a_position (index 0,
// 2 floats), a_color (index 1, 4 normalised bytes), a_texCoord (index 2, 2 floats).
// Built-in uniforms: u_MVPMatrix (mat4, design space to clip space) and u_texture (sampler, unit 0).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Ref.h"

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
  // The standard program, attributes bound and linked.
  static ShaderProgram* createPositionTextureColor();
  // The texture alone, for quads whose vertices are all white and opaque.
  static ShaderProgram* createPositionTexture();

  ShaderProgram();
  ~ShaderProgram() override;

  // Stores the sources; what was built from earlier ones is dropped.
  bool initWithSources(const std::string& vertexSource, const std::string& fragmentSource);
  // Attribute name -> index; applied when the program is linked.
  void bindAttribLocation(const std::string& name, uint32_t index);
  // Asks for the program to be linked: built at once when a backend is live (false when that
  // fails; the backend logs why), otherwise on first use.
  bool link();

  // Forgets what the backend built (the context was lost) and builds the program again if it was
  // linked.
  void restore();

  // Built and linked by the live backend.
  bool isLinked() const { return built_ != nullptr; }
  // True when building the program failed; it is then never retried until restore().
  bool failed() const { return failed_; }

  // What the backend works from.
  const std::string& vertexSource() const { return vertexSource_; }
  const std::string& fragmentSource() const { return fragmentSource_; }
  const std::vector<std::pair<std::string, uint32_t>>& attributes() const { return attributes_; }
  bool linkRequested() const { return linkRequested_; }
  // A program used without link(): it is linked with the standard attribute indices.
  void requestStandardLink();

  // What the backend built from this description (its GPU objects); owned by the program and
  // dropped when the sources change, on restore() and with the program.
  class Built {
   public:
    virtual ~Built() = default;
  };
  Built* built() const { return built_.get(); }
  void setBuilt(std::unique_ptr<Built> built) { built_ = std::move(built); }
  void markFailed() { failed_ = true; }

 private:
  std::string vertexSource_;
  std::string fragmentSource_;
  std::vector<std::pair<std::string, uint32_t>> attributes_;
  bool linkRequested_ = false;
  bool failed_ = false;
  std::unique_ptr<Built> built_;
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
