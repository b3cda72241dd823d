#pragma once
// Reports screen views to a Measurement-Protocol analytics service.
//
// A screen adds one of these layers as a child and calls call_google_analytics() with its screen
// name. The hit is an asynchronous HTTP GET; the answer is only logged. The collection address and
// the tracking id are deployment settings read from the environment:
//   QUILLBROOK_ANALYTICS_URL  the collection address ("https://host/collect"); unset or empty: no hits
//   QUILLBROOK_ANALYTICS_TID  the tracking id (property id) sent as tid and in cid

#include <string>

#include "scene/Layer.h"

namespace lumen {
struct HttpResponse;
class Scene;
}  // namespace lumen

class GoogleAnalytics : public lumen::Layer {
 public:
  static constexpr const char* kAppName = "Quillbrook";
  static constexpr const char* kApplicationId = "com.morvane.quillbrook";
  static constexpr const char* kAppVersion = "1.0.0";
  static constexpr const char* kRequestTag = "POST test1";

  static GoogleAnalytics* create();
  static lumen::Scene* scene();

  // Sends one screen view; does nothing when no collection address is set.
  void call_google_analytics(const char* screenName);
  void onHttpRequestCompleted(lumen::Node* node, const lumen::HttpResponse& response);

  // The query string of a hit for the current window size and settings.
  static std::string hitQuery(const std::string& screenName);
  // The settings as read from the environment now.
  static std::string collectionURL();
  static std::string trackingId();

 protected:
  GoogleAnalytics();

 private:
  void createActor() {}
};
