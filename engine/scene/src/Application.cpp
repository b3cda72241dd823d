/*
 * Keeps a pointer to the current Application, set on construction and cleared on destruction, for
 * getInstance() to return.
 */
#include "core/Application.h"

#include "base/Log.h"

namespace lumen {

namespace {
Application* current = nullptr;
}

Application::Application() {
  LUMEN_ASSERT(current == nullptr, "a second application object was created");
  current = this;
}

Application::~Application() {
  if (current == this) current = nullptr;
}

Application* Application::getInstance() {
  return current;
}

}  // namespace lumen
