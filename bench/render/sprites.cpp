// N textured 32 x 32 sprites bouncing around a 1024 x 768 offscreen window, drawn three ways on
// the same surface: our renderer, our renderer with batching off (one draw call per sprite), and
// SDL2's SDL_Renderer (opengles2 back end, with its command batching on). Prints the median frame
// time of each at each N and the ratio ours / SDL_Renderer.
//
//   sprites [--frames F] [--counts 1000,5000,...]

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/Random.h"
#include "base/Ref.h"
#include "platform/sdl/GLSurface.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/GLRenderer.h"
#include "render/Texture2D.h"
#include "scene/Sprite.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kWidth = 1024, kHeight = 768, kSize = 32;

// A soft round dot with transparent corners, so blending does real work.
std::vector<uint8_t> dotPixels() {
  std::vector<uint8_t> px(32 * 32 * 4);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      float dx = x - 15.5f, dy = y - 15.5f;
      float d = std::sqrt(dx * dx + dy * dy);
      uint8_t* p = &px[(y * 32 + x) * 4];
      p[0] = static_cast<uint8_t>(120 + x * 4);
      p[1] = static_cast<uint8_t>(80 + y * 5);
      p[2] = 200;
      p[3] = static_cast<uint8_t>(std::clamp(16.0f - d, 0.0f, 1.0f) * 255);
    }
  }
  return px;
}

struct Mover {
  float x, y, vx, vy;
};

std::vector<Mover> makeMovers(size_t n) {
  lumen::Random::seed(1234);
  std::vector<Mover> movers(n);
  for (auto& m : movers) {
    m.x = lumen::Random::nextFloat() * (kWidth - kSize) + kSize / 2;
    m.y = lumen::Random::nextFloat() * (kHeight - kSize) + kSize / 2;
    m.vx = (lumen::Random::nextFloat() - 0.5f) * 8;
    m.vy = (lumen::Random::nextFloat() - 0.5f) * 8;
  }
  return movers;
}

void step(std::vector<Mover>& movers) {
  for (auto& m : movers) {
    m.x += m.vx;
    m.y += m.vy;
    if (m.x < kSize / 2 || m.x > kWidth - kSize / 2) m.vx = -m.vx;
    if (m.y < kSize / 2 || m.y > kHeight - kSize / 2) m.vy = -m.vy;
  }
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Our engine: sprite nodes under one root, visited into the GL renderer.
struct OursScene {
  lumen::RefPtr<lumen::Node> root;
  std::vector<lumen::Sprite*> sprites;
  std::vector<Mover> movers;

  OursScene(lumen::Texture2D* texture, size_t n) : root(lumen::Node::create()), movers(makeMovers(n)) {
    for (const auto& m : movers) {
      lumen::Sprite* s = lumen::Sprite::createWithTexture(texture);
      s->setPosition(m.x, m.y);
      root->addChild(s);
      sprites.push_back(s);
    }
    lumen::PoolManager::getInstance().drain();
  }

  double frame(lumen::OffscreenGraphics& graphics, bool batched) {
    graphics.surface().makeCurrent();
    lumen::GLRenderer& renderer = graphics.renderer();
    renderer.setBatchingEnabled(batched);
    auto start = Clock::now();
    step(movers);
    for (size_t i = 0; i < sprites.size(); ++i) sprites[i]->setPosition(movers[i].x, movers[i].y);
    renderer.beginFrame();
    root->visit(renderer, lumen::AffineTransform::identity(), 255);
    renderer.flush();
    renderer.finish();
    double t = ms(Clock::now() - start);
    renderer.setBatchingEnabled(true);
    return t;
  }
};

// The same scene through SDL_Renderer.
struct SdlScene {
  std::vector<Mover> movers;
  explicit SdlScene(size_t n) : movers(makeMovers(n)) {}

  double frame(SDL_Renderer* sdl, SDL_Texture* texture) {
    auto start = Clock::now();
    step(movers);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    for (const auto& m : movers) {
      SDL_FRect dst{m.x - kSize / 2, kHeight - m.y - kSize / 2, kSize, kSize};
      SDL_RenderCopyF(sdl, texture, nullptr, &dst);
    }
    SDL_RenderFlush(sdl);
    // Reading a pixel back waits for the frame, as glFinish does for ours.
    uint32_t probe = 0;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(sdl, &one, SDL_PIXELFORMAT_RGBA32, &probe, 4);
    return ms(Clock::now() - start);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int frames = 30;
  std::vector<size_t> counts = {1000, 2000, 5000, 10000, 20000, 50000};
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      frames = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--counts") && i + 1 < argc) {
      counts.clear();
      for (char* p = std::strtok(argv[++i], ","); p; p = std::strtok(nullptr, ","))
        counts.push_back(std::strtoul(p, nullptr, 10));
    } else {
      std::fprintf(stderr, "usage: %s [--frames F] [--counts N1,N2,...]\n", argv[0]);
      return 2;
    }
  }

  std::string reason;
  auto graphics = lumen::OffscreenGraphics::create(1024, 768, &reason);
  if (!graphics) {
    std::fprintf(stderr, "sprites: no offscreen GL ES context: %s\n", reason.c_str());
    return 1;
  }
  lumen::RefPtr<lumen::Texture2D> ourTexture = lumen::Texture2D::createWithPixels(dotPixels(), 32, 32);
  // Sprites are drawn 1:1: nearest sampling, which is also SDL_Renderer's default scale mode.
  ourTexture->antialiased = false;

  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_Renderer* sdl = SDL_CreateRenderer(graphics->surface().window(), -1, SDL_RENDERER_ACCELERATED);
  if (!sdl) {
    std::fprintf(stderr, "sprites: SDL_Renderer (opengles2) unavailable: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info;
  SDL_GetRendererInfo(sdl, &info);
  std::vector<uint8_t> px = dotPixels();
  SDL_Texture* sdlTexture = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 32, 32);
  SDL_UpdateTexture(sdlTexture, nullptr, px.data(), 32 * 4);
  SDL_SetTextureBlendMode(sdlTexture, SDL_BLENDMODE_BLEND);

  std::printf("moving sprites, 32x32, 1024x768 offscreen, SDL_Renderer back end: %s, median of %d frames\n",
              info.name, frames);
  std::printf("%8s %12s %12s %16s %14s %10s\n", "N", "ours ms", "draw calls", "ours unbatched",
              "sdl_renderer", "ours/sdl");
  double ratioAt20000 = -1;
  for (size_t n : counts) {
    OursScene ours(ourTexture.get(), n);
    SdlScene viaSdl(n);
    // The three take turns in short blocks, so a busy machine slows them alike; the first frame of
    // each block (after the switch of GL context) is not counted. One draw call per sprite is
    // slow: at large N it gets a block every third round only.
    constexpr int kBlock = 4;
    const int unbatchedEvery = n >= 20000 ? 3 : 1;
    std::vector<double> oursTimes, unbatchedTimes, sdlTimes;
    int calls = 0;
    for (int round = 0; static_cast<int>(oursTimes.size()) < frames; ++round) {
      for (int f = 0; f < kBlock; ++f) {
        double t = ours.frame(*graphics, true);
        if (f > 0) oursTimes.push_back(t);
      }
      calls = graphics->renderer().lastFrameDrawCalls();
      if (round % unbatchedEvery == 0) {
        for (int f = 0; f < kBlock; ++f) {
          double t = ours.frame(*graphics, false);
          if (f > 0) unbatchedTimes.push_back(t);
        }
      }
      for (int f = 0; f < kBlock; ++f) {
        double t = viaSdl.frame(sdl, sdlTexture);
        if (f > 0) sdlTimes.push_back(t);
      }
    }
    double oursMs = median(oursTimes), sdlMs = median(sdlTimes);
    double ratio = oursMs / sdlMs;
    if (n == 20000) ratioAt20000 = ratio;
    std::printf("%8zu %12.3f %12d %16.3f %14.3f %10.3f\n", n, oursMs, calls, median(unbatchedTimes), sdlMs,
                ratio);
    std::fflush(stdout);
  }

  SDL_DestroyTexture(sdlTexture);
  SDL_DestroyRenderer(sdl);
  graphics->surface().makeCurrent();
  ourTexture.reset();
  lumen::PoolManager::getInstance().drain();
  graphics.reset();
  if (ratioAt20000 < 0) {
    std::printf("ratio ours/sdl_renderer at N=20000: n/a (N=20000 was not run)\n");
  } else {
    std::printf("ratio ours/sdl_renderer at N=20000: %.3f\n", ratioAt20000);
  }
  return 0;
}
