#pragma once
// What the engine and the application ask of the graphics backend without seeing it. The live
// backend (render/gl) installs itself here while it exists; logic-only runs have none.

namespace lumen {

class ShaderProgram;
class Texture2D;

class GraphicsBackend {
 public:
  virtual ~GraphicsBackend() = default;
  // Builds the program from its description for the current context (compiled, linked, its
  // uniforms looked up); false when that fails (logged).
  virtual bool buildProgram(ShaderProgram& program) = 0;
  // The drawing surface was created again (the context was lost): every object is made again.
  virtual void restoreGraphics() = 0;
  // Lets go at once of the GPU copy of a texture whose picture is about to change (a reload at
  // another content scale); it is uploaded afresh when next drawn. Called between frames.
  virtual void forgetTexture(Texture2D& texture) = 0;
};

// The live backend, or null. A backend installs itself when it is made and removes itself when it
// goes (installing null removes whatever is installed).
GraphicsBackend* graphicsBackend();
void setGraphicsBackend(GraphicsBackend* backend);

// After the drawing surface was created again: the live backend makes its objects again and every
// cached shader program is rebuilt. False, and nothing done, when no backend is live (logic-only
// runs).
bool restoreGraphics();

}  // namespace lumen
