/*
 * Plays bone animations read from a JSON file and draws the posed figure with pictures from an
 * atlas. load fills the bones, slots, animations and atlas regions; the track methods and update
 * choose and advance entries, applyPose turns them into bone transforms, and draw combines those
 * with the slots. Bones are stored with parents ahead of their children, so one forward pass
 * computes a pose. Track entries keep pointers into animations_, so an animation must not be
 * erased while a track refers to it.
 */
#include "scene/SkeletonAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "base/Json.h"
#include "base/Log.h"
#include "data/FileUtils.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"

namespace lumen {

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// True only the first time a string is seen, across all skeletons in the program. Callers add
// suffixes such as "#range" to a file name so that one kind of warning does not silence another.
bool reportFileOnce(const std::string& file) {
  static std::set<std::string> reported;
  return reported.insert(file).second;
}

// Coordinates, angles, scales and times of a skeleton are far below a million; a number beyond
// that (or beyond float) would turn the pose into infinities.
constexpr double kNumberLimit = 1e6;

float readNumber(const Json& object, const char* key, float fallback, const std::string& file) {
  const Json& v = object[key];
  if (!v.isNumber()) return fallback;
  const double d = v.asNumber();
  // Written as a negated comparison so that NaN, which fails any comparison, is refused along with
  // numbers that are too large. Only the first such number of a file is logged.
  if (!(std::fabs(d) <= kNumberLimit)) {
    if (reportFileOnce(file + "#range"))
      LUMEN_WARN("%s: \"%s\" %g is beyond +-%g; the default is used (and for any other such number)",
                 file.c_str(), key, d, kNumberLimit);
    return fallback;
  }
  return static_cast<float>(d);
}

std::string text(const Json& object, const char* key, const std::string& fallback = {}) {
  const Json& v = object[key];
  return v.isString() ? v.asString() : fallback;
}

// Translation, then counter-clockwise rotation, then scale: T * R * S.
AffineTransform localTransform(float x, float y, float degrees, float sx, float sy) {
  float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
  AffineTransform t;
  // (a, b) is where the x axis lands and (c, d) where the y axis lands. For 90 degrees with scales
  // 2 and 1 they are (0, 2) and (-1, 0), so the point (1, 0) goes to (0, 2) before the
  // translation.
  t.a = c * sx;
  t.b = s * sx;
  t.c = -s * sy;
  t.d = c * sy;
  t.tx = x;
  t.ty = y;
  return t;
}

// Expects red, green, blue and alpha as two hex digits each: "ff800040" gives 255, 128, 0, 64.
// Checking length and digits first keeps std::stoul from throwing; other text, including an empty
// string, gives white.
Color4B parseColor(const std::string& hex) {
  if (hex.size() != 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return Color4B::WHITE;
  auto byte = [&](size_t i) { return static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)); };
  return Color4B(byte(0), byte(2), byte(4), byte(6));
}

}  // namespace

// A failed load still returns a skeleton, not null; it has no working animation or picture.
SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& jsonFile,
                                                     const std::string& atlasFile, float scale) {
  auto* skeleton = new SkeletonAnimation();
  skeleton->load(jsonFile, atlasFile, scale);
  skeleton->autorelease();
  return skeleton;
}

SkeletonAnimation::SkeletonAnimation() = default;
SkeletonAnimation::~SkeletonAnimation() = default;

// Reads the atlas line by line, skipping a bad line with a warning and carrying on. Succeeds if at
// least one region is usable.
bool SkeletonAnimation::loadAtlas(const std::string& atlasFile) {
  auto content = FileUtils::instance().getString(atlasFile);
  if (!content) {
    if (reportFileOnce(atlasFile)) LUMEN_WARN("Skeleton atlas not found: %s", atlasFile.c_str());
    return false;
  }
  std::istringstream in(*content);
  std::string line;
  int lineNumber = 0;
  int page = -1;
  int pageW = 0, pageH = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // Files with Windows line endings leave a carriage return that std::getline does not remove.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "page") {
      std::string file;
      int w = 0, h = 0;
      if (!(fields >> file >> w >> h) || w <= 0 || h <= 0) {
        LUMEN_WARN("%s line %d: malformed page line", atlasFile.c_str(), lineNumber);
        // Forgetting the current page makes the regions that follow be refused; otherwise they
        // would be tied to the previous page's picture.
        page = -1;
        continue;
      }
      // The entry is added whether or not the picture loaded, which keeps page numbers in step
      // with the file; draw skips a page whose picture is null.
      pages_.emplace_back(TextureCache::getInstance().addImage(file));
      page = static_cast<int>(pages_.size()) - 1;
      pageW = w;
      pageH = h;
    } else if (kind == "region") {
      std::string name;
      int x = 0, y = 0, w = 0, h = 0;
      if (!(fields >> name >> x >> y >> w >> h) || w <= 0 || h <= 0) {
        LUMEN_WARN("%s line %d: malformed region line", atlasFile.c_str(), lineNumber);
        continue;
      }
      if (page < 0) {
        LUMEN_WARN("%s line %d: region %s before any page", atlasFile.c_str(), lineNumber, name.c_str());
        continue;
      }
      // Subtracting from the page size, instead of adding x and w, cannot overflow with huge
      // values from the file. On a page 256 wide, a region 64 wide may start at 192 at most.
      if (x < 0 || y < 0 || x > pageW - w || y > pageH - h) {
        LUMEN_WARN("%s line %d: region %s reaches outside its page", atlasFile.c_str(), lineNumber,
                   name.c_str());
        continue;
      }
      Region r;
      r.page = page;
      // Fractions of the page size stated in the atlas, not of the loaded picture, so a picture
      // stored at another resolution still maps correctly. v0 is the top edge and v1 the bottom.
      r.u0 = static_cast<float>(x) / pageW;
      r.v0 = static_cast<float>(y) / pageH;
      r.u1 = static_cast<float>(x + w) / pageW;
      r.v1 = static_cast<float>(y + h) / pageH;
      // A region name that appears twice keeps its last definition.
      regions_[name] = r;
    } else {
      LUMEN_WARN("%s line %d: unknown statement \"%s\"", atlasFile.c_str(), lineNumber, kind.c_str());
    }
  }
  if (regions_.empty()) {
    if (reportFileOnce(atlasFile))
      LUMEN_WARN("Skeleton atlas %s has no usable region; nothing is drawn", atlasFile.c_str());
    return false;
  }
  return true;
}

// Bones are read first because slots and animations turn bone names into indexes. A false return
// comes before loaded_ is set, so update and draw stay idle.
bool SkeletonAnimation::load(const std::string& jsonFile, const std::string& atlasFile, float scale) {
  file_ = jsonFile;
  auto content = FileUtils::instance().getString(jsonFile);
  if (!content) {
    if (reportFileOnce(jsonFile)) LUMEN_WARN("Skeleton file not found: %s", jsonFile.c_str());
    return false;
  }
  std::string error;
  auto root = Json::parse(*content, &error);
  if (!root || !root->isObject()) {
    if (reportFileOnce(jsonFile))
      LUMEN_WARN("Skeleton file %s is not valid JSON: %s", jsonFile.c_str(), error.c_str());
    return false;
  }
  // The negated test catches NaN as well as zero and negative values. Positions and sizes are
  // multiplied by this scale; angles and scale factors are not.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  auto number = [&](const Json& object, const char* key, float fallback) {
    return readNumber(object, key, fallback, jsonFile);
  };

  std::map<std::string, int> boneIndex;
  for (const Json& b : (*root)["bones"].items()) {
    Bone bone;
    bone.name = text(b, "name");
    std::string parent = text(b, "parent");
    if (!parent.empty()) {
      // Only bones already read can be found, so a parent listed after its child counts as
      // unknown. This keeps each parent's index below the child's, which applyPose relies on.
      auto it = boneIndex.find(parent);
      if (it == boneIndex.end()) {
        LUMEN_WARN("%s: bone %s names an unknown parent %s; it hangs on the root", jsonFile.c_str(),
                   bone.name.c_str(), parent.c_str());
        bone.parent = bones_.empty() ? -1 : 0;
      } else {
        bone.parent = it->second;
      }
    }
    bone.x = number(b, "x", 0) * scale;
    bone.y = number(b, "y", 0) * scale;
    bone.rotation = number(b, "rotation", 0);
    bone.scaleX = number(b, "scaleX", 1);
    bone.scaleY = number(b, "scaleY", 1);
    boneIndex[bone.name] = static_cast<int>(bones_.size());
    bones_.push_back(bone);
  }
  if (bones_.empty()) {
    LUMEN_WARN("%s: a skeleton without bones", jsonFile.c_str());
    return false;
  }

  const Json& attachments = (*root)["attachments"];
  for (const Json& s : (*root)["slots"].items()) {
    Slot slot;
    slot.name = text(s, "name");
    // The index is later used without a bounds check, so a slot whose bone cannot be found must
    // not be stored.
    auto it = boneIndex.find(text(s, "bone"));
    if (it == boneIndex.end()) {
      LUMEN_WARN("%s: slot %s names an unknown bone; it is skipped", jsonFile.c_str(), slot.name.c_str());
      continue;
    }
    slot.bone = it->second;
    slot.attachment = text(s, "attachment");
    slot.color = parseColor(text(s, "color", "ffffffff"));
    // Attachments are grouped under the slot's name; one that names no region uses its own name as
    // the region.
    for (const auto& [name, a] : attachments[slot.name].members()) {
      std::string type = text(a, "type", "region");
      if (type != "region") {
        LUMEN_WARN("%s: attachment %s of type %s is not supported", jsonFile.c_str(), name.c_str(),
                   type.c_str());
        continue;
      }
      Attachment att;
      att.region = text(a, "region", name);
      att.x = number(a, "x", 0) * scale;
      att.y = number(a, "y", 0) * scale;
      att.rotation = number(a, "rotation", 0);
      att.width = number(a, "width", 0) * scale;
      att.height = number(a, "height", 0) * scale;
      att.scaleX = number(a, "scaleX", 1);
      att.scaleY = number(a, "scaleY", 1);
      slot.attachments[name] = att;
    }
    // The order of slots in the file is the drawing order, with later slots covering earlier ones.
    slots_.push_back(std::move(slot));
  }

  for (const auto& [name, a] : (*root)["animations"].members()) {
    Animation animation;
    // Collects the latest key time over all bones of this animation, to serve as its length when
    // the file states none.
    float lastKey = 0;
    for (const auto& boneEntry : a["bones"].members()) {
      // Plain references rather than a structured binding: the key reader below captures them.
      const std::string& boneName = boneEntry.first;
      const Json& timelines = boneEntry.second;
      auto it = boneIndex.find(boneName);
      if (it == boneIndex.end()) {
        LUMEN_WARN("%s: animation %s moves an unknown bone %s", jsonFile.c_str(), name.c_str(),
                   boneName.c_str());
        continue;
      }
      BoneTimelines bt;
      bt.bone = it->second;
      const Json& boneTimelines = timelines;  // a structured binding cannot be captured by every compiler
      // Turns one list of keys into sorted a and b values. The unit converts lengths only: with a
      // skeleton scale of 0.5, a translation of 40 is stored as 20, while angles and scale factors
      // pass a unit of 1. A timeline with a single value leaves b at 0.
      auto readKeys = [&](const char* kind, const char* first, const char* second, float unit,
                          float fallback) {
        std::vector<Key> keys;
        for (const Json& k : boneTimelines[kind].items()) {
          Key key;
          key.time = std::max(0.0f, number(k, "time", 0));
          key.a = number(k, first, fallback) * unit;
          key.b = second ? number(k, second, fallback) * unit : 0;
          lastKey = std::max(lastKey, key.time);
          keys.push_back(key);
        }
        // The search in applyPose needs keys in time order. A stable sort keeps keys with equal
        // times in file order, so a sudden jump written as two such keys goes the intended way.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const Key& x, const Key& y) { return x.time < y.time; });
        return keys;
      };
      bt.rotate = readKeys("rotate", "angle", nullptr, 1, 0);
      bt.translate = readKeys("translate", "x", "y", scale, 0);
      bt.scale = readKeys("scale", "x", "y", 1, 1);
      animation.bones.push_back(std::move(bt));
    }
    // A stated duration wins even when it is shorter than the last key, and the keys beyond it are
    // then not reached.
    animation.duration = a.has("duration") ? std::max(0.0f, number(a, "duration", lastKey)) : lastKey;
    animations_[name] = std::move(animation);
  }

  // An atlas that lacks regions the skeleton's attachments draw (a file cut short, a stale atlas)
  // leaves parts of the figure out: said once, naming the atlas and the first missing region.
  if (loadAtlas(atlasFile)) {
    // Counts attachments, not distinct names: two attachments that use the same absent region add
    // 2.
    int missing = 0;
    std::string first;
    for (const Slot& slot : slots_)
      for (const auto& [name, att] : slot.attachments)
        if (!regions_.count(att.region) && missing++ == 0) first = att.region;
    if (missing > 0 && reportFileOnce(atlasFile + " regions"))
      LUMEN_WARN(
          "Skeleton atlas %s lacks %d region(s) the skeleton draws (first: %s); those parts are not drawn",
          atlasFile.c_str(), missing, first.c_str());
  }
  // Set even when the atlas failed, so animations still run and bone positions can still be asked
  // for, with nothing drawn.
  loaded_ = true;
  // Gives the bones their world transforms right away, before the first update.
  applyPose();
  scheduleUpdate();
  return true;
}

void SkeletonAnimation::onEnter() {
  Node::onEnter();
  if (loaded_) scheduleUpdate();
}

bool SkeletonAnimation::hasAnimation(const std::string& name) const {
  return animations_.count(name) > 0;
}

std::vector<std::string> SkeletonAnimation::animationNames() const {
  std::vector<std::string> names;
  for (const auto& [name, a] : animations_) names.push_back(name);
  return names;
}

// Gives 0 for an unknown name as well as for an animation of no length; hasAnimation tells the two
// apart.
float SkeletonAnimation::animationDuration(const std::string& name) const {
  const Animation* a = findAnimation(name);
  return a ? a->duration : 0;
}

// The returned pointer is stored in track entries. Elements of a std::map do not move when others
// are added, so it stays valid as long as that animation is not erased.
const SkeletonAnimation::Animation* SkeletonAnimation::findAnimation(const std::string& name) const {
  auto it = animations_.find(name);
  return it == animations_.end() ? nullptr : &it->second;
}

// Returns false in each case so that callers can hand the result straight back. A name is logged
// once per skeleton, which matters when a game asks for it every frame.
bool SkeletonAnimation::reportMissing(const std::string& name) {
  if (reported_.insert(name).second)
    LUMEN_WARN("Skeleton %s has no animation \"%s\"; the request is ignored", file_.c_str(), name.c_str());
  return false;
}

// Replaces whatever the track plays and drops its queue. An unknown name leaves the track as it
// was.
bool SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
  const Animation* animation = findAnimation(name);
  if (!animation) return reportMissing(name);
  Track& t = tracks_[track];
  t.queue.clear();
  t.current = Entry{name, animation, loop, 0, 0};
  t.playing = true;
  // Posing now means that a draw before the next update already shows the new animation.
  applyPose();
  return true;
}

// On an idle track the delay becomes a negative start time that update counts up to zero, and a
// negative delay counts as none. On a busy track the entry is queued and update works out when it
// starts.
bool SkeletonAnimation::addAnimation(int track, const std::string& name, bool loop, float delay) {
  const Animation* animation = findAnimation(name);
  if (!animation) return reportMissing(name);
  Track& t = tracks_[track];
  if (!t.playing) {
    // Nothing plays on the track: the entry starts after its delay.
    t.current = Entry{name, animation, loop, 0, -std::max(0.0f, delay)};
    t.playing = true;
    return true;
  }
  t.queue.push_back(Entry{name, animation, loop, delay, 0});
  return true;
}

// With no tracks left, applyPose puts the bones back in their setup pose.
void SkeletonAnimation::clearTracks() {
  tracks_.clear();
  applyPose();
}

void SkeletonAnimation::clearTrack(int track) {
  tracks_.erase(track);
  applyPose();
}

std::string SkeletonAnimation::getCurrentAnimationName(int track) const {
  auto it = tracks_.find(track);
  return it != tracks_.end() && it->second.playing ? it->second.current.name : std::string();
}

// Counts waiting entries only; the one now playing is not included.
size_t SkeletonAnimation::queuedAnimationCount(int track) const {
  auto it = tracks_.find(track);
  return it == tracks_.end() ? 0 : it->second.queue.size();
}

void SkeletonAnimation::update(float dt) {
  if (!loaded_) return;
  const float step = dt * timeScale_;
  for (auto& [number, track] : tracks_) {
    if (!track.playing) continue;
    // The time is not wrapped for looping entries. applyPose wraps its own copy, and the hand-over
    // below needs the full time since the entry began.
    track.current.time += step;
    // Hand over to queued entries whose start has come, carrying the time left over.
    while (!track.queue.empty()) {
      const Entry& next = track.queue.front();
      // A positive delay counts from the start of the current entry. Zero or less counts from the
      // end of its first run, so a length of 2 with a delay of -0.5 starts the next at 1.5. A
      // looping entry with something queued therefore gives way too.
      float startAt =
          next.delay > 0 ? next.delay : std::max(0.0f, track.current.animation->duration + next.delay);
      if (track.current.time < startAt) break;
      // Must be worked out before the current entry is overwritten, since startAt belongs to the
      // old entry's clock.
      float leftover = track.current.time - startAt;
      track.current = track.queue.front();
      track.current.time = leftover;
      track.queue.pop_front();
    }
  }
  applyPose();
}

// Rebuilds the whole pose from the setup values each time, so nothing lingers from an animation
// that has ended or been removed.
void SkeletonAnimation::applyPose() {
  for (Bone& bone : bones_) {
    bone.px = bone.x;
    bone.py = bone.y;
    bone.prot = bone.rotation;
    bone.psx = bone.scaleX;
    bone.psy = bone.scaleY;
  }
  // A timeline's value at time t: the first key's before it, the last key's after it, linear between.
  auto sample = [](const std::vector<Key>& keys, float t, float& a, float& b) {
    if (keys.empty()) return false;
    if (t <= keys.front().time) {
      a = keys.front().a;
      b = keys.front().b;
      return true;
    }
    // These two end checks leave only times strictly between the first and last keys, so the
    // search below finds a key that has another before it.
    if (t >= keys.back().time) {
      a = keys.back().a;
      b = keys.back().b;
      return true;
    }
    auto next =
        std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    auto prev = next - 1;
    float span = next->time - prev->time;
    // With keys of 10 at time 1 and 30 at time 3, time 1.5 gives a fraction of 0.25 and a value of
    // 15.
    float f = span > 0 ? (t - prev->time) / span : 1;
    a = prev->a + (next->a - prev->a) * f;
    b = prev->b + (next->b - prev->b) * f;
    return true;
  };
  // Tracks do not add up: each value starts from the setup pose, so when two tracks move the same
  // property of a bone, the one visited later wins. Properties it has no keys for keep the earlier
  // track's result.
  for (const auto& [number, track] : tracks_) {
    // A negative time means that the entry is still waiting out its delay and must not affect the
    // pose yet.
    if (!track.playing || track.current.time < 0) continue;
    const Animation& animation = *track.current.animation;
    float t = track.current.time;
    // A loop of length 2 at time 5.5 shows time 1.5. The length check avoids a remainder by zero,
    // which would be NaN; an entry that does not loop holds its final pose.
    if (track.current.loop && animation.duration > 0)
      t = std::fmod(t, animation.duration);
    else
      t = std::min(t, animation.duration);
    for (const BoneTimelines& bt : animation.bones) {
      Bone& bone = bones_[static_cast<size_t>(bt.bone)];
      float a = 0, b = 0;
      // Rotation and translation keys are offsets added to the setup pose, while scale keys
      // multiply it, so a scale key of 1 changes nothing.
      if (sample(bt.rotate, t, a, b)) bone.prot = bone.rotation + a;
      if (sample(bt.translate, t, a, b)) {
        bone.px = bone.x + a;
        bone.py = bone.y + b;
      }
      if (sample(bt.scale, t, a, b)) {
        bone.psx = bone.scaleX * a;
        bone.psy = bone.scaleY * b;
      }
    }
  }
  // Going forward through the list is enough, because a parent's world transform is complete
  // before its children use it. The local transform applies first, then the parent's.
  for (Bone& bone : bones_) {
    AffineTransform local = localTransform(bone.px, bone.py, bone.prot, bone.psx, bone.psy);
    bone.world = bone.parent >= 0
                     ? AffineTransform::concat(local, bones_[static_cast<size_t>(bone.parent)].world)
                     : local;
  }
}

// The result is relative to the skeleton node, not to the screen. The first bone of that name is
// used, and an unknown name gives the identity, which looks the same as a bone at the origin.
AffineTransform SkeletonAnimation::boneTransform(const std::string& name) const {
  for (const Bone& bone : bones_)
    if (bone.name == name) return bone.world;
  return AffineTransform::identity();
}

void SkeletonAnimation::draw(Renderer& renderer, const AffineTransform& nodeToWorld,
                             uint8_t displayedOpacity) {
  if (!loaded_ || displayedOpacity == 0) return;
  const Color3B& tint = getColor();
  int runPage = -1;
  quads_.clear();
  // Consecutive slots on the same page share one draw call. A page change must send the collected
  // quads first, or the overlap order would be lost: pages A, A, B, A take three calls.
  auto flushRun = [&] {
    if (!quads_.empty() && runPage >= 0)
      renderer.drawQuads(pages_[static_cast<size_t>(runPage)].get(), getShaderProgram(), BlendFunc{},
                         quads_.data(), quads_.size());
    quads_.clear();
  };
  for (const Slot& slot : slots_) {
    // An empty name shows nothing, as does an attachment or region that cannot be found.
    if (slot.attachment.empty()) continue;
    auto att = slot.attachments.find(slot.attachment);
    if (att == slot.attachments.end()) continue;
    auto region = regions_.find(att->second.region);
    if (region == regions_.end()) continue;
    const Region& r = region->second;
    if (!pages_[static_cast<size_t>(r.page)]) continue;
    if (r.page != runPage) {
      flushRun();
      runPage = r.page;
    }
    const Attachment& a = att->second;
    // The order matters: first the attachment's place on its bone, then the bone's place in the
    // skeleton, then the node's place in the world.
    AffineTransform toWorld = AffineTransform::concat(
        AffineTransform::concat(localTransform(a.x, a.y, a.rotation, a.scaleX, a.scaleY),
                                bones_[static_cast<size_t>(slot.bone)].world),
        nodeToWorld);
    const float hw = a.width / 2, hh = a.height / 2;
    auto corner = [&](float x, float y, float u, float v) {
      Vec2 p = toWorld.apply(Vec2(x, y));
      Vertex out;
      out.x = p.x;
      out.y = p.y;
      out.u = u;
      out.v = v;
      // Slot colour and node tint multiply, with 255 as the neutral value: 128 and 128 give 64.
      // Alpha combines with the node's opacity in the same way.
      out.r = static_cast<uint8_t>(slot.color.r * tint.r / 255);
      out.g = static_cast<uint8_t>(slot.color.g * tint.g / 255);
      out.b = static_cast<uint8_t>(slot.color.b * tint.b / 255);
      out.a = static_cast<uint8_t>(slot.color.a * displayedOpacity / 255);
      return out;
    };
    Quad q;
    q.bl = corner(-hw, -hh, r.u0, r.v1);
    q.br = corner(hw, -hh, r.u1, r.v1);
    q.tl = corner(-hw, hh, r.u0, r.v0);
    q.tr = corner(hw, hh, r.u1, r.v0);
    quads_.push_back(q);
  }
  // Sends the last run, which no page change has flushed.
  flushRun();
}

void SkeletonAnimation::describe(Json& out) const {
  out.set("skeleton", file_);
  std::string name;
  // Reports the first playing track met, even one still waiting out its delay; if none plays, the
  // name stays empty.
  for (const auto& [number, track] : tracks_) {
    if (track.playing) {
      name = track.current.name;
      break;
    }
  }
  out.set("animation", name);
}

}  // namespace lumen
