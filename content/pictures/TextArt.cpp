/*
 * Lays out UTF-8 text with pango and paints it with cairo. One helper builds the styled layout for
 * both measuring and drawing, so a measured size matches what is drawn. Drawing first measures
 * again and again at smaller sizes until the text fits, then turns the final layout into a path
 * and paints shadow, outline and fill from it, in that order.
 */
#include "TextArt.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace qb::art {

namespace {
// The caller owns the returned layout and must release it with g_object_unref.
PangoLayout* makeLayout(cairo_t* cr, const std::string& utf8, const TextStyle& st) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // Fixed font options so the pictures do not depend on the desktop's settings.
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), fo);
  cairo_font_options_destroy(fo);
  // The layout must be told that its context changed, or it may keep results from the old font
  // options.
  pango_layout_context_changed(layout);

  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, st.family.c_str());
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(st.weight));
  pango_font_description_set_style(desc, st.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in pixels and ignores the screen's DPI; pango counts in 1/1024 units, so
  // 24 becomes 24576.
  pango_font_description_set_absolute_size(desc, st.size * PANGO_SCALE);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  if (st.letterSpacing != 0) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs,
                           pango_attr_letter_spacing_new(static_cast<int>(st.letterSpacing * PANGO_SCALE)));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_text(layout, utf8.c_str(), -1);
  return layout;
}
}  // namespace

void measureText(const std::string& utf8, const TextStyle& st, double& w, double& h, double wrapWidth) {
  // Nothing is painted here; the tiny surface just supplies a cairo context for the layout.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(s);
  PangoLayout* layout = makeLayout(cr, utf8, st);
  if (wrapWidth > 0) {
    // Breaks between words, and inside a word only when it is too long for a line.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_width(layout, static_cast<int>(wrapWidth * PANGO_SCALE));
  }
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  // The logical box holds advances and line height; outline and shadow are not counted.
  w = logical.width;
  h = logical.height;
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

double drawText(cairo_t* cr, const std::string& utf8, double cx, double cy, TextStyle st, double maxWidth,
                double maxHeight) {
  // Each pass cuts 6 percent: text 300 wide with a limit of 200 needs about seven, as 300 * 0.94^7
  // is about 195. After 60 passes it is drawn at the size reached, fitting or not.
  for (int guard = 0; guard < 60; ++guard) {
    double w, h;
    measureText(utf8, st, w, h);
    if ((maxWidth <= 0 || w <= maxWidth) && (maxHeight <= 0 || h <= maxHeight)) break;
    st.size *= 0.94;
  }
  PangoLayout* layout = makeLayout(cr, utf8, st);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  // Centre on the ink box vertically (caps sit in the middle of a plate), logical box horizontally.
  double x = cx - logical.width / 2.0 - logical.x;
  // With ink.y 6, ink height 20 and cy 50, y is 34 and the ink runs from 40 to 60.
  double y = cy - (ink.y + ink.height / 2.0);
  cairo_save(cr);
  cairo_move_to(cr, x, y);
  pango_cairo_layout_path(cr, layout);
  // Stroking and filling use up the current path, so a copy is kept and appended again for each
  // layer.
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_new_path(cr);
  if (st.shadow.a > 0) {
    cairo_save(cr);
    cairo_translate(cr, st.shadowDx, st.shadowDy);
    cairo_append_path(cr, path);
    setColor(cr, st.shadow);
    if (st.outlineWidth > 0) {
      // A stroke is centred on the glyph's edge, so double width leaves outlineWidth showing
      // outside it.
      cairo_set_line_width(cr, st.outlineWidth * 2);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke_preserve(cr);
    }
    cairo_fill(cr);
    cairo_restore(cr);
  }
  if (st.outlineWidth > 0 && st.outline.a > 0) {
    cairo_append_path(cr, path);
    setColor(cr, st.outline);
    cairo_set_line_width(cr, st.outlineWidth * 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Drawn before the fill, which then covers the inner half of the stroke.
    cairo_stroke(cr);
  }
  cairo_append_path(cr, path);
  if (st.gradientBottom.a > 0) {
    // The gradient spans the ink box, so the letters show its full range.
    fillVertical(cr, y + ink.y, y + ink.y + ink.height, st.fill, st.gradientBottom);
  } else {
    setColor(cr, st.fill);
    cairo_fill(cr);
  }
  cairo_path_destroy(path);
  cairo_restore(cr);
  g_object_unref(layout);
  return st.size;
}

}  // namespace qb::art
