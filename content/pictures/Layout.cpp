/*
 * Gathers the picture generator's inputs into one Tables value: the case list, the content tables,
 * the object positions and the translations. load() runs first and fills everything; the lookups
 * after it only read. Cases are numbered from 1 but stored from index 0, so each access subtracts
 * one. An input that can't be read is logged and the rest still load, which is why the lookups
 * answer with null or a fallback.
 */
#include "Layout.h"

#include <fstream>
#include <sstream>

#include "PlistLite.h"
#include "base/Log.h"

namespace qb::data {

namespace {
// A blank string has no first character to keep, and substr would throw on npos, so that case
// returns an empty string.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
}  // namespace

void Tables::load(const std::string& sourceDir, const std::string& contentDir) {
  // All ten slots exist before any file is read, so caseDef() finds a numbered case even when
  // cases.txt is missing.
  cases.assign(10, {});
  for (int i = 0; i < 10; ++i) cases[static_cast<size_t>(i)].number = i + 1;

  std::ifstream casesIn(sourceDir + "/content/data/cases.txt");
  if (!casesIn)
    lumen::logf(lumen::LogLevel::Warning, "picgen: no content/data/cases.txt; scenes use defaults");
  for (std::string line; std::getline(casesIn, line);) {
    if (trim(line).empty() || trim(line)[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string part; std::getline(ss, part, '|');) f.push_back(trim(part));
    // Fields past the third are ignored. An empty last field isn't counted: "3|Harbour|" splits
    // into two parts and the row is dropped.
    if (f.size() < 3) continue;
    int c = std::atoi(f[0].c_str());
    // atoi gives 0 for text that is no number, so such rows fall out here too.
    if (c < 1 || c > 10) continue;
    cases[static_cast<size_t>(c - 1)].place = f[1];
    cases[static_cast<size_t>(c - 1)].person = f[2];
  }

  std::string error;
  if (auto loaded = qbdata::loadTables(sourceDir + "/content/data", &error)) {
    // The tables are moved into data first; everything below must read from data, as *loaded has
    // been emptied into it.
    data = std::move(*loaded);
    surfaces = data.surfaces;
    keepOuts = data.keepOuts;
    for (const auto& [c, list] : data.objects) {
      if (c < 1 || c > 10) continue;
      for (const qbdata::ObjectInfo& o : list)
        cases[static_cast<size_t>(c - 1)].objects.push_back({o.number, o.icon, o.cm, o.wall});
    }
  } else {
    lumen::logf(lumen::LogLevel::Error, "picgen: %s; no hidden objects drawn and scenes get no supports",
                error.c_str());
  }
  auto pos = plist::readFile(contentDir + "/ObjectPosition.plist", &error);
  if (!pos) {
    lumen::logf(lumen::LogLevel::Warning,
                "picgen: no object positions yet (%s); overlays and sheets skip them", error.c_str());
  } else {
    for (const char* table : {"SimpleHiddenObject", "FindByName", "FindByNumber"}) {
      for (int c = 1; c <= 10; ++c) {
        const std::string bunch = "Bunch" + std::to_string(c);
        const lumen::PlistValue* px = pos->valueAtPath({table, bunch, "PositionX"});
        const lumen::PlistValue* py = pos->valueAtPath({table, bunch, "PositionY"});
        if (!px || !py) continue;
        std::vector<Point> pts;
        // Object n lands at index n - 1. A missing coordinate becomes 0 instead of being skipped,
        // so later objects keep their index.
        for (size_t n = 1; n <= px->entries().size(); ++n) {
          const lumen::PlistValue* x = px->valueForKey(std::to_string(n));
          const lumen::PlistValue* y = py->valueForKey(std::to_string(n));
          pts.push_back({x ? x->asDouble() : 0, y ? y->asDouble() : 0});
        }
        positions[table][c] = std::move(pts);
      }
    }
    // Set once the file has been read, even if some table or case in it was absent; points() still
    // returns null for those.
    havePositions = true;
  }

  auto ml = plist::readFile(contentDir + "/MultiLanguage.plist", &error);
  if (!ml) {
    lumen::logf(lumen::LogLevel::Warning, "picgen: no translations yet (%s); titles fall back to English",
                error.c_str());
  } else {
    for (const auto& [key, arr] : ml->entries()) {
      std::vector<std::string> t;
      for (const auto& v : arr.items()) t.push_back(v.asString());
      texts[key] = std::move(t);
    }
  }
}

const CaseDef* Tables::caseDef(int c) const {
  return (c >= 1 && c <= static_cast<int>(cases.size())) ? &cases[static_cast<size_t>(c - 1)] : nullptr;
}

const std::vector<Point>* Tables::points(const std::string& table, int c) const {
  auto t = positions.find(table);
  if (t == positions.end()) return nullptr;
  auto it = t->second.find(c);
  return it == t->second.end() ? nullptr : &it->second;
}

std::string Tables::text(const std::string& key, int languageId, const std::string& fallback) const {
  auto it = texts.find(key);
  if (it == texts.end()) return fallback;
  const auto& v = it->second;
  if (languageId >= 0 && languageId < static_cast<int>(v.size()) &&
      !v[static_cast<size_t>(languageId)].empty())
    return v[static_cast<size_t>(languageId)];
  // Index 13 is English. With 14 entries, language 20 or -1 ends here, as does a language whose
  // own entry is empty.
  if (v.size() > 13 && !v[13].empty()) return v[13];
  return fallback;
}

}  // namespace qb::data
