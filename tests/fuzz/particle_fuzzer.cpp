// Particle reader: any particle property list gives an effect (perhaps one that never emits)
// without a crash or undefined behaviour, while it is read, emits and draws.

#include <cstdint>

#include "FuzzSupport.h"
#include "scene/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (qbfuzz::quietLog(), qbfuzz::searchContent(), true);
  (void)ready;
  const std::string path = qbfuzz::writeScratch("effect.plist", data, size);
  lumen::ParticleSystem* effect = lumen::ParticleSystem::create(path);
  effect->setPosition(lumen::Vec2(512, 384));
  qbfuzz::runNode(effect, 20);
  return 0;
}
