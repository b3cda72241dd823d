// Property-list reader: any text must be read without a crash, and whatever the reader accepts
// the writer must write so that it reads back to the same value (the store is written this way
// and read on the next launch).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "data/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (qbfuzz::quietLog(), true);
  (void)ready;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = lumen::PlistValue::fromString(text);
  if (!value) return 0;
  // The lookups the game makes on what it read.
  (void)value->toJson().dump();
  for (const auto& [key, v] : value->entries()) {
    (void)value->intForKey(key);
    (void)value->doubleForKey(key);
    (void)value->boolForKey(key);
    (void)v.asString();
  }
  const std::string xml = value->toXml();
  std::string error;
  auto again = lumen::PlistValue::fromString(xml, &error);
  // QB_FUZZ_PAST_KNOWN=1 looks past the NUL fault whose mend is pending, to find what lies behind it.
  static const bool pastKnown = getenv("QB_FUZZ_PAST_KNOWN") != nullptr;
  if (!again && pastKnown && xml.find("&#0;") != std::string::npos) return 0;
  if (!again) {
    fprintf(stderr, "the reader refuses what the writer wrote (%s):\n%s\n", error.c_str(), xml.c_str());
    abort();
  }
  if (!(*again == *value)) {
    fprintf(stderr, "a value changed on the way through the writer:\n%s\n", xml.c_str());
    abort();
  }
  return 0;
}
