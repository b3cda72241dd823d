// Prints the hiddenness table of the ten case scenes from a generated content folder, or with --json
// one JSON array of every case's figures (hiddenness and how the room holds its things).
//   qb_hiddenness --content DIR [--sheets DIR] [--source DIR] [--items] [--json]

#include <cstdio>
#include <string>

#include "Hiddenness.h"

// Scores cases 1 to 10 with scoreCase, then takes one of two output paths. Without --json it
// prints the table, and --items adds a line for each target and clutter item. With --json it also
// loads the data tables and the emoji set, builds a room report per case and prints both lists as
// one JSON text. The exit status is 0 when every report is ok, 1 on a failure and 2 on bad
// arguments.
int main(int argc, char** argv) {
  std::string content, sheets, source = QB_DEFAULT_SOURCE;
  bool items = false, json = false;
  const char* usage = "usage: qb_hiddenness --content DIR [--sheets DIR] [--source DIR] [--items] [--json]\n";
  // A value option matches only when another argument follows it, so a trailing --content with no
  // folder ends in the usage text and status 2.
  for (int i = 1; i < argc; ++i) {
    const std::string k = argv[i];
    if (k == "--items") {
      items = true;
    } else if (k == "--json") {
      json = true;
    } else if (i + 1 < argc && k == "--content") {
      content = argv[++i];
    } else if (i + 1 < argc && k == "--sheets") {
      sheets = argv[++i];
    } else if (i + 1 < argc && k == "--source") {
      source = argv[++i];
    } else {
      std::fputs(usage, stderr);
      return 2;
    }
  }
  if (content.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }
  if (sheets.empty()) sheets = content + "/../content-sheets";
  std::vector<qb::hidden::CaseReport> reports;
  for (int c = 1; c <= 10; ++c) reports.push_back(qb::hidden::scoreCase(content, sheets, c));
  bool ok = true;
  for (const auto& r : reports) ok = ok && r.ok;
  if (json) {
    std::string error;
    auto tables = qbdata::loadTables(source + "/content/data", &error);
    qb::art::EmojiLibrary emoji;
    // A null tables result stops the test before the emoji load, so the message is the table error
    // in that case and the emoji text otherwise.
    if (!tables || !emoji.load(source + "/content/node_modules")) {
      std::fprintf(stderr, "qb_hiddenness: %s\n", tables ? "the emoji set is missing" : error.c_str());
      return 1;
    }
    std::vector<qb::hidden::RoomReport> rooms;
    for (int c = 1; c <= 10; ++c) {
      rooms.push_back(qb::hidden::roomCase(*tables, emoji, content, sheets, c));
      // A failed room goes to stderr and the loop carries on, which keeps stdout for the JSON
      // alone.
      if (!rooms.back().ok) std::fprintf(stderr, "qb_hiddenness: %s\n", rooms.back().error.c_str());
      if (items)
        for (const std::string& f : rooms.back().faults) std::fprintf(stderr, "case %d: %s\n", c, f.c_str());
      ok = ok && rooms.back().ok;
    }
    std::fputs(qb::hidden::reportJson(reports, rooms).c_str(), stdout);
    return ok ? 0 : 1;
  }
  std::fputs(qb::hidden::reportTable(reports).c_str(), stdout);
  if (items)
    for (const auto& r : reports) {
      for (const auto& s : r.targets)
        std::printf("%d %-30s %6.1f visible %.2f\n", r.bunch, s.what.c_str(), s.score, s.visible);
      for (const auto& s : r.clutter) std::printf("%d %-30s %6.1f\n", r.bunch, s.what.c_str(), s.score);
    }
  return ok ? 0 : 1;
}
