// Writes MultiLanguage.plist and LanguageName.plist from the text sources of this folder.
//
//   qb_gen_text --source <content/text> --out <content folder>
//
// The sources are checked first (see TextTables.h); any problem is printed with its file and line and
// nothing is written, so a broken translation never reaches the game. Output depends only on the
// sources: keys in keys.txt order, languages in id order.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "TextTables.h"

namespace {

void escapeInto(std::string& out, const std::string& s) {
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

struct PlistWriter {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n";

  void key(const std::string& k) {
    xml += "\t<key>";
    escapeInto(xml, k);
    xml += "</key>\n";
  }
  void stringArray(const std::vector<std::string>& items) {
    xml += "\t<array>\n";
    for (const std::string& s : items) {
      xml += "\t\t<string>";
      escapeInto(xml, s);
      xml += "</string>\n";
    }
    xml += "\t</array>\n";
  }
  std::string finish() { return xml + "</dict>\n</plist>\n"; }
};

// Writes through a temporary file so a reader never sees half a file.
bool writeFile(const std::filesystem::path& path, const std::string& data) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--source")) source = argv[i + 1];
    if (!std::strcmp(argv[i], "--out")) out = argv[i + 1];
  }
  if (source.empty() || out.empty()) {
    std::fprintf(stderr, "usage: qb_gen_text --source <content/text> --out <content folder>\n");
    return 2;
  }

  std::vector<std::string> errors;
  qb::text::Sources src = qb::text::readSources(source, errors);
  if (src.languages.size() != 55)
    errors.push_back("LANGUAGES.md: the game has 55 languages, the table lists " +
                     std::to_string(src.languages.size()));
  if (!errors.empty()) {
    for (const std::string& e : errors) std::fprintf(stderr, "qb_gen_text: %s\n", e.c_str());
    return 1;
  }

  PlistWriter texts;
  for (const std::string& key : src.keys) {
    std::vector<std::string> row;
    for (const qb::text::Language& lang : src.languages) row.push_back(src.text(lang, key));
    texts.key(key);
    texts.stringArray(row);
  }

  PlistWriter names;
  std::vector<std::string> nameRow, codeRow;
  for (const qb::text::Language& lang : src.languages) {
    nameRow.push_back(lang.name);
    codeRow.push_back(lang.code);
  }
  names.key("Name");
  names.stringArray(nameRow);
  names.key("LanguageCode");
  names.stringArray(codeRow);

  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  for (const auto& [file, data] :
       {std::pair{"MultiLanguage.plist", texts.finish()}, std::pair{"LanguageName.plist", names.finish()}}) {
    if (!writeFile(std::filesystem::path(out) / file, data)) {
      std::fprintf(stderr, "qb_gen_text: cannot write %s/%s\n", out.c_str(), file);
      return 1;
    }
  }
  return 0;
}
