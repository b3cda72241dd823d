#pragma once
// Places the hidden objects, letters and digits of a case in its scene, deterministically.

#include <vector>

#include "DataTables.h"

namespace qbdata {

struct CaseLayout {
  std::vector<Box> objects;  // object n at index n - 1
  std::vector<Box> letters;  // letter i at index i - 1
  std::vector<Box> digits;   // digit i at index i - 1
};

// Lays out case bunch: every target obeys placementProblem(), no two targets of a table come closer
// than scene::kMinGap, and letters and digits keep that gap to the objects too (the objects are drawn
// as decoys in the name and number levels). Returns false with a message when the scene is too full.
bool layOutCase(const Tables& tables, int bunch, CaseLayout& out, std::string* error);

}  // namespace qbdata
