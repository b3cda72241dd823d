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
#include <string>

#include "TextTables.h"
#include "data/PropertyList.h"

namespace {

lumen::PlistValue stringArray(const std::vector<std::string>& items) {
  lumen::PlistValue array = lumen::PlistValue::makeArray();
  for (const std::string& s : items) array.push(lumen::PlistValue::makeString(s));
  return array;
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

  lumen::PlistValue texts = lumen::PlistValue::makeDict();
  for (const std::string& key : src.keys) {
    std::vector<std::string> row;
    for (const qb::text::Language& lang : src.languages) row.push_back(src.text(lang, key));
    texts.set(key, stringArray(row));
  }

  lumen::PlistValue names = lumen::PlistValue::makeDict();
  std::vector<std::string> nameRow, codeRow;
  for (const qb::text::Language& lang : src.languages) {
    nameRow.push_back(lang.name);
    codeRow.push_back(lang.code);
  }
  names.set("Name", stringArray(nameRow));
  names.set("LanguageCode", stringArray(codeRow));

  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  for (const auto& [file, plist] :
       {std::pair{"MultiLanguage.plist", &texts}, std::pair{"LanguageName.plist", &names}}) {
    if (!plist->writeToFile((std::filesystem::path(out) / file).string())) {
      std::fprintf(stderr, "qb_gen_text: cannot write %s/%s\n", out.c_str(), file);
      return 1;
    }
  }
  return 0;
}
