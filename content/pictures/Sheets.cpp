// Contact sheets for people: each case's scene with every target, its number and its box.

#include <cmath>

#include "Generator.h"
#include "Hiddenness.h"
#include "TextArt.h"
#include "base/Log.h"

namespace qb::gen {

using namespace art;

namespace {

// Builds one 1024 by 768 overview picture per case by layering PNGs read back from the output
// directory, so those must exist before a sheet job runs. Each job paints the background, the
// shaded and dashed guides, the figure, three sets of numbered targets, the upper layer and a
// title, in that order, so later layers cover earlier ones. A picture that fails to load comes
// back as an invalid surface; without a background the job writes no sheet, while other missing
// layers are skipped.
Surface readPng(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return {};
  }
  return Surface(s);
}

void drawTargets(Context& ctx, cairo_t* cr, int c, const char* table, const std::string& prefix,
                 Rgba colour) {
  const auto* pts = ctx.tables.points(table, c);
  // A case with no entry in this table simply gets no boxes of that colour.
  if (!pts) return;
  for (size_t i = 0; i < pts->size(); ++i) {
    // List order ties a point to its picture: index 0 loads the file ending in 1.png and is
    // labelled 1.
    Surface pic = readPng(ctx.outDir + "/" + prefix + std::to_string(i + 1) + ".png");
    // Table points have y up and cairo has y down, so a point at y 700 is drawn at 68.
    double x = (*pts)[i].x, y = 768 - (*pts)[i].y;
    // A target whose picture can't be read still gets a 40 by 40 box, so its position stays
    // visible.
    double w = pic.valid() ? pic.width() : 40, h = pic.valid() ? pic.height() : 40;
    if (pic.valid()) {
      cairo_set_source_surface(cr, pic.get(), x - w / 2, y - h / 2);
      cairo_paint(cr);
    }
    cairo_rectangle(cr, x - w / 2, y - h / 2, w, h);
    setColor(cr, colour);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    TextStyle t;
    t.family = "Liberation Sans";
    t.size = 13;
    t.fill = {1, 1, 1, 1};
    t.outline = {0, 0, 0, 1};
    t.outlineWidth = 2;
    drawText(cr, std::to_string(i + 1), x - w / 2 + 8, y - h / 2 + 7, t);
  }
}

}  // namespace

void addSheetJobs(std::vector<Job>& jobs) {
  for (int c = 1; c <= 10; ++c) {
    // The case number is captured by value because the job runs after the loop variable has
    // changed.
    jobs.push_back([c](Context& ctx) {
      if (!ctx.tables.havePositions) return;
      std::string base = ctx.outDir + "/View" + std::to_string(c);
      Surface bg = readPng(base + "_Background.png");
      if (!bg.valid()) return;
      Surface s(1024, 768);
      cairo_t* cr = s.cr();
      // The scene pictures are taller than the window by the drag margin; the sheet shows the window.
      cairo_set_source_surface(cr, bg.get(), 0, -(bg.height() - 768) / 2.0);
      cairo_paint(cr);
      // The HUD column the player cannot search, and the reach of the grid window's centre.
      cairo_rectangle(cr, 0, 0, 240, 768);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
      cairo_fill(cr);
      // Flipped to y down, the centre's range of 75 to 676 becomes 92 to 693, hence the height of
      // 601.
      cairo_rectangle(cr, 310, 768 - 676, 610, 601);
      const double dash[] = {6, 6};
      cairo_set_dash(cr, dash, 2, 0);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      // Dashing stays set on the context, so without this reset the target boxes would be dashed
      // too.
      cairo_set_dash(cr, nullptr, 0, 0);
      // The case figure where the grid, single-object, name and number levels lay it.
      Surface figure = readPng(ctx.outDir + "/DeadBody_" + std::to_string(c) + ".png");
      if (figure.valid()) {
        const qbdata::Box at = hidden::figurePoint(c);
        cairo_set_source_surface(cr, figure.get(), at.x - figure.width() / 2.0,
                                 768 - at.y - figure.height() / 2.0);
        cairo_paint_with_alpha(cr, 0.85);
      }
      drawTargets(ctx, cr, c, "SimpleHiddenObject", "View" + std::to_string(c) + "_Hideen_Object_",
                  hex(0x30ff60));
      drawTargets(ctx, cr, c, "FindByName", "View" + std::to_string(c) + "_FindByName_", hex(0xff50c0));
      drawTargets(ctx, cr, c, "FindByNumber", "View" + std::to_string(c) + "_FindByNumber_", hex(0x40c0ff));
      Surface upper = readPng(base + "_Upper_Object.png");
      if (upper.valid()) {
        cairo_set_source_surface(cr, upper.get(), 0, -(upper.height() - 768) / 2.0);
        // Partly transparent, so boxes and targets underneath still show through.
        cairo_paint_with_alpha(cr, 0.8);
      }
      TextStyle t;
      t.family = "Liberation Sans";
      t.size = 18;
      t.fill = {1, 1, 1, 1};
      t.outline = {0, 0, 0, 1};
      t.outlineWidth = 2;
      const auto* def = ctx.tables.caseDef(c);
      // The place is added only when the case has a definition with a non-empty one.
      std::string title = "Case " + std::to_string(c) +
                          (def && !def->place.empty() ? " - " + def->place : "") +
                          "   green: objects  pink: name  blue: number";
      drawText(cr, title, 620, 20, t);
      ctx.saveSheet(s, "Case_" + std::to_string(c) + ".png");
    });
  }
}

}  // namespace qb::gen
