#pragma once
// What the pictures are drawn from besides the icon sets: the cases and their objects (data part),
// the generated object positions, and the translated titles (text part).

#include <map>
#include <string>
#include <vector>

#include "DataTables.h"

namespace qb::data {

struct ObjectDef {
  int number = 0;
  std::string icon;
  double cm = 0;      // size in life; the drawn side follows from where it stands
  bool wall = false;  // may hang on a wall
};

struct CaseDef {
  int number = 0;
  std::string place;
  std::string person;
  std::vector<ObjectDef> objects;
};

struct Point {
  double x = 0, y = 0;
};

struct Tables {
  std::vector<CaseDef> cases;  // case c at index c - 1
  // table name ("SimpleHiddenObject", "FindByName", "FindByNumber") -> case -> points of objects 1..N
  std::map<std::string, std::map<int, std::vector<Point>>> positions;
  std::map<std::string, std::vector<std::string>> texts;  // text key -> 55 translations
  bool havePositions = false;
  // What holds things in each scene and what is drawn over the targets (content/data tables).
  std::vector<qbdata::SupportSurface> surfaces;
  std::vector<qbdata::KeepOut> keepOuts;
  qbdata::Tables data;  // all of content/data's tables (things and room themes among them)

  // Reads the tables; missing inputs are logged and left empty, so a partial tree still builds.
  void load(const std::string& sourceDir, const std::string& contentDir);
  const CaseDef* caseDef(int c) const;
  const std::vector<Point>* points(const std::string& table, int c) const;
  // Translation of a key for a language id, or the English text (id 13), or the fallback.
  std::string text(const std::string& key, int languageId, const std::string& fallback) const;
};

}  // namespace qb::data
