#pragma once
// What the application asks of the graphics backend without seeing it. The renderer backend
// linked into the program (render/gl) provides it.

namespace lumen {

// After the drawing surface was created again (the GL context was lost): the live renderer makes
// its objects again and every cached shader program is rebuilt. False, and nothing done, when no
// renderer is live (logic-only runs).
bool restoreGraphics();

}  // namespace lumen
