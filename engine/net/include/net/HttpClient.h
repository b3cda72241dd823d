#pragma once
// Asynchronous HTTP GET.
//
// Requests are queued and performed one at a time on a worker thread (libcurl, 10 s timeout by
// default). The completion call-back runs on the engine thread, from lumen::runPendingEngineTasks()
// (the Director drains it at the start of every frame), never inside get().
//
// Keeping the target alive: the call-back is a std::function that the client owns until it has
// run. Capture a retained reference to any object it touches (for a node, a lumen::RefPtr to it),
// never a bare pointer: the scene may be replaced before the answer arrives. The call-back is
// created, run and destroyed on the caller's side only; the worker never touches it.
//
// Every request is recorded as an "http" event {"url"} when get() is called and as a second one
// {"url", "status", "ok"[, "error"]} when its call-back is delivered.
//
// shutdown() (also run at exit) aborts the request in flight, drops queued ones and joins the
// worker; call-backs that have not been delivered are destroyed on the calling thread, not run.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lumen {

struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  long timeoutSeconds = 0;           // 0: the client's timeout (setTimeout)
};

struct HttpResponse {
  std::string url;
  long status = 0;  // HTTP status code; 0 when no answer was received
  std::string body;
  std::string error;  // transport error text; empty when an answer was received
  // True when an answer was received with a 2xx or 3xx status.
  bool succeeded = false;
};

using HttpCallback = std::function<void(const HttpResponse&)>;

// `text` percent-encoded for a URL query field: every byte but the unreserved characters
// (letters, digits, "-", ".", "_", "~") becomes %XX.
std::string urlEncode(std::string_view text);

class HttpClient {
 public:
  // Performs one request synchronously on the worker thread. The default uses libcurl; tests and
  // the driver may install another (it must honour `cancelled`, which turns true at shutdown).
  using Transport = std::function<HttpResponse(const HttpRequest&, const std::function<bool()>& cancelled)>;

  static HttpClient& instance();
  ~HttpClient();

  void get(const std::string& url, HttpCallback done, std::vector<std::string> headers = {});
  void send(HttpRequest request, HttpCallback done);

  // Timeout used by later requests (seconds, at least 1).
  void setTimeout(long seconds);
  // nullptr restores libcurl.
  void setTransport(Transport transport);

  // Requests queued or in flight whose call-back has not been posted yet.
  size_t pendingCount();
  // Waits until every request has been performed and its call-back posted to the engine thread,
  // or until `limit` has passed; returns whether the client is idle. Does not run the call-backs.
  bool waitUntilIdle(std::chrono::milliseconds limit);

  // Stops the worker (see above). get() after shutdown restarts it.
  void shutdown();

  // The libcurl transport.
  static HttpResponse performWithCurl(const HttpRequest& request, const std::function<bool()>& cancelled);

 private:
  HttpClient();
  struct Job {
    uint64_t id;
    HttpRequest request;
  };
  // Each transport (net/curl, net/web) provides these two: its one-time set-up, made when the
  // client is constructed, and taking on a request whose "http" event send() has recorded.
  static void prepareTransport();
  void enqueue(HttpRequest request, HttpCallback done);
  void workerLoop();
  void deliver(uint64_t id, const HttpResponse& response);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  // Call-backs stay here, on the caller's side, until delivery takes them out: the worker only
  // ever sees the request, so a captured reference is never touched off the engine thread.
  std::unordered_map<uint64_t, HttpCallback> callbacks_;
  uint64_t nextId_ = 1;
  bool busy_ = false;
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};
  long timeoutSeconds_ = 10;
  Transport transport_;
  std::thread worker_;
};

}  // namespace lumen
