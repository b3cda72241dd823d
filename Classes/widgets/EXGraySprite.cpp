/*
 * Builds sprites whose picture is drawn through a fragment shader that turns colour into grey. The
 * factories start from a file, a frame or a cached frame's name, and hand back an autoreleased
 * sprite or null. Setting up the texture also builds and links the grey program, which draw then
 * passes to the renderer with a single quad.
 */
#include "EXGraySprite.h"

#include <cstdio>

#include "base/Log.h"
#include "render/ShaderProgram.h"
#include "render/SpriteFrame.h"

namespace {

// The texture's colour reduced to its luma with the NTSC weights; alpha kept, vertex colour unused.
constexpr const char* kGrayFragmentSource = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  vec4 colour = texture2D(u_texture, v_texCoord);
  float grey = dot(colour.rgb, vec3(0.299, 0.587, 0.114));
  gl_FragColor = vec4(grey, grey, grey, colour.a);
}
)";

}  // namespace

EXGraySprite* EXGraySprite::create(const char* fileName) {
  auto* sprite = new EXGraySprite();
  if (!fileName || !sprite->initWithFile(fileName, lumen::Rect())) {
    // Autorelease comes only after success, so a sprite that failed to load is given up here
    // directly.
    sprite->release();
    return nullptr;
  }
  sprite->autorelease();
  return sprite;
}

EXGraySprite* EXGraySprite::createWithSpriteFrame(lumen::SpriteFrame* frame) {
  if (!frame) return nullptr;
  auto* sprite = new EXGraySprite();
  if (!sprite->initWithTexture(frame->getTexture(), frame->getRect())) {
    sprite->release();
    return nullptr;
  }
  sprite->autorelease();
  return sprite;
}

EXGraySprite* EXGraySprite::createWithSpriteFrameName(const char* name) {
  lumen::SpriteFrame* frame = name ? lumen::SpriteFrameCache::getInstance().spriteFrameByName(name) : nullptr;
  if (!frame) {
    char message[256];
    // A name too long for the buffer is cut short in the message.
    std::snprintf(message, sizeof message, "Invalid spriteFrameName: %s", name ? name : "(null)");
    LUMEN_ASSERT(frame != nullptr, message);
  }
  return createWithSpriteFrame(frame);
}

bool EXGraySprite::initWithTexture(lumen::Texture2D* texture, const lumen::Rect& rect) {
  if (!Sprite::initWithTexture(texture, rect)) return false;
  program_ = lumen::ShaderProgram::create(lumen::ShaderProgram::positionTextureColorVertexSource(),
                                          kGrayFragmentSource);
  // The node keeps only a plain pointer, so program_ must hold the reference for as long as the
  // sprite can draw.
  setShaderProgram(program_.get());
  // Attribute locations take effect at link time, so all three bindings must come before link().
  program_->bindAttribLocation(lumen::ShaderProgram::kAttributeNamePosition,
                               lumen::ShaderProgram::kAttribPosition);
  program_->bindAttribLocation(lumen::ShaderProgram::kAttributeNameColor, lumen::ShaderProgram::kAttribColor);
  program_->bindAttribLocation(lumen::ShaderProgram::kAttributeNameTexCoord,
                               lumen::ShaderProgram::kAttribTexCoord);
  program_->link();
  return true;
}

void EXGraySprite::draw(lumen::Renderer& renderer, const lumen::AffineTransform& nodeToWorld,
                        uint8_t displayedOpacity) {
  // Zero opacity is no reason to stop here: the shader ignores the vertex colour, so the picture
  // still shows at its own alpha.
  if (!getTexture()) return;
  // The renderer points the position, colour and texture-coordinate attributes into the quad,
  // applies the blend function, uses the program with the built-in uniforms and counts the call.
  const lumen::Quad quad = makeQuad(nodeToWorld, displayedOpacity);
  renderer.drawQuads(getTexture(), program_.get(), getBlendFunc(), &quad, 1);
}
