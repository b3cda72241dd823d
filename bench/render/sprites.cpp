// N textured 32 x 32 sprites bouncing around a 1024 x 768 offscreen window, drawn four ways: our
// renderer, our renderer with batching off (one draw call per sprite), SDL2's SDL_Renderer
// (opengles2 back end, with its command batching on) on the same surface, and SFML 2 (one vertex
// array of quads per frame into a render texture of the same size: SFML's fast path). Prints the
// median frame time of each at each N and the ratios ours / SDL_Renderer and ours / SFML. SFML
// needs an X display: run under `xvfb-run` so that all of them draw with the same Mesa software
// rasteriser; without one its column is left out.
//
//   sprites [--frames F] [--counts 1000,5000,...]

#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef QB_HAVE_SFML
#include <GL/gl.h>

#include <SFML/Graphics.hpp>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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
  if (v.empty()) return 0;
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

#ifdef QB_HAVE_SFML
// The same scene through SFML: one vertex array of textured quads, alpha blended, nearest sampled.
struct SfmlScene {
  std::vector<Mover> movers;
  sf::VertexArray quads;
  explicit SfmlScene(size_t n) : movers(makeMovers(n)), quads(sf::Quads, n * 4) {
    for (size_t i = 0; i < n; ++i) {
      quads[i * 4 + 0].texCoords = {0, 0};
      quads[i * 4 + 1].texCoords = {kSize, 0};
      quads[i * 4 + 2].texCoords = {kSize, kSize};
      quads[i * 4 + 3].texCoords = {0, kSize};
    }
  }

  double frame(sf::RenderTexture& target, const sf::Texture& texture) {
    auto start = Clock::now();
    step(movers);
    for (size_t i = 0; i < movers.size(); ++i) {
      const float x = movers[i].x - kSize / 2, y = kHeight - movers[i].y - kSize / 2;
      quads[i * 4 + 0].position = {x, y};
      quads[i * 4 + 1].position = {x + kSize, y};
      quads[i * 4 + 2].position = {x + kSize, y + kSize};
      quads[i * 4 + 3].position = {x, y + kSize};
    }
    target.clear(sf::Color::Black);
    target.draw(quads, sf::RenderStates(&texture));
    target.display();
    glFinish();  // waits for the frame, as glFinish does for ours
    return ms(Clock::now() - start);
  }
};

// SFML's render texture and the dot texture; null when SFML cannot open a context here (no X
// display).
struct SfmlPeer {
  std::unique_ptr<sf::RenderTexture> target;
  sf::Texture texture;

  static std::unique_ptr<SfmlPeer> create() {
    if (!std::getenv("DISPLAY")) return nullptr;
    auto peer = std::make_unique<SfmlPeer>();
    peer->target = std::make_unique<sf::RenderTexture>();
    if (!peer->target->create(static_cast<unsigned>(kWidth), static_cast<unsigned>(kHeight))) return nullptr;
    std::vector<uint8_t> px = dotPixels();
    sf::Image image;
    image.create(32, 32, px.data());
    if (!peer->texture.loadFromImage(image)) return nullptr;
    peer->texture.setSmooth(false);
    return peer;
  }
};
#endif

bool readAll(int fd, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, p, size);
    if (got <= 0) return false;
    p += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool writeAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = write(fd, p, size);
    if (put <= 0) return false;
    p += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// SFML draws through GLX while ours and SDL_Renderer use EGL; Mesa does not take both kinds of
// context in one process, so SFML runs in a child started before any GL, drawing a block of frames
// whenever asked: the peers still take turns.
class SfmlProcess {
 public:
  // Null when SFML is not built in or cannot draw here (no X display); *why says why.
  static std::unique_ptr<SfmlProcess> start(std::string* why) {
#ifdef QB_HAVE_SFML
    if (!std::getenv("DISPLAY")) {
      *why = "SFML needs an X display: run under xvfb-run";
      return nullptr;
    }
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) {
      *why = "no pipe";
      return nullptr;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      close(down[1]);
      close(up[0]);
      serve(down[0], up[1]);
      _exit(0);
    }
    close(down[0]);
    close(up[1]);
    std::unique_ptr<SfmlProcess> process(new SfmlProcess(pid, down[1], up[0]));
    char ready = 0;
    if (pid < 0 || !readAll(process->fromChild_, &ready, 1) || !ready) {
      *why = "SFML could not make a render texture";
      return nullptr;
    }
    return process;
#else
    *why = "built without SFML (libsfml-dev)";
    return nullptr;
#endif
  }

  ~SfmlProcess() {
    close(toChild_);
    close(fromChild_);
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
  }

  // `count` frames of N sprites (the scene goes on moving from block to block); their times in ms.
  std::vector<double> block(size_t n, int count) {
    const Ask ask{static_cast<uint64_t>(n), count};
    std::vector<double> times(static_cast<size_t>(count));
    if (!writeAll(toChild_, &ask, sizeof ask) ||
        !readAll(fromChild_, times.data(), times.size() * sizeof(double)))
      times.clear();
    return times;
  }

 private:
  struct Ask {
    uint64_t n;
    int32_t count;
  };
  SfmlProcess(pid_t pid, int toChild, int fromChild) : pid_(pid), toChild_(toChild), fromChild_(fromChild) {}

#ifdef QB_HAVE_SFML
  static void serve(int in, int out) {
    std::unique_ptr<SfmlPeer> peer = SfmlPeer::create();
    const char ready = peer ? 1 : 0;
    if (!writeAll(out, &ready, 1) || !peer) return;
    std::unique_ptr<SfmlScene> scene;
    Ask ask{};
    while (readAll(in, &ask, sizeof ask)) {
      if (!scene || scene->movers.size() != ask.n)
        scene = std::make_unique<SfmlScene>(static_cast<size_t>(ask.n));
      std::vector<double> times;
      for (int f = 0; f < ask.count; ++f) times.push_back(scene->frame(*peer->target, peer->texture));
      if (!writeAll(out, times.data(), times.size() * sizeof(double))) return;
    }
  }
#endif

  pid_t pid_;
  int toChild_, fromChild_;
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

  // Before any GL context of this process.
  std::string sfmlMissing;
  std::unique_ptr<SfmlProcess> sfml = SfmlProcess::start(&sfmlMissing);
  const bool sfmlStarted = sfml != nullptr;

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
  if (!sfml) std::printf("SFML left out: %s\n", sfmlMissing.c_str());
  std::printf("%8s %12s %12s %16s %14s %10s %10s %10s\n", "N", "ours ms", "draw calls", "ours unbatched",
              "sdl_renderer", "sfml", "ours/sdl", "ours/sfml");
  double ratioAt20000 = -1, sfmlRatioAt20000 = -1;
  for (size_t n : counts) {
    OursScene ours(ourTexture.get(), n);
    SdlScene viaSdl(n);
    // The peers take turns in short blocks, so a busy machine slows them alike; the first frame of
    // each block (after the switch of GL context) is not counted. One draw call per sprite is
    // slow: at large N it gets a block every third round only.
    constexpr int kBlock = 4;
    const int unbatchedEvery = n >= 20000 ? 3 : 1;
    std::vector<double> oursTimes, unbatchedTimes, sdlTimes, sfmlTimes;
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
      if (sfml) {
        std::vector<double> block = sfml->block(n, kBlock);
        if (block.size() > 1) sfmlTimes.insert(sfmlTimes.end(), block.begin() + 1, block.end());
      }
    }
    double oursMs = median(oursTimes), sdlMs = median(sdlTimes);
    double ratio = oursMs / sdlMs;
    const bool withSfml = !sfmlTimes.empty();
    double sfmlMs = withSfml ? median(sfmlTimes) : 0, sfmlRatio = withSfml ? oursMs / sfmlMs : 0;
    if (n == 20000) ratioAt20000 = ratio, sfmlRatioAt20000 = withSfml ? sfmlRatio : -1;
    std::printf("%8zu %12.3f %12d %16.3f %14.3f %10.3f %10.3f %10.3f\n", n, oursMs, calls,
                median(unbatchedTimes), sdlMs, sfmlMs, ratio, sfmlRatio);
    std::fflush(stdout);
  }

  SDL_DestroyTexture(sdlTexture);
  SDL_DestroyRenderer(sdl);
  sfml.reset();
  graphics->surface().makeCurrent();
  ourTexture.reset();
  lumen::PoolManager::getInstance().drain();
  graphics.reset();
  if (ratioAt20000 < 0) {
    std::printf("ratio ours/sdl_renderer at N=20000: n/a (N=20000 was not run)\n");
  } else {
    std::printf("ratio ours/sdl_renderer at N=20000: %.3f\n", ratioAt20000);
  }
  if (sfmlRatioAt20000 < 0) {
    std::printf("ratio ours/sfml at N=20000: n/a (%s)\n",
                sfmlStarted ? "N=20000 was not run" : sfmlMissing.c_str());
  } else {
    std::printf("ratio ours/sfml at N=20000: %.3f\n", sfmlRatioAt20000);
  }
  return 0;
}
