// Hidden objects, their panel pictures, and the letter and digit pictures of the name and number levels.

#include <cmath>

#include "../../Classes/shell/CaseWords.h"
#include "Generator.h"
#include "TextArt.h"

namespace qb::gen {

using namespace art;

namespace {

// The panel picture sits on the client card at (card width / 1.35, card height / 1.7).
constexpr int kPanelW = 64, kPanelH = 56;

void panelObject(Context& ctx, int c, const data::ObjectDef& o) {
  Surface s(kPanelW, kPanelH);
  Surface ic = ctx.icon(o.icon, kPanelH - 6);
  cairo_t* cr = s.cr();
  // A pale halo keeps dark objects readable on the card.
  glow(cr, kPanelW / 2.0, kPanelH / 2.0, kPanelW * 0.5, kPanelH * 0.5, {1, 0.96, 0.85, 0.55});
  drawWithShadow(cr, ic, (kPanelW - ic.width()) / 2.0, (kPanelH - ic.height()) / 2.0, 1.5, 2, 3, 0.5);
  ctx.save(s, "View" + std::to_string(c) + "_Panel_Object_" + std::to_string(o.number) + ".png");
}

// How the letters and digits of a case look: made of the scene's own materials.
struct Material {
  const char* family;
  Rgba top, bottom, outline, shadow;
  double outlineWidth;
  int weight;
  bool italic;
};

Material materialOf(int c) {
  switch (c) {
    case 1:
      return {"Roboto Slab",   hex(0xf8e08a), hex(0xa8741c), hex(0x4a2a08),
              {0, 0, 0, 0.55}, 2.2,           800,           false};  // brass
    case 2:
      return {"Roboto Slab",  hex(0xc89a62), hex(0x7a4e24), hex(0x2e1a08),
              {0, 0, 0, 0.6}, 2.0,           900,           false};  // carved wood
    case 3:
      return {"Bebas Neue",    hex(0xe0c8b0), hex(0x9a5a4a), hex(0x2a100a),
              {0, 0, 0, 0.55}, 1.8,           700,           false};  // painted tin sign
    case 4:
      return {"Noto Serif Display", hex(0xfff0b0), hex(0xb8861c), hex(0x3a2406),
              {0, 0, 0, 0.55},      1.8,           800,           true};  // gilt
    case 5:
      return {"Bebas Neue",   hex(0xd09a6a), hex(0x6a3a1a), hex(0x1e0e04),
              {0, 0, 0, 0.6}, 2.0,           700,           false};  // rusty stencil
    case 6:
      return {"Comfortaa",    hex(0xe8c88a), hex(0xa0703a), hex(0x3a2410),
              {0, 0, 0, 0.5}, 2.0,           700,           false};  // baked biscuit letters
    case 7:
      return {"Noto Serif Display", hex(0xfff4c0), hex(0xc8961e), hex(0x4a0a0a),
              {0, 0, 0, 0.55},      2.2,           900,           false};  // key tag gold
    case 8:
      return {"Roboto Slab",  hex(0xe8e0c8), hex(0xa89870), hex(0x7a1a1a),
              {0, 0, 0, 0.5}, 2.4,           800,           false};  // ticket stamp
    case 9:
      return {"Noto Serif Display", hex(0xf4f0e8), hex(0x9a948a), hex(0x3a3630),
              {0, 0, 0, 0.55},      1.6,           700,           false};  // marble
    default:
      return {"Bebas Neue",   hex(0xf0f4f8), hex(0x7a8894), hex(0x1a2028),
              {0, 0, 0, 0.6}, 2.0,           700,           false};  // chrome
  }
}

constexpr int kGlyphW = 50, kGlyphH = 58;

}  // namespace

Surface glyphArt(int c, char ch, int scale) {
  Material m = materialOf(c);
  Surface s(kGlyphW * scale, kGlyphH * scale);
  cairo_t* cr = s.cr();
  if (scale != 1) cairo_scale(cr, scale, scale);
  TextStyle t;
  t.family = m.family;
  t.weight = m.weight;
  t.italic = m.italic;
  t.size = 50;
  t.fill = m.top;
  t.gradientBottom = m.bottom;
  t.outline = m.outline;
  t.outlineWidth = m.outlineWidth;
  t.shadow = m.shadow;
  t.shadowDx = 2;
  t.shadowDy = 3;
  drawText(cr, std::string(1, ch), kGlyphW / 2.0 - 1, kGlyphH / 2.0 - 1, t, kGlyphW - 8, kGlyphH - 8);
  s.finishDrawing();
  return s;
}

void addObjectJobs(std::vector<Job>& jobs) {
  // The in-scene pictures of the objects, letters and digits are made with their scene (paintCase);
  // the panel pictures stay clean and bright so a client's card reads at a glance.
  for (int c = 1; c <= 10; ++c) {
    jobs.push_back([c](Context& ctx) {
      const auto* def = ctx.tables.caseDef(c);
      if (!def) return;
      for (const auto& o : def->objects) panelObject(ctx, c, o);
    });
  }
}

}  // namespace qb::gen
