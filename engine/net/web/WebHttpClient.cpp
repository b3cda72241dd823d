// HttpClient in the browser: requests go through the browser's fetch (Emscripten Fetch), several at
// once, with no worker thread. Completions arrive from the browser's event loop and are posted to
// the engine thread, so call-backs still run at the start of a frame, never inside get().

#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

#include "base/EngineThread.h"
#include "net/HttpClient.h"

namespace lumen {

namespace {
constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

// Fetches in flight by request id; shutdown() closes them.
std::unordered_map<uint64_t, emscripten_fetch_t*>& inFlight() {
  static std::unordered_map<uint64_t, emscripten_fetch_t*> fetches;
  return fetches;
}

HttpResponse responseOf(emscripten_fetch_t* fetch, bool transferred) {
  HttpResponse response;
  response.url = fetch->url ? fetch->url : "";
  response.status = fetch->status;
  if (!transferred && fetch->status == 0) {
    response.error = "no answer (network error, timeout or blocked by the browser)";
    return response;
  }
  if (fetch->numBytes > kMaxBodyBytes) {
    response.error = "answer larger than " + std::to_string(kMaxBodyBytes) + " bytes";
    return response;
  }
  if (fetch->data) response.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
  response.succeeded = response.status >= 200 && response.status < 400;
  return response;
}

// Takes the answer out of a finished fetch and closes it; returns the request id.
uint64_t takeAnswer(emscripten_fetch_t* fetch, bool transferred, HttpResponse& response) {
  auto id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(fetch->userData));
  response = responseOf(fetch, transferred);
  inFlight().erase(id);
  emscripten_fetch_close(fetch);
  return id;
}
}  // namespace

HttpResponse HttpClient::performWithCurl(const HttpRequest& request, const std::function<bool()>&) {
  HttpResponse response;
  response.url = request.url;
  response.error = "libcurl is not available in the browser";
  return response;
}

void HttpClient::prepareTransport() {}

void HttpClient::enqueue(HttpRequest request, HttpCallback done) {
  if (request.timeoutSeconds <= 0) request.timeoutSeconds = timeoutSeconds_;
  const uint64_t id = nextId_++;
  callbacks_.emplace(id, std::move(done));

  if (transport_) {
    // An installed transport (tests) answers at once; the answer still waits for the next frame.
    HttpResponse response = transport_(request, [] { return false; });
    response.url = request.url;
    postToEngineThread([this, id, response = std::move(response)] { deliver(id, response); });
    return;
  }

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(request.timeoutSeconds) * 1000;
  // Member lambdas: they may hand the answer to the private delivery.
  static void (*const finish)(emscripten_fetch_t*, bool) = [](emscripten_fetch_t* fetch, bool transferred) {
    HttpResponse response;
    uint64_t done = takeAnswer(fetch, transferred, response);
    postToEngineThread(
        [done, response = std::move(response)] { HttpClient::instance().deliver(done, response); });
  };
  attr.onsuccess = [](emscripten_fetch_t* fetch) { finish(fetch, true); };
  attr.onerror = [](emscripten_fetch_t* fetch) { finish(fetch, fetch->status != 0); };
  attr.userData = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
  // "Name: value" pairs as the flat, null-terminated list fetch wants.
  std::vector<std::string> parts;
  for (const auto& header : request.headers) {
    auto colon = header.find(':');
    if (colon == std::string::npos) continue;
    parts.push_back(header.substr(0, colon));
    size_t value = header.find_first_not_of(' ', colon + 1);
    parts.push_back(value == std::string::npos ? std::string() : header.substr(value));
  }
  std::vector<const char*> list;
  for (const auto& part : parts) list.push_back(part.c_str());
  list.push_back(nullptr);
  if (!parts.empty()) attr.requestHeaders = list.data();
  if (emscripten_fetch_t* fetch = emscripten_fetch(&attr, request.url.c_str())) inFlight()[id] = fetch;
}

void HttpClient::setTimeout(long seconds) {
  timeoutSeconds_ = std::max(1L, seconds);
}

void HttpClient::setTransport(Transport transport) {
  transport_ = std::move(transport);
}

size_t HttpClient::pendingCount() {
  return inFlight().size();
}

bool HttpClient::waitUntilIdle(std::chrono::milliseconds) {
  // Nothing can be waited for on the browser's only thread: answers come between frames.
  return inFlight().empty();
}

void HttpClient::shutdown() {
  for (auto& [id, fetch] : inFlight()) emscripten_fetch_close(fetch);
  inFlight().clear();
  std::unordered_map<uint64_t, HttpCallback> dropped;
  dropped.swap(callbacks_);
}

}  // namespace lumen
