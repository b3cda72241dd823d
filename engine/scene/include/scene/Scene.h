#pragma once
// The root of a running tree. Its content size is the window (design) size and its position is its
// lower-left corner.

#include "scene/Node.h"

namespace lumen {

class Scene : public Node {
 public:
  static Scene* create();

 protected:
  Scene();
};

}  // namespace lumen
