#pragma once
// Intrusive reference counting with an autorelease pool drained at the end of every frame.
//
// A new object starts with one reference owned by whoever called `new`. `create()` functions hand
// that reference to the current autorelease pool, so the object lives until the end of the frame
// unless something (a parent node, a RefPtr, a registration) retains it meanwhile.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace lumen {

class Ref {
 public:
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  virtual ~Ref();

  void retain();
  // Drops one reference; the object is deleted when none is left.
  void release();
  // Hands one reference to the current autorelease pool; returns this for chaining.
  Ref* autorelease();
  unsigned getReferenceCount() const { return refCount_; }

 protected:
  Ref() = default;

 private:
  unsigned refCount_ = 1;
};

// A retaining smart pointer for Ref-derived objects.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  RefPtr(T* p) : p_(p) {
    if (p_) p_->retain();
  }
  RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
  RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
  ~RefPtr() {
    if (p_) p_->release();
  }
  RefPtr& operator=(const RefPtr& o) {
    reset(o.p_);
    return *this;
  }
  RefPtr& operator=(RefPtr&& o) noexcept {
    if (this != &o) {
      T* old = std::exchange(p_, std::exchange(o.p_, nullptr));
      if (old) old->release();
    }
    return *this;
  }
  RefPtr& operator=(T* p) {
    reset(p);
    return *this;
  }

  void reset(T* p = nullptr) {
    if (p) p->retain();
    T* old = std::exchange(p_, p);
    if (old) old->release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const RefPtr& o) const { return p_ == o.p_; }
  bool operator==(const T* p) const { return p_ == p; }

 private:
  T* p_ = nullptr;
};

// Makes a new object owned by the returned pointer alone (no autorelease).
template <class T, class... Args>
RefPtr<T> makeRef(Args&&... args) {
  T* object = new T(std::forward<Args>(args)...);
  RefPtr<T> owner(object);
  object->release();
  return owner;
}

// Hands the one reference to a new object to the current autorelease pool; returns it typed.
template <class T>
T* autoreleased(T* object) {
  object->autorelease();
  return object;
}

// Holds one reference to each object added until it is cleared.
class AutoreleasePool {
 public:
  AutoreleasePool();
  // Pools are stacked: constructing one makes it current until it is destroyed (which clears it).
  ~AutoreleasePool();
  AutoreleasePool(const AutoreleasePool&) = delete;
  AutoreleasePool& operator=(const AutoreleasePool&) = delete;

  void addObject(Ref* object);
  // Releases every object once. Objects autoreleased while clearing are released as well.
  void clear();
  bool contains(const Ref* object) const;
  size_t size() const { return objects_.size(); }

 private:
  std::vector<Ref*> objects_;
};

class PoolManager {
 public:
  static PoolManager& getInstance();
  // The innermost pool; the manager's own base pool when no scoped pool exists.
  AutoreleasePool& getCurrentPool();
  // Clears the base pool (the Director calls this at the end of every frame).
  void drain();

 private:
  friend class AutoreleasePool;
  PoolManager();
  std::vector<AutoreleasePool*> stack_;
};

}  // namespace lumen
