#include <curl/curl.h>

#include <algorithm>

#include "base/EngineThread.h"
#include "net/HttpClient.h"

namespace lumen {

namespace {
constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  std::string body;
  bool truncated = false;
  const std::function<bool()>* cancelled = nullptr;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  if (transfer->body.size() + bytes > kMaxBodyBytes) {
    transfer->truncated = true;
    return 0;  // aborts the transfer
  }
  transfer->body.append(data, bytes);
  return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  return (*transfer->cancelled && (*transfer->cancelled)()) ? 1 : 0;
}
}  // namespace

HttpResponse HttpClient::performWithCurl(const HttpRequest& request, const std::function<bool()>& cancelled) {
  initCurlOnce();
  HttpResponse response;
  response.url = request.url;
  CURL* curl = curl_easy_init();
  if (!curl) {
    response.error = "cannot start a transfer";
    return response;
  }
  Transfer transfer;
  transfer.cancelled = &cancelled;
  char errorText[CURL_ERROR_SIZE] = {};
  long timeout = request.timeoutSeconds > 0 ? request.timeoutSeconds : 10;
  curl_slist* headers = nullptr;
  for (const auto& header : request.headers) headers = curl_slist_append(headers, header.c_str());

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM from a worker thread
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "lumen-http/1");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(transfer.body);
    response.succeeded = response.status >= 200 && response.status < 400;
  } else if (transfer.truncated) {
    response.error = "answer larger than " + std::to_string(kMaxBodyBytes) + " bytes";
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    response.error = "cancelled";
  } else {
    response.error = errorText[0] ? errorText : curl_easy_strerror(code);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return response;
}

void HttpClient::prepareTransport() {
  initCurlOnce();
}

void HttpClient::enqueue(HttpRequest request, HttpCallback done) {
  std::lock_guard lock(mutex_);
  if (request.timeoutSeconds <= 0) request.timeoutSeconds = timeoutSeconds_;
  uint64_t id = nextId_++;
  callbacks_.emplace(id, std::move(done));
  queue_.push_back(Job{id, std::move(request)});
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
    busy_ = true;
    Transport transport = transport_ ? transport_ : Transport(&HttpClient::performWithCurl);
    lock.unlock();
    HttpResponse response = transport(job.request, cancelled);
    response.url = job.request.url;
    lock.lock();
    if (!stopping_) {
      postToEngineThread([this, id = job.id, response = std::move(response)] { deliver(id, response); });
    }
    busy_ = false;
    idle_.notify_all();
  }
}

void HttpClient::shutdown() {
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
  if (worker.joinable()) worker.join();
  {
    std::lock_guard lock(mutex_);
    droppedCallbacks.swap(callbacks_);
    stopping_ = false;
    cancel_ = false;
    busy_ = false;
    idle_.notify_all();
  }
  // The undelivered call-backs are destroyed here, on the caller's thread, outside the lock.
}

}  // namespace lumen
