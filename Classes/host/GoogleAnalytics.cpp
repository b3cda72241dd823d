#include "GoogleAnalytics.h"

#include <cstdlib>

#include "base/Log.h"
#include "core/Director.h"
#include "net/HttpClient.h"
#include "scene/Scene.h"

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

GoogleAnalytics::GoogleAnalytics() {
  setTouchEnabled(true);
  createActor();
}

GoogleAnalytics* GoogleAnalytics::create() {
  auto* layer = new GoogleAnalytics();
  layer->autorelease();
  return layer;
}

lumen::Scene* GoogleAnalytics::scene() {
  lumen::Scene* scene = lumen::Scene::create();
  scene->addChild(GoogleAnalytics::create());
  return scene;
}

std::string GoogleAnalytics::collectionURL() {
  return environment("QUILLBROOK_ANALYTICS_URL");
}

std::string GoogleAnalytics::trackingId() {
  return environment("QUILLBROOK_ANALYTICS_TID");
}

std::string GoogleAnalytics::hitQuery(const std::string& screenName) {
  const lumen::Size win = lumen::Director::getInstance().getWinSize();
  const std::string sr =
      std::to_string(static_cast<int>(win.width)) + "x" + std::to_string(static_cast<int>(win.height));
  const std::string tid = trackingId();
  const std::string cid = std::string(kAppName) + tid;
  // Every field is encoded, so a setting or a name cannot add fields or cut the query short.
  using lumen::urlEncode;
  return "v=1&ul=en-us&t=appview&sr=" + urlEncode(sr) + "&an=" + urlEncode(kAppName) +
         "&a=448166238&tid=" + urlEncode(tid) + "&aid=" + urlEncode(kApplicationId) +
         "&cid=" + urlEncode(cid) + "&_u=.sB&av=" + urlEncode(kAppVersion) +
         "&_v=ma1b3&cd=" + urlEncode(screenName) + "&qt=2500&z=185";
}

void GoogleAnalytics::call_google_analytics(const char* screenName) {
  const std::string endpoint = collectionURL();
  if (endpoint.empty()) return;
  const std::string url = endpoint + "?" + hitQuery(screenName ? screenName : "");
  // The call-back holds the layer until it has run, even if the screen is gone by then.
  lumen::RefPtr<GoogleAnalytics> self(this);
  lumen::HttpClient::instance().get(url, [self](const lumen::HttpResponse& response) {
    self->onHttpRequestCompleted(self.get(), response);
  });
}

void GoogleAnalytics::onHttpRequestCompleted(lumen::Node* node, const lumen::HttpResponse& response) {
  const std::string tag = kRequestTag;
  if (!tag.empty()) LUMEN_LOG("%s completed", tag.c_str());
  const int status = static_cast<int>(response.status);
  LUMEN_LOG("response code: %d", status);
  const std::string statusText = "HTTP Status Code: " + std::to_string(status) + ", tag = " + tag;
  LUMEN_LOG("response code: %s", statusText.c_str());
  if (status == 200) LUMEN_LOG("Success. Thank You");
  if (!response.succeeded) {
    LUMEN_LOG("response failed");
    LUMEN_LOG("error buffer: %s", lumen::escapeForLog(response.error).c_str());
    return;
  }
  // Standard output belongs to the driver's JSON, so the body goes to the log, as escaped and
  // bounded text: a server cannot write lines or terminal sequences of its own there.
  LUMEN_LOG("Http Test, dump data: %s", lumen::escapeForLog(response.body).c_str());
}
