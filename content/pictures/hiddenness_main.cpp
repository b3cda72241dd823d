// Prints the hiddenness table of the ten case scenes from a generated content folder.
//   qb_hiddenness --content DIR [--sheets DIR] [--items]

#include <cstdio>
#include <string>

#include "Hiddenness.h"

// Exit status is 0 when every case report is ok, 1 when at least one is not, and 2 when the
// command line is unusable, so a script can tell a failed score from a wrong call.
int main(int argc, char** argv) {
  std::string content, sheets;
  bool items = false;
  for (int i = 1; i < argc; ++i) {
    const std::string k = argv[i];
    if (k == "--items") {
      items = true;
    } else if (i + 1 < argc && k == "--content") {
      content = argv[++i];
    } else if (i + 1 < argc && k == "--sheets") {
      sheets = argv[++i];
    } else {
      // An option that needs a value but stands last also lands here, because both value branches
      // first require i + 1 < argc.
      std::fprintf(stderr, "usage: qb_hiddenness --content DIR [--sheets DIR] [--items]\n");
      return 2;
    }
  }
  if (content.empty()) {
    std::fprintf(stderr, "usage: qb_hiddenness --content DIR [--sheets DIR] [--items]\n");
    return 2;
  }
  // Without --sheets, the sheets are looked for in a folder beside the content folder.
  if (sheets.empty()) sheets = content + "/../content-sheets";
  std::vector<qb::hidden::CaseReport> reports;
  for (int c = 1; c <= 10; ++c) reports.push_back(qb::hidden::scoreCase(content, sheets, c));
  std::fputs(qb::hidden::reportTable(reports).c_str(), stdout);
  if (items)
    for (const auto& r : reports) {
      for (const auto& s : r.targets)
        std::printf("%d %-30s %6.1f visible %.2f\n", r.bunch, s.what.c_str(), s.score, s.visible);
      for (const auto& s : r.clutter) std::printf("%d %-30s %6.1f\n", r.bunch, s.what.c_str(), s.score);
    }
  bool ok = true;
  for (const auto& r : reports) ok = ok && r.ok;
  return ok ? 0 : 1;
}
