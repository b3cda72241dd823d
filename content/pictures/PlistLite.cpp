#include "PlistLite.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qb::plist {

const Value* Value::get(const std::string& key) const {
  for (const auto& [k, v] : dict)
    if (k == key) return &v;
  return nullptr;
}

const Value* Value::path(std::initializer_list<std::string> keys) const {
  const Value* v = this;
  for (const auto& k : keys) {
    if (!v || v->kind != Kind::Dict) return nullptr;
    v = v->get(k);
  }
  return v;
}

double Value::asNumber(double fallback) const {
  if (isNumber()) return number;
  if (kind == Kind::String) {
    char* end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    if (end != text.c_str()) return d;
  }
  return fallback;
}

Value Value::str(std::string s) {
  Value v;
  v.kind = Kind::String;
  v.text = std::move(s);
  return v;
}
Value Value::real(double d) {
  Value v;
  v.kind = Kind::Real;
  v.number = d;
  return v;
}
Value Value::integer(long long i) {
  Value v;
  v.kind = Kind::Integer;
  v.number = static_cast<double>(i);
  return v;
}
Value Value::boolean(bool b) {
  Value v;
  v.kind = Kind::Bool;
  v.flag = b;
  return v;
}
Value Value::arr(std::vector<Value> items) {
  Value v;
  v.kind = Kind::Array;
  v.array = std::move(items);
  return v;
}
Value& Value::set(const std::string& key, Value v) {
  kind = Kind::Dict;
  for (auto& [k, old] : dict)
    if (k == key) return old = std::move(v);
  dict.emplace_back(key, std::move(v));
  return dict.back().second;
}

namespace {

struct Parser {
  const std::string& s;
  size_t i = 0;
  std::string err;

  void skipMisc() {
    for (;;) {
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      if (s.compare(i, 4, "<!--") == 0) {
        size_t e = s.find("-->", i);
        i = e == std::string::npos ? s.size() : e + 3;
      } else if (s.compare(i, 2, "<?") == 0 || s.compare(i, 2, "<!") == 0) {
        size_t e = s.find('>', i);
        i = e == std::string::npos ? s.size() : e + 1;
      } else {
        return;
      }
    }
  }
  // Reads "<name ...>" or "<name/>"; returns the name, sets selfClosing.
  bool openTag(std::string& name, bool& selfClosing) {
    skipMisc();
    if (i >= s.size() || s[i] != '<' || (i + 1 < s.size() && s[i + 1] == '/')) return false;
    size_t e = s.find('>', i);
    if (e == std::string::npos) return false;
    std::string inner = s.substr(i + 1, e - i - 1);
    selfClosing = !inner.empty() && inner.back() == '/';
    if (selfClosing) inner.pop_back();
    size_t sp = inner.find_first_of(" \t\r\n");
    name = inner.substr(0, sp);
    i = e + 1;
    return true;
  }
  bool closeTag(const std::string& name) {
    skipMisc();
    std::string t = "</" + name + ">";
    if (s.compare(i, t.size(), t) != 0) return false;
    i += t.size();
    return true;
  }
  static std::string unescape(const std::string& t) {
    std::string out;
    for (size_t k = 0; k < t.size(); ++k) {
      if (t[k] != '&') {
        out += t[k];
        continue;
      }
      size_t e = t.find(';', k);
      if (e == std::string::npos) {
        out += t[k];
        continue;
      }
      std::string ent = t.substr(k + 1, e - k - 1);
      if (ent == "amp")
        out += '&';
      else if (ent == "lt")
        out += '<';
      else if (ent == "gt")
        out += '>';
      else if (ent == "quot")
        out += '"';
      else if (ent == "apos")
        out += '\'';
      else if (!ent.empty() && ent[0] == '#') {
        unsigned long cp = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X')
                               ? std::strtoul(ent.c_str() + 2, nullptr, 16)
                               : std::strtoul(ent.c_str() + 1, nullptr, 10);
        if (cp < 0x80)
          out += static_cast<char>(cp);
        else if (cp < 0x800) {
          out += static_cast<char>(0xC0 | (cp >> 6));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
          out += static_cast<char>(0xE0 | (cp >> 12));
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
          out += static_cast<char>(0xF0 | (cp >> 18));
          out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        }
      } else {
        out += '&' + ent + ';';
      }
      k = e;
    }
    return out;
  }
  bool text(const std::string& name, std::string& out) {
    size_t e = s.find("</" + name + ">", i);
    if (e == std::string::npos) return false;
    out = unescape(s.substr(i, e - i));
    i = e;
    return closeTag(name);
  }
  bool value(Value& v) {
    std::string name;
    bool self = false;
    if (!openTag(name, self)) {
      err = "expected a value at byte " + std::to_string(i);
      return false;
    }
    if (name == "true" || name == "false") {
      v.kind = Value::Kind::Bool;
      v.flag = name == "true";
      return self || closeTag(name);
    }
    if (name == "dict") {
      v.kind = Value::Kind::Dict;
      if (self) return true;
      for (;;) {
        if (closeTag("dict")) return true;
        std::string kn;
        bool ks = false;
        if (!openTag(kn, ks) || kn != "key") {
          err = "expected <key> at byte " + std::to_string(i);
          return false;
        }
        std::string key;
        if (!ks && !text("key", key)) return false;
        Value child;
        if (!value(child)) return false;
        v.dict.emplace_back(std::move(key), std::move(child));
      }
    }
    if (name == "array") {
      v.kind = Value::Kind::Array;
      if (self) return true;
      for (;;) {
        if (closeTag("array")) return true;
        Value child;
        if (!value(child)) return false;
        v.array.push_back(std::move(child));
      }
    }
    std::string t;
    if (!self && !text(name, t)) {
      err = "unterminated <" + name + ">";
      return false;
    }
    if (name == "string" || name == "date" || name == "data") {
      v.kind = Value::Kind::String;
      v.text = t;
    } else if (name == "integer" || name == "real") {
      v.kind = name == "integer" ? Value::Kind::Integer : Value::Kind::Real;
      v.text = t;
      v.number = std::strtod(t.c_str(), nullptr);
    } else {
      err = "unknown element <" + name + ">";
      return false;
    }
    return true;
  }
};

void escape(std::string& out, const std::string& t) {
  for (char c : t) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
}

std::string formatReal(double d) {
  if (std::fabs(d - std::round(d)) < 1e-9)
    return std::to_string(static_cast<long long>(std::llround(d))) + ".0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", d);
  return buf;
}

void writeValue(std::string& out, const Value& v, int depth) {
  std::string ind(static_cast<size_t>(depth), '\t');
  switch (v.kind) {
    case Value::Kind::Dict:
      out += ind + "<dict>\n";
      for (const auto& [k, c] : v.dict) {
        out += ind + "\t<key>";
        escape(out, k);
        out += "</key>\n";
        writeValue(out, c, depth + 1);
      }
      out += ind + "</dict>\n";
      break;
    case Value::Kind::Array:
      out += ind + "<array>\n";
      for (const auto& c : v.array) writeValue(out, c, depth + 1);
      out += ind + "</array>\n";
      break;
    case Value::Kind::String:
      out += ind + "<string>";
      escape(out, v.text);
      out += "</string>\n";
      break;
    case Value::Kind::Integer:
      out +=
          ind + "<integer>" + std::to_string(static_cast<long long>(std::llround(v.number))) + "</integer>\n";
      break;
    case Value::Kind::Real:
      out += ind + "<real>" + formatReal(v.number) + "</real>\n";
      break;
    case Value::Kind::Bool:
      out += ind + (v.flag ? "<true/>\n" : "<false/>\n");
      break;
    case Value::Kind::None:
      out += ind + "<string></string>\n";
      break;
  }
}

}  // namespace

std::optional<Value> parse(const std::string& xml, std::string* error) {
  Parser p{xml, 0, {}};
  std::string name;
  bool self = false;
  if (!p.openTag(name, self) || name != "plist") {
    if (error) *error = "no <plist> element";
    return std::nullopt;
  }
  Value root;
  if (!p.value(root) || !p.closeTag("plist")) {
    if (error) *error = p.err.empty() ? "malformed property list" : p.err;
    return std::nullopt;
  }
  return root;
}

std::optional<Value> parseFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(ss.str(), error);
}

std::string write(const Value& root) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  writeValue(out, root, 0);
  out += "</plist>\n";
  return out;
}

}  // namespace qb::plist
