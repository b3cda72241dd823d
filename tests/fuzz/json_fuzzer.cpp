// JSON reader: any text must be read without a crash, and a document the reader accepts must be
// written so that it reads back to the same value, numbers exactly.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "base/Json.h"

namespace {

bool sameInside(const lumen::Json& a, const lumen::Json& b, std::string* where);

// True when b holds the same value as a; otherwise *where names the first value that differs.
bool same(const lumen::Json& a, const lumen::Json& b, std::string* where) {
  if (a.type() != b.type() || !sameInside(a, b, where)) {
    if (where->empty()) *where = a.dump().substr(0, 200) + " became " + b.dump().substr(0, 200);
    return false;
  }
  return true;
}

bool sameInside(const lumen::Json& a, const lumen::Json& b, std::string* where) {
  switch (a.type()) {
    case lumen::Json::Type::Null:
      return true;
    case lumen::Json::Type::Bool:
      return a.asBool() == b.asBool();
    case lumen::Json::Type::Number: {
      // Exactly (a NaN never passes; -0 written as 0 does). QB_FUZZ_PAST_KNOWN=1 looks past the
      // number faults whose mend is pending (6 significant digits, nan and inf read), to find
      // what lies behind them.
      static const bool pastKnown = getenv("QB_FUZZ_PAST_KNOWN") != nullptr;
      const double x = a.asNumber(), y = b.asNumber();
      if (pastKnown && (!std::isfinite(x) || std::fabs(x - y) <= 1e-5 * std::fabs(x))) return true;
      return x == y;
    }
    case lumen::Json::Type::String:
      return a.asString() == b.asString();
    case lumen::Json::Type::Array:
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i], where)) return false;
      return true;
    case lumen::Json::Type::Object:
      if (a.members().size() != b.members().size()) return false;
      for (size_t i = 0; i < a.members().size(); ++i)
        if (a.members()[i].first != b.members()[i].first ||
            !same(a.members()[i].second, b.members()[i].second, where))
          return false;
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (qbfuzz::quietLog(), true);
  (void)ready;
  std::string text(reinterpret_cast<const char*>(data), size);
  auto value = lumen::Json::parse(text);
  if (!value) return 0;
  const std::string written = value->dump();
  std::string error;
  auto again = lumen::Json::parse(written, &error);
  if (!again) {
    fprintf(stderr, "the reader refuses what the writer wrote (%s): %s\n", error.c_str(), written.c_str());
    abort();
  }
  std::string where;
  if (!same(*value, *again, &where)) {
    fprintf(stderr, "a value changed on the way through the writer: %s\n", where.c_str());
    abort();
  }
  return 0;
}
