// The 55 language flags, in language-id order ("FlagNo_1.png" is id 0).

#include <array>

#include "Generator.h"

namespace qb::gen {

using namespace art;

namespace {

// Country flag of each language id; "" marks Esperanto, which the flag set lacks and we draw.
constexpr std::array<const char*, 55> kFlagOfLanguage = {
    "ma", "za", "sa", "by", "bg", "bd", "ba", "es-ct", "cz", "dk", "de", "gr", "gb", "us",
    "",   "es", "ee", "ir", "fi", "fr", "il", "in",    "hr", "hu", "id", "it", "jp", "ge",
    "in", "kr", "lt", "lv", "mk", "in", "nl", "no",    "in", "pl", "pt", "br", "ro", "ru",
    "sk", "si", "al", "rs", "se", "in", "in", "th",    "tr", "ua", "pk", "vn", "cn"};

// Size of the whole picture. The flag on it is 6 smaller each way, 74 x 54, which leaves room for
// the shadow.
constexpr int kW = 80, kH = 60;

// Drawn at the full 80 x 60, so the job scales it down later. The white canton is 32 x 30 and the
// star sits near its middle.
Surface esperanto() {
  Surface s(kW, kH);
  cairo_t* cr = s.cr();
  cairo_rectangle(cr, 0, 0, kW, kH);
  setColor(cr, hex(0x009900));
  cairo_fill(cr);
  cairo_rectangle(cr, 0, 0, kW * 0.4, kH * 0.5);
  setColor(cr, hex(0xffffff));
  cairo_fill(cr);
  star(cr, kW * 0.2, kH * 0.26, kH * 0.2, kH * 0.08, 5);
  setColor(cr, hex(0x009900));
  cairo_fill(cr);
  return s;
}

}  // namespace

void addFlagJobs(std::vector<Job>& jobs) {
  for (int id = 0; id < 55; ++id) {
    // The id is captured by value because the job runs after the loop variable is gone.
    jobs.push_back([id](Context& ctx) {
      std::string code = kFlagOfLanguage[static_cast<size_t>(id)];
      // Id 7 asks for "es-ct-4x3" and is saved as FlagNo_8.png.
      Surface flag = code.empty() ? esperanto() : ctx.flags.renderStretched(code + "-4x3", kW - 6, kH - 6);
      if (!flag.valid()) {
        // A missing flag is counted and no picture is written; the other jobs are unaffected.
        ++ctx.failures;
        return;
      }
      Surface s(kW, kH);
      cairo_t* cr = s.cr();
      // The shadow lies 2 right and 3 below the flag, so only that rim shows once the flag covers
      // it.
      roundRect(cr, 4, 5, kW - 6, kH - 6, 6);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
      cairo_fill(cr);
      cairo_save(cr);
      roundRect(cr, 2, 2, kW - 6, kH - 6, 6);
      cairo_clip(cr);
      if (code.empty()) {
        cairo_translate(cr, 2, 2);
        // Brings the 80 x 60 drawing to 74 x 54 (factors 0.925 and 0.9); fetched flags already
        // have that size.
        cairo_scale(cr, (kW - 6.0) / kW, (kH - 6.0) / kH);
        cairo_set_source_surface(cr, flag.get(), 0, 0);
      } else {
        cairo_set_source_surface(cr, flag.get(), 2, 2);
      }
      cairo_paint(cr);
      cairo_restore(cr);
      // Glossy cloth highlight and a thin dark edge.
      roundRect(cr, 2, 2, kW - 6, (kH - 6) * 0.45, 6);
      fillVertical(cr, 2, kH * 0.45, {1, 1, 1, 0.3}, {1, 1, 1, 0.0});
      // The half-pixel offset makes the 1-wide stroke fill whole pixels instead of blurring over
      // two.
      roundRect(cr, 2.5, 2.5, kW - 7, kH - 7, 6);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      ctx.save(s, "FlagNo_" + std::to_string(id + 1) + ".png");
    });
  }
}

}  // namespace qb::gen
