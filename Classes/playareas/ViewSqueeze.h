#pragma once
// The host's vertical view squeeze, shared by the play areas and the navigation screens (which have
// different base classes). ScalePixels carries the squeeze, IsScaleWithAnimation a pending change.

namespace lumen {
class Node;
}

namespace ViewSqueeze {

// Anchors the node at its top (or, for a negative squeeze, bottom) centre and scales it vertically
// to |ScalePixels| / 100. Clears the pending-squeeze flag.
void apply(lumen::Node* node);
// Animates the node to a squeeze the host asked for since the last check (0.5 s); nothing when no
// change is pending.
void animatePending(lumen::Node* node);

}  // namespace ViewSqueeze
