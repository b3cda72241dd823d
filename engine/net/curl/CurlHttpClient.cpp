/*
 * Performs queued HTTP requests one at a time on a worker thread, with libcurl unless another
 * transport is installed. enqueue() files the call-back under a new id and queues the request with
 * that id; workerLoop() performs it with the mutex released and posts the answer and id to the
 * engine thread. shutdown() cancels, joins the worker and resets the flags so that a later request
 * can start a new one. The cancel flag is atomic because a running transfer polls it without the
 * mutex.
 */
#include <curl/curl.h>

#include <algorithm>

#include "base/EngineThread.h"
#include "base/Log.h"
#include "base/SharedLibrary.h"
#include "net/HttpClient.h"

namespace lumen {

namespace {
constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

// libcurl and the thirty-odd libraries it brings (TLS, Kerberos, LDAP, SSH...) are loaded by the
// first request, on the transfer thread, rather than at start: a game that sends nothing never
// pays their loading time nor their memory.
struct Curl {
  // decltype takes only the signature from the curl header, so these members create no link-time
  // need for the library.
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  bool ready = false;
};

const Curl& curlLibrary() {
  // Initialised once, even with concurrent callers. A failure is kept too: later requests see
  // ready false and the load is not tried again.
  static const Curl curl = [] {
    Curl c;
    SharedLibrary library("libcurl.so.4");
    auto bind = [&library](auto*& function, const char* name) { return library.bind(function, name); };
    const bool all = library.loaded() && bind(c.global_init, "curl_global_init") &&
                     bind(c.easy_init, "curl_easy_init") && bind(c.easy_setopt, "curl_easy_setopt") &&
                     bind(c.easy_perform, "curl_easy_perform") && bind(c.easy_getinfo, "curl_easy_getinfo") &&
                     bind(c.easy_strerror, "curl_easy_strerror") &&
                     bind(c.easy_cleanup, "curl_easy_cleanup") && bind(c.slist_append, "curl_slist_append") &&
                     bind(c.slist_free_all, "curl_slist_free_all");
    if (!all) {
      LUMEN_ERROR("HTTP unavailable: %s", library.error().c_str());
      return c;
    }
    c.ready = c.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!c.ready) LUMEN_ERROR("HTTP unavailable: libcurl did not start");
    return c;
  }();
  return curl;
}

// State shared by the two libcurl call-backs. It lives on the stack of performWithCurl(), which
// outlasts the transfer.
struct Transfer {
  std::string body;
  bool truncated = false;
  const std::function<bool()>* cancelled = nullptr;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  // Tested before appending, so the body never passes 16777216 bytes. With 16777000 held, a block
  // of 300 is refused, while one of 216 just fits.
  if (transfer->body.size() + bytes > kMaxBodyBytes) {
    transfer->truncated = true;
    return 0;  // aborts the transfer
  }
  transfer->body.append(data, bytes);
  return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  // A non-zero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK. The function is tested
  // first because calling an empty std::function throws.
  return (*transfer->cancelled && (*transfer->cancelled)()) ? 1 : 0;
}
}  // namespace

HttpResponse HttpClient::performWithCurl(const HttpRequest& request, const std::function<bool()>& cancelled) {
  const Curl& lib = curlLibrary();
  HttpResponse response;
  response.url = request.url;
  if (!lib.ready) {
    response.error = "libcurl is not available";
    return response;
  }
  CURL* curl = lib.easy_init();
  if (!curl) {
    response.error = "cannot start a transfer";
    return response;
  }
  Transfer transfer;
  transfer.cancelled = &cancelled;
  char errorText[CURL_ERROR_SIZE] = {};
  // enqueue() has already filled in a timeout; this covers direct callers, since zero would mean
  // no overall limit to libcurl.
  long timeout = request.timeoutSeconds > 0 ? request.timeoutSeconds : 10;
  curl_slist* headers = nullptr;
  // Each append copies the text and returns the list head. libcurl does not copy the list itself,
  // so it is freed only after the transfer.
  for (const auto& header : request.headers) headers = lib.slist_append(headers, header.c_str());

  lib.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  lib.easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
  lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
  lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM from a worker thread
  lib.easy_setopt(curl, CURLOPT_USERAGENT, "lumen-http/1");
  lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  lib.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // libcurl calls onProgress only when this is 0; without it a running transfer could not be
  // cancelled.
  lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  if (headers) lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  CURLcode code = lib.easy_perform(curl);
  if (code == CURLE_OK) {
    lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(transfer.body);
    // CURLE_OK says only that an answer arrived. A 404 lands here too, with its body kept and
    // succeeded false.
    response.succeeded = response.status >= 200 && response.status < 400;
  } else if (transfer.truncated) {
    response.error = "answer larger than " + std::to_string(kMaxBodyBytes) + " bytes";
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    response.error = "cancelled";
  } else {
    // The buffer holds the more detailed message but may be empty, in which case the general text
    // for the code is used.
    response.error = errorText[0] ? errorText : lib.easy_strerror(code);
  }
  lib.slist_free_all(headers);
  lib.easy_cleanup(curl);
  return response;
}

void HttpClient::prepareTransport() {}  // libcurl loads with the first request

void HttpClient::enqueue(HttpRequest request, HttpCallback done) {
  std::lock_guard lock(mutex_);
  // Fixed at queueing time, so a later setTimeout() does not alter requests already waiting.
  if (request.timeoutSeconds <= 0) request.timeoutSeconds = timeoutSeconds_;
  uint64_t id = nextId_++;
  callbacks_.emplace(id, std::move(done));
  queue_.push_back(Job{id, std::move(request)});
  // Not joinable before the first request and again after shutdown() has moved the handle out.
  if (!worker_.joinable()) worker_ = std::thread([this] { workerLoop(); });
  wake_.notify_one();
}

void HttpClient::setTimeout(long seconds) {
  std::lock_guard lock(mutex_);
  timeoutSeconds_ = std::max(1L, seconds);
}

void HttpClient::setTransport(Transport transport) {
  std::lock_guard lock(mutex_);
  transport_ = std::move(transport);
}

size_t HttpClient::pendingCount() {
  std::lock_guard lock(mutex_);
  return queue_.size() + (busy_ ? 1 : 0);
}

bool HttpClient::waitUntilIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, limit, [this] { return queue_.empty() && !busy_; });
}

void HttpClient::workerLoop() {
  std::function<bool()> cancelled = [this] { return cancel_.load(); };
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // Set under the same lock as the pop, so waitUntilIdle() cannot see an empty queue while this
    // job is still to run.
    busy_ = true;
    // A copy, so setTransport() can replace the member during the transfer; the change applies
    // from the next job.
    Transport transport = transport_ ? transport_ : Transport(&HttpClient::performWithCurl);
    lock.unlock();
    HttpResponse response = transport(job.request, cancelled);
    response.url = job.request.url;
    lock.lock();
    // An answer that comes in after shutdown() began is dropped.
    if (!stopping_) {
      postToEngineThread([this, id = job.id, response = std::move(response)] { deliver(id, response); });
    }
    // Cleared after the post, so an idle client has already handed over its answers.
    busy_ = false;
    idle_.notify_all();
  }
}

void HttpClient::shutdown() {
  // These locals outlive both locked blocks, so dropped requests and call-backs are destroyed
  // without the mutex held.
  std::thread worker;
  std::deque<Job> dropped;
  std::unordered_map<uint64_t, HttpCallback> droppedCallbacks;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    cancel_ = true;
    dropped.swap(queue_);
    worker = std::move(worker_);
    wake_.notify_all();
  }
  // Joined outside the lock, which the worker must take again after its transfer before it can see
  // stopping_.
  if (worker.joinable()) worker.join();
  {
    std::lock_guard lock(mutex_);
    droppedCallbacks.swap(callbacks_);
    // Reset only after the join; doing it sooner could let the worker miss the stop and wait for
    // more work.
    stopping_ = false;
    cancel_ = false;
    busy_ = false;
    idle_.notify_all();
  }
  // The undelivered call-backs are destroyed here, on the caller's thread, outside the lock.
}

}  // namespace lumen
