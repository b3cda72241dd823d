#include "DesktopRunner.h"

#include <iostream>

#include "data/UserDefault.h"
#include "net/HttpClient.h"

namespace quillbrook {

int runDesktop(const DriverOptions& options) {
  (void)options;
  std::cerr << "quillbrook: this build has no window support yet; use --headless\n";
  return 1;
}

void installHeadlessGraphics() {}

void shutdownHeadless() {
  lumen::UserDefault::instance().flush();
  lumen::HttpClient::instance().shutdown();
}

}  // namespace quillbrook
