/*
 * Exercises the HTTP client against a small loopback server, unanswered or closed ports, and a
 * substituted transport. Requests are carried out away from the calling thread, and their
 * call-backs wait until the engine tasks are run; the tests therefore send, call deliver, and only
 * then read what the call-backs captured. Client and event recorder are shared by the whole
 * process, so the fixture shuts the client down and empties the recorder between tests. Variables
 * captured by reference must stay alive until delivery or shutdown.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "base/EngineThread.h"
#include "base/Events.h"
#include "net/HttpClient.h"

namespace lumen {
namespace {

using namespace std::chrono_literals;

// A tiny HTTP/1.0 server on 127.0.0.1 that answers by path until it is destroyed.
class LocalServer {
 public:
  // The socket is listening before the constructor returns, so a request sent right afterwards
  // waits in the backlog even if the thread has not reached accept yet.
  LocalServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;  // any free port
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 8) != 0)
      ADD_FAILURE() << "cannot listen";
    // The kernel chose the port at bind, so it has to be read back before a URL can be built.
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, since the thread uses the listener at once.
    thread_ = std::thread([this] { serve(); });
  }
  ~LocalServer() {
    // The flag is set before the socket is shut down, so the loop ends whether the thread is
    // waiting in accept or busy with a client. The join then keeps the members alive until the
    // thread has finished.
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Returns a copy made under the lock, because the server thread may be storing the next request.
  std::string lastRequest() {
    std::lock_guard lock(mutex_);
    return lastRequest_;
  }

 private:
  void serve() {
    while (!stop_) {
      int client = ::accept(listener_, nullptr, nullptr);
      // Shutting down the listener makes accept fail, which is how a waiting thread gets out.
      if (client < 0) return;
      std::string request;
      char buffer[1024];
      // TCP may deliver the request in pieces, so reading goes on until the blank line that ends
      // the headers.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      {
        // Stored before the answer goes out, so a caller that has its answer also finds its
        // request here.
        std::lock_guard lock(mutex_);
        lastRequest_ = request;
      }
      // The path starts after the four characters of "GET " and runs to the next space: in "GET
      // /hello HTTP/1.1" that space is at 10, so 10 - 4 = 6 characters are taken.
      std::string path = request.substr(4, request.find(' ', 4) - 4);
      std::string status = "200 OK", body = "hello " + path;
      if (path == "/missing") status = "404 Not Found", body = "no such page";
      std::string answer = "HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n\r\n" + body;
      ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string lastRequest_;
  std::thread thread_;
};

// A port nobody listens on: bound once to learn a free number, then closed.
int closedPort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(s);
  // The address was filled in before the close, so the port number can still be read from it.
  return ntohs(addr.sin_port);
}

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventRecorder::instance().setEnabled(true);
    // Empties the recorder, so the event counts in a test start from zero.
    EventRecorder::instance().take();
  }
  void TearDown() override {
    // The shutdown comes first, so no transfer is using the transport when it is replaced; tasks
    // still queued are then run before the next test.
    client().shutdown();
    client().setTransport(nullptr);
    runPendingEngineTasks();
    EventRecorder::instance().take();
    EventRecorder::instance().setEnabled(false);
  }
  static HttpClient& client() { return HttpClient::instance(); }
  // Waits (with a generous limit against hanging, not as a measurement) and delivers.
  static void deliver() {
    // A fatal assertion leaves only this function, not the test that called it, so the tests check
    // their answers themselves afterwards.
    ASSERT_TRUE(client().waitUntilIdle(30s));
    runPendingEngineTasks();
  }
};

TEST_F(HttpTest, GetDeliversTheAnswerOnTheEngineThread) {
  LocalServer server;
  std::vector<HttpResponse> answers;
  std::thread::id deliveredOn;
  for (const char* path : {"/hello", "/missing", "/third"}) {
    client().get(server.url(path),
                 [&](const HttpResponse& r) {
                   answers.push_back(r);
                   deliveredOn = std::this_thread::get_id();
                 },
                 {"X-Test: yes"});
  }
  EXPECT_TRUE(answers.empty());  // never inside get()
  deliver();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(deliveredOn, std::this_thread::get_id());
  // The three answers cover a success, a 404 and another success, so a failed request must not
  // hold up the one behind it.
  EXPECT_EQ(answers[0].status, 200);
  EXPECT_TRUE(answers[0].succeeded);
  EXPECT_EQ(answers[0].body, "hello /hello");
  EXPECT_EQ(answers[0].url, server.url("/hello"));
  EXPECT_EQ(answers[1].status, 404);
  EXPECT_FALSE(answers[1].succeeded);
  EXPECT_EQ(answers[1].body, "no such page");
  // A 404 is a completed exchange: it does not count as succeeded, yet the error text stays empty
  // because the transfer itself worked.
  EXPECT_TRUE(answers[1].error.empty());
  EXPECT_EQ(answers[2].body, "hello /third");  // in the order asked
  EXPECT_NE(server.lastRequest().find("X-Test: yes"), std::string::npos);

  auto events = EventRecorder::instance().take();
  // Three requests are recorded while they are being sent, then three answers on delivery: entries
  // 0 to 2 have no status, and entry 3 answers entry 0.
  ASSERT_EQ(events.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i]["kind"].asString(), "http");
    EXPECT_FALSE(events[i].has("status"));
  }
  EXPECT_EQ(events[0]["url"].asString(), server.url("/hello"));
  EXPECT_EQ(events[3]["url"].asString(), server.url("/hello"));
  EXPECT_EQ(events[3]["status"].asNumber(), 200);
  EXPECT_EQ(events[4]["status"].asNumber(), 404);
  EXPECT_FALSE(events[4]["ok"].asBool());
}

TEST_F(HttpTest, RefusedConnectionIsAFailureWithoutBlockingTheCaller) {
  std::optional<HttpResponse> answer;
  client().get("http://127.0.0.1:" + std::to_string(closedPort()) + "/x",
               [&](const HttpResponse& r) { answer = r; });
  EXPECT_FALSE(answer);
  deliver();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->succeeded);
  // Status 0 means that no HTTP answer arrived; the reason is in the error text.
  EXPECT_EQ(answer->status, 0);
  EXPECT_FALSE(answer->error.empty());
  auto events = EventRecorder::instance().take();
  // A failed request is still recorded twice, once when sent and once with its outcome.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]["status"].asNumber(), 0);
  EXPECT_TRUE(events[1].has("error"));
}

TEST_F(HttpTest, SilentServerTimesOut) {
  // Listens but never answers: the connection waits in the backlog.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The kernel completes connections for a listening socket without accept being called, so
  // connecting works and the time runs out while waiting for the answer.
  ASSERT_EQ(::listen(s, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  HttpRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
  request.timeoutSeconds = 1;
  std::optional<HttpResponse> answer;
  client().send(request, [&](const HttpResponse& r) { answer = r; });
  deliver();
  ::close(s);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->succeeded);
  EXPECT_EQ(answer->status, 0);
  // The first letter is left out so that both "Timed out" and "timed out" match.
  EXPECT_NE(answer->error.find("imed out"), std::string::npos) << answer->error;
}

TEST_F(HttpTest, NonHttpSchemesAreRefused) {
  std::optional<HttpResponse> answer;
  // The file scheme must give a failure with an empty body, so no file content can come back
  // through the client.
  client().get("file:///etc/passwd", [&](const HttpResponse& r) { answer = r; });
  deliver();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->succeeded);
  EXPECT_TRUE(answer->body.empty());
}

TEST_F(HttpTest, CallBackKeepsItsTargetAliveUntilItRan) {
  struct Target {
    int answers = 0;
  };
  LocalServer server;
  auto target = std::make_shared<Target>();
  std::weak_ptr<Target> watch = target;
  // The call-back owns a copy of the shared pointer, so the target lives exactly as long as the
  // client keeps the call-back.
  client().get(server.url("/a"), [target](const HttpResponse&) { target->answers++; });
  target.reset();  // the caller lets go, e.g. the scene was replaced
  EXPECT_FALSE(watch.expired());
  deliver();
  EXPECT_TRUE(watch.expired());  // released once the call-back has run
}

TEST_F(HttpTest, ShutdownAbortsAndDropsUndeliveredCallBacks) {
  // The transfer waits to be cancelled, with a generous limit against hanging: a shutdown that
  // does not cancel it shows as a failure, not as a test that never ends.
  std::atomic<int> transfers{0};
  std::atomic<bool> cancelledInTime{false};
  std::promise<void> started;
  client().setTransport([&](const HttpRequest& request, const std::function<bool()>& cancelled) {
    // A promise can be set only once, so only the first transfer signals; a second would raise the
    // count checked below.
    if (transfers++ == 0) started.set_value();
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!cancelled() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
    // Asked again after the loop, to tell a real cancellation from reaching the time limit.
    cancelledInTime = cancelled();
    HttpResponse r;
    r.error = "cancelled";
    return r;
  });
  auto target = std::make_shared<int>(0);
  std::weak_ptr<int> watch = target;
  bool called = false;
  client().get("http://example.invalid/slow", [target, &called](const HttpResponse&) { called = true; });
  // The first request occupies the transport, so this one is still queued at the shutdown.
  client().get("http://example.invalid/queued", [target, &called](const HttpResponse&) { called = true; });
  target.reset();
  // Without this wait the shutdown could come before the first transfer starts, and the
  // cancellation would go untested.
  ASSERT_EQ(started.get_future().wait_for(30s), std::future_status::ready);
  client().shutdown();
  // Gives a call-back that was wrongly posted the chance to run, so the check on called means
  // something.
  runPendingEngineTasks();
  EXPECT_TRUE(cancelledInTime);
  EXPECT_EQ(transfers, 1) << "the queued request was sent although the client shut down";
  EXPECT_FALSE(called);
  // Both call-backs held the target, so it expires only if the running and the queued request have
  // each let go of theirs.
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(client().pendingCount(), 0u);

  // The client starts again on the next request.
  client().setTransport([](const HttpRequest& request, const std::function<bool()>&) {
    HttpResponse r;
    r.status = 204;
    r.succeeded = true;
    return r;
  });
  long status = 0;
  client().get("http://example.invalid/again", [&](const HttpResponse& r) { status = r.status; });
  deliver();
  EXPECT_EQ(status, 204);
}

}  // namespace
}  // namespace lumen
