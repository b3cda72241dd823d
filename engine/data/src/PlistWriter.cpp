/*
 * Renders a PlistValue tree as an XML property list and saves it. Saving runs in three steps: a
 * walk over the tree looks for text that cannot be written, the recursive writer builds the
 * document between its header and footer, and the result replaces the file atomically. Building
 * the XML does not include the check, so a direct caller of toXml gets NUL characters silently
 * left out.
 */
#include <string>

#include "PlistDate.h"
#include "base/Log.h"
#include "data/FileUtils.h"
#include "data/PropertyList.h"

namespace lumen {

// The XML writer of property lists.

namespace {

void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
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
      case '\0':
        break;  // not writable (see writable())
      default:
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would compare as -61
        // and be escaped like a control character.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
          // Carriage returns and other control characters survive only as references.
          out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        } else {
          out += c;
        }
    }
  }
}

}  // namespace

// Each call writes its own indent and final newline, so a container nests its children just by
// passing depth + 1.
void PlistValue::writeXml(std::string& out, int depth) const {
  std::string indent(static_cast<size_t>(depth), '\t');
  out += indent;
  switch (type_) {
    case Type::String:
      out += "<string>";
      appendEscaped(out, string_);
      out += "</string>\n";
      break;
    case Type::Integer:
      out += "<integer>" + std::to_string(integer_) + "</integer>\n";
      break;
    case Type::Real:
      out += "<real>" + plist_text::formatReal(real_) + "</real>\n";
      break;
    case Type::Boolean:
      out += bool_ ? "<true/>\n" : "<false/>\n";
      break;
    case Type::Date:
      out += "<date>" + plist_date::format(integer_) + "</date>\n";
      break;
    case Type::Data:
      out += "<data>" + plist_text::base64Encode(bytes_) + "</data>\n";
      break;
    case Type::Array:
      if (items_.empty()) {
        out += "<array/>\n";
        break;
      }
      out += "<array>\n";
      for (const auto& item : items_) item.writeXml(out, depth + 1);
      out += indent + "</array>\n";
      break;
    case Type::Dict:
      if (entries_.empty()) {
        out += "<dict/>\n";
        break;
      }
      out += "<dict>\n";
      // Entries go out in stored order, with each key one tab deeper than the dict and level with
      // its value.
      for (const auto& [key, value] : entries_) {
        out += indent + "\t<key>";
        appendEscaped(out, key);
        out += "</key>\n";
        value.writeXml(out, depth + 1);
      }
      out += indent + "</dict>\n";
      break;
  }
}

std::string PlistValue::toXml() const {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  writeXml(out, 0);
  out += "</plist>\n";
  return out;
}

bool PlistValue::writable(std::string* why) const {
  // Returns false so that it can end an || expression. The quoted text is cut at its first NUL, so
  // "ab", NUL, "cd" is reported as "ab".
  auto refuse = [&](const char* what, std::string_view text) {
    if (why)
      *why = std::string(what) + " \"" + std::string(text.substr(0, text.find('\0'))) +
             "\" holds a NUL character";
    return false;
  };
  switch (type_) {
    case Type::String:
      return isWritableText(string_) || refuse("text", string_);
    case Type::Array:
      for (const auto& item : items_)
        if (!item.writable(why)) return false;
      return true;
    case Type::Dict:
      for (const auto& [key, value] : entries_) {
        if (!isWritableText(key)) return refuse("key", key);
        if (!value.writable(why)) return false;
      }
      return true;
    // The remaining types are written as numbers, fixed words, dates or base64, which cannot hold
    // a NUL.
    default:
      return true;
  }
}

bool PlistValue::writeToFile(const std::string& path) const {
  std::string error;
  // Checked before anything is written, so a refused value leaves an existing file untouched.
  if (!writable(&error)) {
    LUMEN_ERROR("PropertyList: cannot write %s: %s", path.c_str(), error.c_str());
    return false;
  }
  if (!FileUtils::writeFileAtomically(path, toXml(), &error)) {
    LUMEN_ERROR("PropertyList: cannot write %s: %s", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace lumen
