#pragma once
// Readers for the text sources of the content: the language table (LANGUAGES.md), the list of text
// keys the game looks up (keys.txt) and the per-language string files (strings/<file>.txt).
//
// Header only, so that the text generator, the sound generator (which speaks the English texts) and
// the content checks read the sources the same way. Errors are collected as "file:line: reason".

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qb::text {

struct Language {
  int id = 0;
  std::string code;         // two-letter code in the game's id table
  std::string name;         // shown in the language list
  std::string englishName;  // for people reading the table
  std::string source;       // string file the texts come from ("en" for English stand-ins)
  bool complete = false;    // every text is written in this language
};

// A string file: key -> text, plus the line each key was defined on (for messages).
struct StringFile {
  std::map<std::string, std::string> texts;
  std::map<std::string, int> lines;
};

inline std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

inline std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The table rows of LANGUAGES.md whose first cell is a number:
// | Id | Code | Name | English name | Texts from | Complete |
inline std::vector<Language> readLanguages(const std::string& path, std::vector<std::string>& errors) {
  std::vector<Language> out;
  auto text = readFile(path);
  if (!text) {
    errors.push_back(path + ": cannot read the language table");
    return out;
  }
  int lineNo = 0;
  for (const std::string& line : splitLines(*text)) {
    ++lineNo;
    std::string t = trim(line);
    if (t.empty() || t[0] != '|') continue;
    std::vector<std::string> cells;
    size_t start = 1;
    for (size_t bar = t.find('|', start); bar != std::string::npos; bar = t.find('|', start)) {
      cells.push_back(trim(std::string_view(t).substr(start, bar - start)));
      start = bar + 1;
    }
    if (cells.empty() || cells[0].empty() || cells[0].find_first_not_of("0123456789") != std::string::npos)
      continue;  // header or separator row
    std::string where = path + ":" + std::to_string(lineNo) + ": ";
    if (cells.size() != 6) {
      errors.push_back(where + "a language row needs 6 cells, found " + std::to_string(cells.size()));
      continue;
    }
    Language lang;
    lang.id = std::atoi(cells[0].c_str());
    lang.code = cells[1];
    lang.name = cells[2];
    lang.englishName = cells[3];
    lang.source = cells[4];
    if (cells[5] == "yes") {
      lang.complete = true;
    } else if (cells[5] != "no") {
      errors.push_back(where + "the Complete cell must be yes or no, not \"" + cells[5] + "\"");
    }
    if (lang.id != static_cast<int>(out.size()))
      errors.push_back(where + "ids must run 0, 1, 2, ... in table order; expected " +
                       std::to_string(out.size()) + ", found " + cells[0]);
    if (lang.code.size() != 2 || lang.name.empty() || lang.source.empty())
      errors.push_back(where + "a language needs a two-letter code, a name and a source file");
    out.push_back(std::move(lang));
  }
  return out;
}

// keys.txt: one key per line, "#" starts a comment line.
inline std::vector<std::string> readKeys(const std::string& path, std::vector<std::string>& errors) {
  std::vector<std::string> keys;
  auto text = readFile(path);
  if (!text) {
    errors.push_back(path + ": cannot read the key list");
    return keys;
  }
  int lineNo = 0;
  for (const std::string& line : splitLines(*text)) {
    ++lineNo;
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    for (const std::string& k : keys)
      if (k == t) errors.push_back(path + ":" + std::to_string(lineNo) + ": key \"" + t + "\" listed twice");
    keys.push_back(t);
  }
  return keys;
}

// "\n" in a text is a line break, "\\" a backslash.
inline std::string unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
      out += s[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A string file: "key = text" lines (split at the first " = "), "#" comment lines, blank lines.
inline std::optional<StringFile> readStrings(const std::string& path, std::vector<std::string>& errors) {
  auto text = readFile(path);
  if (!text) {
    errors.push_back(path + ": cannot read the string file");
    return std::nullopt;
  }
  StringFile file;
  int lineNo = 0;
  for (const std::string& line : splitLines(*text)) {
    ++lineNo;
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    std::string where = path + ":" + std::to_string(lineNo) + ": ";
    size_t eq = t.find(" = ");
    if (eq == std::string::npos) {
      errors.push_back(where + "expected \"key = text\"");
      continue;
    }
    std::string key = trim(std::string_view(t).substr(0, eq));
    std::string value = unescape(trim(std::string_view(t).substr(eq + 3)));
    if (file.texts.count(key)) {
      errors.push_back(where + "key \"" + key + "\" defined twice");
      continue;
    }
    file.texts[key] = value;
    file.lines[key] = lineNo;
  }
  return file;
}

// The whole text source folder, checked: every complete language has every key, no file has a key
// the game does not use, and the English file (the stand-in for everything else) is complete.
struct Sources {
  std::vector<Language> languages;
  std::vector<std::string> keys;
  std::map<std::string, StringFile> files;  // by file name without ".txt"

  // The text of `key` for language `lang`: its own file, else English. Empty when neither has it.
  std::string text(const Language& lang, const std::string& key) const {
    for (const std::string& src : {lang.source, std::string("en")}) {
      auto f = files.find(src);
      if (f == files.end()) continue;
      auto it = f->second.texts.find(key);
      if (it != f->second.texts.end() && !it->second.empty()) return it->second;
    }
    return {};
  }
};

inline Sources readSources(const std::string& dir, std::vector<std::string>& errors) {
  Sources s;
  s.languages = readLanguages(dir + "/LANGUAGES.md", errors);
  s.keys = readKeys(dir + "/keys.txt", errors);
  std::vector<std::string> names = {"en"};
  for (const Language& l : s.languages) {
    bool seen = false;
    for (const std::string& n : names) seen = seen || n == l.source;
    if (!seen) names.push_back(l.source);
  }
  for (const std::string& name : names) {
    auto f = readStrings(dir + "/strings/" + name + ".txt", errors);
    if (f) s.files[name] = std::move(*f);
  }
  for (const auto& [name, file] : s.files) {
    for (const auto& [key, value] : file.texts) {
      bool known = false;
      for (const std::string& k : s.keys) known = known || k == key;
      if (!known)
        errors.push_back("strings/" + name + ".txt:" + std::to_string(file.lines.at(key)) + ": key \"" + key +
                         "\" is not in keys.txt");
    }
  }
  auto requireAll = [&](const std::string& name) {
    auto f = s.files.find(name);
    if (f == s.files.end()) return;
    for (const std::string& k : s.keys) {
      auto it = f->second.texts.find(k);
      if (it == f->second.texts.end() || it->second.empty())
        errors.push_back("strings/" + name + ".txt: no text for key \"" + k + "\"");
    }
  };
  requireAll("en");
  for (const Language& l : s.languages)
    if (l.complete && l.source != "en") requireAll(l.source);
  return s;
}

}  // namespace qb::text
