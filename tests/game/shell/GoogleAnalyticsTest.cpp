/*
 * Checks the analytics hit from the query text to the log lines written about the answer. A layer
 * sends the hit and is removed from its scene at once; the HTTP client does the work, and the
 * answer is handled during a later director frame, so tests must step frames before they look at
 * the log. The endpoint and the tracking id come from environment variables, which the fixture
 * clears afterwards. The far end is a loopback server, a port that refuses connections, or a
 * replacement transport, so no outside network is needed.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "GoogleAnalytics.h"
#include "ShellTestSupport.h"
#include "net/HttpClient.h"
#include "scene/Scene.h"

namespace {

using namespace std::chrono_literals;

// A one-request HTTP server on 127.0.0.1: records the request line and answers 200 "counted".
class TinyServer {
 public:
  TinyServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // The address is zeroed, so the port is 0 and the system picks a free one; getsockname then
    // tells which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Listening starts before the thread does, so a client that connects before accept() runs
    // waits in the queue instead of being refused.
    listen(fd_, 1);
    thread_ = std::thread([this] { serve(); });
  }
  ~TinyServer() {
    // Wakes an accept() that is still waiting, so the join below can finish even when no client
    // ever came.
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  std::string requestLine() {
    // Waits for serve() to end, which makes requestLine_ complete and free of a data race. It
    // blocks until a client has connected, so call it after a request was sent.
    thread_.join();
    // Joining a thread twice throws, so an empty one is put in place for the destructor to join.
    thread_ = std::thread([] {});
    return requestLine_;
  }

 private:
  void serve() {
    const int client = accept(fd_, nullptr, nullptr);
    if (client < 0) return;
    std::string request;
    char buffer[1024];
    // TCP may deliver the request in pieces, so reading goes on until the blank line that ends the
    // headers, or until the client closes or an error occurs.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    requestLine_ = request.substr(0, request.find("\r\n"));
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\ncounted";
    // MSG_NOSIGNAL keeps a client that has already gone from ending the test process with SIGPIPE.
    send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
    close(client);
  }

  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string requestLine_;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The socket is bound to learn a free port number but never listens, so a connection to that
  // port is refused.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

class GoogleAnalyticsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    setenv("QUILLBROOK_ANALYTICS_TID", "UA-1234-5", 1);
    scene_ = lumen::Scene::create();
    lumen::Director::getInstance().runWithScene(scene_.get());
  }
  void TearDown() override {
    // The client is shut down first, while the scene and the base fixture's state still exist.
    lumen::HttpClient::instance().shutdown();
    unsetenv("QUILLBROOK_ANALYTICS_URL");
    unsetenv("QUILLBROOK_ANALYTICS_TID");
    scene_.reset();
    ShellTest::TearDown();
  }

  // Sends one hit from a layer that the screen then drops at once.
  void sendFromShortLivedLayer(const char* screen) {
    GoogleAnalytics* layer = GoogleAnalytics::create();
    scene_->addChild(layer);
    layer->call_google_analytics(screen);
    // The answer comes after this, so its handling cannot depend on the layer still being in the
    // scene.
    layer->removeFromParent();
  }

  // Steps frames until the client is idle and its call-backs have run.
  void settle() {
    // At most 600 waits of 10 ms, about six seconds plus the frames, so a request that never ends
    // fails the test's checks instead of hanging it.
    for (int i = 0; i < 600 && !lumen::HttpClient::instance().waitUntilIdle(10ms); ++i) {
      lumen::Director::getInstance().stepFrame(1.0f / 60);
    }
    // The loop steps no frame once the client is idle, so this one lets any last call-back run.
    lumen::Director::getInstance().stepFrame(1.0f / 60);
  }

  lumen::RefPtr<lumen::Scene> scene_;
};

TEST_F(GoogleAnalyticsTest, SendsTheScreenViewAndLogsTheAnswer) {
  TinyServer server;
  const std::string endpoint = "http://127.0.0.1:" + std::to_string(server.port()) + "/collect";
  setenv("QUILLBROOK_ANALYTICS_URL", endpoint.c_str(), 1);

  sendFromShortLivedLayer("Quillbrook_Main_screen");
  // No frame has been stepped yet, so this holds even if the server has already answered.
  EXPECT_FALSE(logged("completed")) << "the answer is delivered in a later frame, never inside the call";
  settle();

  // The whole request line is compared, so the order of the fields matters too. cid is
  // "Quillbrook" followed by the tracking id.
  EXPECT_EQ(server.requestLine(),
            "GET /collect?v=1&ul=en-us&t=appview&sr=1024x768&an=Quillbrook&a=448166238&tid=UA-1234-5"
            "&aid=com.morvane.quillbrook&cid=QuillbrookUA-1234-5&_u=.sB&av=1.0.0&_v=ma1b3"
            "&cd=Quillbrook_Main_screen&qt=2500&z=185 HTTP/1.1");
  EXPECT_TRUE(logged("POST test1 completed"));
  EXPECT_TRUE(logged("response code: 200"));
  EXPECT_TRUE(logged("response code: HTTP Status Code: 200, tag = POST test1"));
  EXPECT_TRUE(logged("Success. Thank You"));
  EXPECT_TRUE(logged("Http Test, dump data: counted"));
  EXPECT_FALSE(logged("response failed"));
  EXPECT_EQ(takeEvents("http").size(), 2u);
}

TEST_F(GoogleAnalyticsTest, RefusedConnectionIsLoggedAsFailedWhileFramesGoOn) {
  const std::string endpoint = "http://127.0.0.1:" + std::to_string(closedPort()) + "/collect";
  setenv("QUILLBROOK_ANALYTICS_URL", endpoint.c_str(), 1);

  sendFromShortLivedLayer("Quillbrook_LevelScreen");
  const unsigned long framesBefore = lumen::Director::getInstance().getTotalFrames();
  settle();
  EXPECT_GT(lumen::Director::getInstance().getTotalFrames(), framesBefore);
  EXPECT_TRUE(logged("response failed"));
  EXPECT_TRUE(logged("error buffer: "));
  // No HTTP answer arrived, so the status stays 0.
  EXPECT_TRUE(logged("response code: 0"));
  EXPECT_FALSE(logged("Success. Thank You"));
}

TEST_F(GoogleAnalyticsTest, WithoutAnEndpointNothingIsSent) {
  unsetenv("QUILLBROOK_ANALYTICS_URL");
  sendFromShortLivedLayer("Quillbrook_StoryScene");
  settle();
  // A missing endpoint means no request at all, which is why neither success nor failure is
  // logged.
  EXPECT_TRUE(takeEvents("http").empty());
  EXPECT_FALSE(logged("response failed"));
  EXPECT_FALSE(logged("completed"));
}

TEST_F(GoogleAnalyticsTest, EveryQueryFieldIsEncoded) {
  // Each row gives a fragment to find in the query. "&", "=" and "#" inside the id turn into %26,
  // %3D and %23, in tid and cid alike, so they cannot start a new field or cut the query short. A
  // space becomes %20, and the two UTF-8 bytes of one accented letter become %C3%A9.
  const struct {
    const char* tid;
    const char* screen;
    const char* expected;
  } cases[] = {
      {"UA-1&evil=1#frag", "Quillbrook_Main_screen",
       "&tid=UA-1%26evil%3D1%23frag&aid=com.morvane.quillbrook&cid=QuillbrookUA-1%26evil%3D1%23frag&"},
      {"UA 1", "Quillbrook_Main_screen", "&tid=UA%201&aid="},
      {"UA-1", "Case 1 & more?", "&cd=Case%201%20%26%20more%3F&qt=2500&z=185"},
      {"UA-\xc3\xa9", "x", "&tid=UA-%C3%A9&"},
  };
  for (const auto& c : cases) {
    // Set before hitQuery(), which takes the id from the environment when it is called.
    setenv("QUILLBROOK_ANALYTICS_TID", c.tid, 1);
    const std::string query = GoogleAnalytics::hitQuery(c.screen);
    EXPECT_NE(query.find(c.expected), std::string::npos) << query;
    EXPECT_EQ(query.find_first_of(" #"), std::string::npos) << query;
  }
}

// Whatever the server answers becomes one escaped, bounded log line: it cannot forge log lines.
TEST_F(GoogleAnalyticsTest, TheAnswerIsLoggedEscapedAndBounded) {
  // An endpoint must be set or nothing would be sent; the transport below answers in place of the
  // network.
  setenv("QUILLBROOK_ANALYTICS_URL", "http://collector.invalid/collect", 1);
  // Holds a line feed, a carriage return and an escape character, followed by 100000 letters to
  // test the length limit.
  const std::string body = "ok\n[error] UserDefault: store damaged\r\x1b[2J" + std::string(100000, 'x');
  lumen::HttpClient::instance().setTransport(
      [&](const lumen::HttpRequest& request, const std::function<bool()>&) {
        lumen::HttpResponse response;
        response.url = request.url;
        response.status = 200;
        response.succeeded = true;
        response.body = body;
        return response;
      });
  sendFromShortLivedLayer("Quillbrook_Main_screen");
  settle();
  // The transport refers to the local body, so it is removed before the test returns, and after
  // settle() has let the request finish.
  lumen::HttpClient::instance().setTransport(nullptr);

  // The control characters appear as visible text: the line feed is logged as a backslash and an
  // "n".
  EXPECT_TRUE(logged("Http Test, dump data: ok\\n[error] UserDefault: store damaged\\r\\x1b[2Jxxx"));
  EXPECT_TRUE(logged("more bytes)"));
  EXPECT_EQ(logCount("\n[error]"), 0);
  EXPECT_EQ(logCount("\x1b"), 0);
  // Not even 1000 of the 100000 letters appear in a row; the rest is summed up by the "more bytes"
  // note.
  EXPECT_EQ(logCount(std::string(1000, 'x')), 0);
}

}  // namespace
