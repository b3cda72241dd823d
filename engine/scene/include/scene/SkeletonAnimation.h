#pragma once
// Skeleton animations from a NAME.json skeleton and its NAME.atlas (the formats are documented in
// docs/content-formats.md): bones in a tree, slots hanging one atlas picture each on a bone, and
// named animations of rotate / translate / scale keys, interpolated linearly.
//
// Tracks play independently, lower numbers first (a higher track's keys override). On a track,
// setAnimation replaces what plays and empties the queue; addAnimation queues an entry that starts
// `delay` seconds into the entry before it, or, with a delay of 0 or less, when that entry has
// played through once (plus the delay). An animation name the skeleton lacks is logged and
// ignored. The skeleton updates from the scheduler, so a paused node holds its pose.

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "render/Renderer.h"
#include "scene/Node.h"

namespace lumen {

class Texture2D;

class SkeletonAnimation : public Node {
 public:
  // A missing or malformed file is logged once and gives an empty skeleton that draws nothing.
  static SkeletonAnimation* createWithFile(const std::string& jsonFile, const std::string& atlasFile,
                                           float scale = 1.0f);
  ~SkeletonAnimation() override;

  bool isLoaded() const { return loaded_; }
  bool hasAnimation(const std::string& name) const;
  std::vector<std::string> animationNames() const;
  float animationDuration(const std::string& name) const;

  // False (logged) when there is no such animation; the track is left as it was.
  bool setAnimation(int track, const std::string& name, bool loop);
  bool addAnimation(int track, const std::string& name, bool loop, float delay = 0);
  void clearTracks();
  void clearTrack(int track);
  // The animation playing on a track, or empty.
  std::string getCurrentAnimationName(int track) const;
  // Entries waiting on a track.
  size_t queuedAnimationCount(int track) const;
  void setTimeScale(float scale) { timeScale_ = scale; }
  float getTimeScale() const { return timeScale_; }

  // A bone's transform in the node's space after the last update (identity for unknown bones).
  AffineTransform boneTransform(const std::string& bone) const;

  void onEnter() override;
  void update(float dt) override;
  void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) override;
  void describe(Json& out) const override;

 protected:
  SkeletonAnimation();
  bool load(const std::string& jsonFile, const std::string& atlasFile, float scale);

 private:
  struct Bone {
    std::string name;
    int parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float px = 0, py = 0, prot = 0, psx = 1, psy = 1;  // current pose
    AffineTransform world;
  };
  struct Region {
    int page = -1;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  };
  struct Attachment {
    std::string region;
    float x = 0, y = 0, rotation = 0, width = 0, height = 0, scaleX = 1, scaleY = 1;
  };
  struct Slot {
    std::string name;
    int bone = 0;
    std::string attachment;
    Color4B color;
    std::map<std::string, Attachment> attachments;
  };
  struct Key {
    float time = 0, a = 0, b = 0;
  };
  struct BoneTimelines {
    int bone = 0;
    std::vector<Key> rotate, translate, scale;
  };
  struct Animation {
    float duration = 0;
    std::vector<BoneTimelines> bones;
  };
  struct Entry {
    std::string name;
    const Animation* animation = nullptr;
    bool loop = false;
    float delay = 0;
    float time = 0;
  };
  struct Track {
    bool playing = false;
    Entry current;
    std::deque<Entry> queue;
  };

  bool loadAtlas(const std::string& atlasFile);
  const Animation* findAnimation(const std::string& name) const;
  bool reportMissing(const std::string& name);
  void applyPose();

  bool loaded_ = false;
  std::string file_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;
  std::map<std::string, Animation> animations_;
  std::vector<RefPtr<Texture2D>> pages_;
  std::map<std::string, Region> regions_;
  std::map<int, Track> tracks_;
  std::set<std::string> reported_;
  std::vector<Quad> quads_;
  float timeScale_ = 1;
};

}  // namespace lumen
