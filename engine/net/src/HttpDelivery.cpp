// The parts of HttpClient that every transport shares: the one client, building a GET, recording
// a request and handing an answer to its call-back on the engine thread.

#include "base/Events.h"
#include "base/Log.h"
#include "net/HttpClient.h"

namespace lumen {

std::string urlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

HttpClient::HttpClient() {
  // Constructed first, so destroyed after this client: the transport may record until it stops.
  EventRecorder::instance();
  prepareTransport();
}

HttpClient::~HttpClient() {
  shutdown();
}

HttpClient& HttpClient::instance() {
  static HttpClient client;
  return client;
}

void HttpClient::send(HttpRequest request, HttpCallback done) {
  Json fields = Json::object();
  fields.set("url", request.url);
  EventRecorder::instance().record("http", std::move(fields));
  enqueue(std::move(request), std::move(done));
}

void HttpClient::get(const std::string& url, HttpCallback done, std::vector<std::string> headers) {
  HttpRequest request;
  request.url = url;
  request.headers = std::move(headers);
  send(std::move(request), std::move(done));
}

void HttpClient::deliver(uint64_t id, const HttpResponse& response) {
  HttpCallback done;
  {
    std::lock_guard lock(mutex_);
    auto it = callbacks_.find(id);
    if (it == callbacks_.end()) return;  // dropped by shutdown()
    done = std::move(it->second);
    callbacks_.erase(it);
  }
  Json fields = Json::object();
  fields.set("url", response.url);
  fields.set("status", response.status);
  fields.set("ok", response.succeeded);
  if (!response.error.empty()) fields.set("error", response.error);
  EventRecorder::instance().record("http", std::move(fields));
  if (!response.succeeded)
    LUMEN_WARN("HTTP: GET %s failed: %s", response.url.c_str(),
               response.error.empty() ? ("status " + std::to_string(response.status)).c_str()
                                      : response.error.c_str());
  if (done) done(response);
}

}  // namespace lumen
