#include "base/Ref.h"

#include <algorithm>

#include "base/Log.h"

namespace lumen {

Ref::~Ref() = default;

void Ref::retain() {
  LUMEN_ASSERT(refCount_ > 0, "retain of an object that is being destroyed");
  ++refCount_;
}

void Ref::release() {
  LUMEN_ASSERT(refCount_ > 0, "release of an object without references");
  if (refCount_ == 0) return;
  if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
  PoolManager::getInstance().getCurrentPool().addObject(this);
  return this;
}

AutoreleasePool::AutoreleasePool() {
  PoolManager::getInstance().stack_.push_back(this);
}

AutoreleasePool::~AutoreleasePool() {
  clear();
  auto& stack = PoolManager::getInstance().stack_;
  auto it = std::find(stack.begin(), stack.end(), this);
  if (it != stack.end()) stack.erase(it);
}

void AutoreleasePool::addObject(Ref* object) {
  if (object) objects_.push_back(object);
}

void AutoreleasePool::clear() {
  // Releasing may destroy objects whose destructors autorelease others; keep going until empty.
  while (!objects_.empty()) {
    std::vector<Ref*> batch;
    batch.swap(objects_);
    for (Ref* object : batch) object->release();
  }
}

bool AutoreleasePool::contains(const Ref* object) const {
  return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

PoolManager& PoolManager::getInstance() {
  // Never destroyed, like the Director: objects may be autoreleased during static destruction.
  static PoolManager* manager = new PoolManager();
  return *manager;
}

PoolManager::PoolManager() = default;

AutoreleasePool& PoolManager::getCurrentPool() {
  // The base pool is made on first use and never destroyed, so objects autoreleased during static
  // destruction still have a pool. It registers itself at the bottom of the stack.
  if (stack_.empty()) new AutoreleasePool();
  return *stack_.back();
}

void PoolManager::drain() {
  if (stack_.empty()) return;
  stack_.front()->clear();
}

}  // namespace lumen
