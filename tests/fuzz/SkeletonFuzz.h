#pragma once
// The two skeleton targets fuzz one file each and keep the other fixed: a small atlas with the
// region names the content's skeletons use, and a small skeleton that hangs those regions.

#include <string>

#include "FuzzSupport.h"
#include "scene/SkeletonAnimation.h"

namespace qbfuzz {

inline constexpr char kFixedAtlas[] =
    "page fuzz_page.png 64 64\n"
    "region head 0 0 16 16\nregion torso 16 0 16 32\nregion arm 32 0 8 24\nregion leg 40 0 8 24\n";

inline constexpr char kFixedSkeleton[] = R"({"skeleton":{"format":"quillbrook-skeleton","version":1},
"bones":[{"name":"root"},{"name":"hip","parent":"root","y":100},{"name":"torso","parent":"hip"},
{"name":"head","parent":"torso","y":150},{"name":"arm","parent":"torso","x":-60,"y":140,"rotation":-90},
{"name":"leg","parent":"hip","x":20,"rotation":-90}],
"slots":[{"name":"leg","bone":"leg","attachment":"leg"},{"name":"torso","bone":"torso","attachment":"torso"},
{"name":"arm","bone":"arm","attachment":"arm","color":"ff8080c0"},{"name":"head","bone":"head","attachment":"head"}],
"attachments":{"leg":{"leg":{"width":40,"height":110}},"torso":{"torso":{"width":120,"height":160}},
"arm":{"arm":{"width":30,"height":90,"rotation":90}},"head":{"head":{"width":100,"height":100}}},
"animations":{"walk":{"bones":{"arm":{"rotate":[{"time":0,"angle":-20},{"time":0.5,"angle":20}]},
"hip":{"translate":[{"time":0,"x":0,"y":0},{"time":0.25,"x":0,"y":6}],"scale":[{"time":0.5,"x":1.1,"y":0.9}]}}}}})";

// Plays every animation the skeleton has, on two tracks with a queued entry, and draws it.
inline void playSkeleton(lumen::SkeletonAnimation* skeleton) {
  int track = 0;
  for (const std::string& name : skeleton->animationNames()) {
    skeleton->setAnimation(track % 2, name, track % 3 != 0);
    skeleton->addAnimation(track % 2, name, false, 0.1f);
    ++track;
  }
  skeleton->setPosition(lumen::Vec2(512, 200));
  runNode(skeleton, 30);
}

}  // namespace qbfuzz
