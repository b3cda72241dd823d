/*
 * Scores how strongly the hidden objects, clutter and glyphs of a case stand out from the scene
 * around them, and checks that the room's things are plausibly chosen, sized and placed. Scoring
 * puts the scene together from its PNG pictures, turns the window part into CIELAB and compares
 * each thing's pixels with a ring around its box. The room check works mainly from the tables, the
 * position list and the item list, using pictures for shapes. Everything is read back from the
 * content and sheets folders, so those pictures and lists must be written first. Missing input
 * ends a case report early with an error text, and the two report functions turn the results into
 * a Markdown table and JSON.
 */
#include "Hiddenness.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "PlistLite.h"
#include "data/PropertyList.h"

namespace qb::hidden {
namespace {

// Positions count y upwards from the window's bottom, picture rows count downwards from the top of
// the margin. Design y is therefore row kMargin + kH - y of a scene picture, and row kH - y of the
// window-sized arrays.
constexpr int kW = 1024, kH = 768, kMargin = 45;  // scene pictures carry the drag margin
// A wider ring compares a thing with more distant scenery, a narrower one with fewer pixels, so
// every score shifts when this changes.
constexpr int kRing = 10;                         // width of the ring of scene around a thing

// Four planes of w * h floats, row by row from the top, with pixel (x, y) at y * w + x. A width of
// 0 marks a picture that could not be loaded.
struct Picture {
  int w = 0, h = 0;
  std::vector<float> r, g, b, a;  // straight colour 0..1
  bool valid() const { return w > 0; }
};

// Cairo hands back a surface in an error state when the file cannot be read, not a null pointer,
// so the status decides and the surface is destroyed on both paths. On failure the result stays
// empty and valid() is false.
Picture load(const std::string& path) {
  Picture p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    p.w = cairo_image_surface_get_width(s);
    p.h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    // Starting from 0 leaves fully transparent pixels black, since the loop writes no colour for
    // them.
    for (auto* v : {&p.r, &p.g, &p.b, &p.a}) v->assign(static_cast<size_t>(p.w * p.h), 0);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        // The stride is in bytes and may be larger than w * 4, so the row is found in bytes before
        // it is read as 32-bit pixels with alpha in the highest byte.
        const uint32_t v = reinterpret_cast<const uint32_t*>(d + y * stride)[x];
        const float a = (v >> 24) / 255.0f;
        const size_t i = static_cast<size_t>(y * p.w + x);
        p.a[i] = a;
        // Cairo stores colour multiplied by alpha, and dividing gives the straight colour back:
        // red 64 at alpha 128 becomes 0.5. Alpha 0 would divide by zero.
        if (a > 0) {
          p.r[i] = ((v >> 16) & 0xff) / 255.0f / a;
          p.g[i] = ((v >> 8) & 0xff) / 255.0f / a;
          p.b[i] = (v & 0xff) / 255.0f / a;
        }
      }
  }
  cairo_surface_destroy(s);
  return p;
}

// Lays `top` over `base` with its top-left corner at (x, y) of base.
void over(Picture& base, const Picture& top, int x0, int y0) {
  // Both pictures hold straight colour, and over an opaque base this is the usual source-over mix:
  // 0.8 at alpha 0.5 over 0.2 gives 0.5. The base is changed in place, so the order of calls is
  // the drawing order.
  for (int y = 0; y < top.h; ++y)
    for (int x = 0; x < top.w; ++x) {
      const int bx = x0 + x, by = y0 + y;
      // Objects may hang over the edge of the scene; the part outside is dropped.
      if (bx < 0 || by < 0 || bx >= base.w || by >= base.h) continue;
      const size_t t = static_cast<size_t>(y * top.w + x), b = static_cast<size_t>(by * base.w + bx);
      const float a = top.a[t];
      base.r[b] += (top.r[t] - base.r[b]) * a;
      base.g[b] += (top.g[t] - base.g[b]) * a;
      base.b[b] += (top.b[t] - base.b[b]) * a;
      base.a[b] = a + base.a[b] * (1 - a);
    }
}

// A colour in CIELAB, where straight-line distance roughly follows how different two colours look.
// L runs from 0 for black to 100 for white.
struct Lab {
  double L = 0, a = 0, b = 0;
};

// Takes sRGB channels in 0..1, removes the gamma, goes to XYZ and divides by the D65 white point.
// White thus comes out near L 100 with a and b near 0, and greys keep a and b near 0.
Lab toLab(double r, double g, double b) {
  auto lin = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  r = lin(r), g = lin(g), b = lin(b);
  double X = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  double Z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return {116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
}

// The window's part of a scene picture (without the drag margins) in CIELAB.
std::vector<Lab> windowLab(const Picture& scene) {
  // Window row y is read from picture row y + kMargin. The index uses kW as the row length, so the
  // scene must be exactly kW wide and reach at least kMargin + kH rows down.
  std::vector<Lab> lab(static_cast<size_t>(kW * kH));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const size_t s = static_cast<size_t>((y + kMargin) * kW + x);
      lab[static_cast<size_t>(y * kW + x)] = toLab(scene.r[s], scene.g[s], scene.b[s]);
    }
  return lab;
}

// The score of a thing whose own pixels are mask (window-sized, true where it shows) inside box.
double saliency(const std::vector<Lab>& scene, const std::vector<char>& mask, int x0, int y0, int x1,
                int y1) {
  // The score is the CIELAB distance between the thing's mean colour and the ring's mean colour,
  // plus half the mean lightness step across its outline. A thing of L 60 in a ring of L 50 with
  // equal a and b and a mean step of 8 scores 10 + 4 = 14. The box ends x1 and y1 are exclusive,
  // and mask and scene are both window-sized.
  Lab in, ring;
  double nIn = 0, nRing = 0, edge = 0, nEdge = 0;
  auto at = [&](int x, int y) { return static_cast<size_t>(y * kW + x); };
  for (int y = std::max(0, y0 - kRing); y < std::min(kH, y1 + kRing); ++y)
    for (int x = std::max(0, x0 - kRing); x < std::min(kW, x1 + kRing); ++x) {
      const Lab& c = scene[at(x, y)];
      const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
      // Pixels inside the box but outside the mask, such as a picture's transparent corners, count
      // for neither the thing nor the ring.
      if (mask[at(x, y)] && inside) {
        in.L += c.L, in.a += c.a, in.b += c.b, ++nIn;
        // Outline pixels: the lightness step to the scene two pixels beyond the edge.
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = x + dx, ny = y + dy, fx = x + 2 * dx, fy = y + 2 * dy;
          if (nx < 0 || ny < 0 || nx >= kW || ny >= kH || fx < 0 || fy < 0 || fx >= kW || fy >= kH) continue;
          // The near neighbour must be off the mask for this to be an outline pixel, and the far
          // one too, or the step would be measured against the thing itself across a narrow gap.
          // Going two pixels out skips the half-blended rim, whose alpha is below the mask's
          // threshold.
          if (mask[at(nx, ny)] || mask[at(fx, fy)]) continue;
          edge += std::fabs(c.L - scene[at(fx, fy)].L), ++nEdge;
        }
      } else if (!inside && !mask[at(x, y)]) {
        ring.L += c.L, ring.a += c.a, ring.b += c.b, ++nRing;
      }
    }
  // A thing with no visible pixel, or with no scene around it, has nothing to compare and gets the
  // lowest score instead of a division by zero.
  if (nIn == 0 || nRing == 0) return 0;
  const double dL = in.L / nIn - ring.L / nRing, da = in.a / nIn - ring.a / nRing,
               db = in.b / nIn - ring.b / nRing;
  return std::sqrt(dL * dL + da * da + db * db) + 0.5 * (nEdge > 0 ? edge / nEdge : 0);
}

// Interpolates between the two nearest sorted values: for 1, 2, 3, 10 and q 0.25 the position is
// 0.75, which gives 1.75. The list is taken by value because it is sorted here, and an empty list
// gives 0.
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double pos = q * (v.size() - 1);
  const size_t lo = static_cast<size_t>(std::floor(pos)), hi = std::min(v.size() - 1, lo + 1);
  return v[lo] + (v[hi] - v[lo]) * (pos - lo);
}

}  // namespace

// Composes the scene once, then scores the objects and after them the listed clutter against that
// same picture. Each early return leaves before ok is set and carries the reason in error.
CaseReport scoreCase(const std::string& contentDir, const std::string& sheetsDir, int bunch) {
  CaseReport r;
  r.bunch = bunch;
  const std::string view = contentDir + "/View" + std::to_string(bunch);
  Picture scene = load(view + "_Background.png"), upper = load(view + "_Upper_Object.png");
  Picture layer = load(sheetsDir + "/Case_" + std::to_string(bunch) + "_clutter.png");
  std::string error;
  auto positions = plist::readFile(contentDir + "/ObjectPosition.plist", &error);
  std::ifstream items(sheetsDir + "/Case_" + std::to_string(bunch) + "_items.txt");
  if (!scene.valid() || !upper.valid() || !layer.valid() || !positions || !items) {
    r.error = "case " + std::to_string(bunch) +
              ": background, overlay, clutter layer, item list or positions missing";
    return r;
  }
  const std::string bunchKey = "Bunch" + std::to_string(bunch);
  const lumen::PlistValue* xs = positions->valueAtPath({"SimpleHiddenObject", bunchKey, "PositionX"});
  const lumen::PlistValue* ys = positions->valueAtPath({"SimpleHiddenObject", bunchKey, "PositionY"});
  if (!xs || !ys) {
    r.error = "case " + std::to_string(bunch) + " has no object positions";
    return r;
  }

  // The scene as the classic level shows it at rest: background, every object, the overlay.
  struct Placed {
    // Left and top are in scene picture pixels, margin included, while x and y keep the centre in
    // design points for the report.
    Picture pic;
    int left = 0, top = 0;
    double x = 0, y = 0;
  };
  std::vector<Placed> objects;
  // Objects are numbered from 1 without gaps, and one missing picture or position ends the whole
  // case, since the composed scene would lack it.
  for (size_t n = 1; n <= xs->size(); ++n) {
    Placed p;
    p.pic = load(view + "_Hideen_Object_" + std::to_string(n) + ".png");
    const auto* x = xs->valueForKey(std::to_string(n));
    const auto* y = ys->valueForKey(std::to_string(n));
    if (!p.pic.valid() || !x || !y) {
      r.error = "case " + std::to_string(bunch) + ": object " + std::to_string(n) + " missing";
      return r;
    }
    p.x = x->asDouble(), p.y = y->asDouble();
    // From the centre in design points to the top-left pixel: an object 40 high at y 100 starts at
    // row 45 + 768 - 100 - 20 = 693.
    p.left = static_cast<int>(std::lround(p.x - p.pic.w / 2.0));
    p.top = static_cast<int>(std::lround(kMargin + kH - p.y - p.pic.h / 2.0));
    over(scene, p.pic, p.left, p.top);
    objects.push_back(std::move(p));
  }
  // The overlay goes on last because it covers objects, and at (0, 0) because it has the same
  // margins as the background.
  over(scene, upper, 0, 0);
  // Converted after all drawing, so the colours compared are those a player sees, including what
  // covers an object.
  const std::vector<Lab> lab = windowLab(scene);

  // One mask serves all things in turn and must be all 0 between them. Ink left from one thing
  // would be taken out of the next one's ring or counted as part of it.
  std::vector<char> mask(static_cast<size_t>(kW * kH), 0);
  // Clips the box to the window, so boxes that reach outside it can be passed as they are.
  auto clear = [&](int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y < std::min(kH, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(kW, x1); ++x) mask[static_cast<size_t>(y * kW + x)] = 0;
  };
  for (size_t i = 0; i < objects.size(); ++i) {
    const Placed& p = objects[i];
    double all = 0, shown = 0;
    const int y0 = p.top - kMargin;
    for (int y = 0; y < p.pic.h; ++y)
      for (int x = 0; x < p.pic.w; ++x) {
        // The object's own alpha, dimmed below by the overlay's alpha u at the same scene pixel.
        // An opaque pixel under an overlay of 0.6 adds 0.4 to shown but stays off the mask, which
        // needs at least 0.5.
        const float a = p.pic.a[static_cast<size_t>(y * p.pic.w + x)];
        const int sx = p.left + x, sy = p.top + y;
        const float u = (sx >= 0 && sy >= 0 && sx < upper.w && sy < upper.h)
                            ? upper.a[static_cast<size_t>(sy * upper.w + sx)]
                            : 0;
        all += a, shown += a * (1 - u);
        const int wy = sy - kMargin;
        if (sx >= 0 && wy >= 0 && sx < kW && wy < kH)
          mask[static_cast<size_t>(wy * kW + sx)] = a * (1 - u) >= 0.5f;
      }
    // The last value is the share of the object's ink the overlay leaves visible, weighted by
    // alpha, or 0 for an empty picture.
    Scored s{"object " + std::to_string(i + 1), p.x, p.y, double(p.pic.w), double(p.pic.h), 0,
             all > 0 ? shown / all : 0};
    s.score = saliency(lab, mask, p.left, y0, p.left + p.pic.w, y0 + p.pic.h);
    clear(p.left, y0, p.left + p.pic.w, y0 + p.pic.h);
    r.targets.push_back(s);
  }

  // Each item line holds kind, icon, centre x, centre y, width and height, with y counted upwards.
  // Blank lines, lines starting with # and lines that do not parse are skipped.
  for (std::string line; std::getline(items, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string kind, icon;
    Scored s;
    if (!(in >> kind >> icon >> s.x >> s.y >> s.width >> s.height)) continue;
    s.what = kind + " " + icon;
    // Window rows here, without the margin: a thing 50 high at y 400 starts at row 768 - 400 - 25
    // = 343.
    const int x0 = static_cast<int>(std::lround(s.x - s.width / 2)),
              y0 = static_cast<int>(std::lround(kH - s.y - s.height / 2));
    const int x1 = x0 + static_cast<int>(s.width), y1 = y0 + static_cast<int>(s.height);
    // The clutter layer gives the shape alone, through its alpha. It is not drawn over the scene,
    // so the colours compared are those of background, objects and overlay. Its rows carry the
    // margin, hence y + kMargin.
    for (int y = std::max(0, y0); y < std::min(kH, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(kW, x1); ++x)
        mask[static_cast<size_t>(y * kW + x)] = layer.a[static_cast<size_t>((y + kMargin) * kW + x)] >= 0.5f;
    s.score = saliency(lab, mask, x0, y0, x1, y1);
    // Must come before the view test, which may skip the rest of the loop and would leave this
    // thing's ink in the mask.
    clear(x0, y0, x1, y1);
    // Decided by the thing's centre, so one that is partly under the column still counts when its
    // centre is outside it. The counts and quartiles below cover these things alone.
    const bool inView = s.x >= 250 && s.x <= 1004 && s.y >= 24 && s.y <= 712;
    if (!inView) continue;  // under the HUD column: nobody compares it
    r.clutterInView++;
    r.frontCount += kind == "front";
    r.lookAlikeCount += kind == "lookalike";
    r.clutter.push_back(s);
  }

  // A case without clutter in view reports 0 for each clutter figure and is still ok.
  std::vector<double> t, c;
  for (const Scored& s : r.targets) t.push_back(s.score);
  for (const Scored& s : r.clutter) c.push_back(s.score);
  r.targetMedian = quantile(t, 0.5);
  r.targetMax = t.empty() ? 0 : *std::max_element(t.begin(), t.end());
  r.clutterQ1 = quantile(c, 0.25);
  r.clutterQ3 = quantile(c, 0.75);
  r.clutterMax = c.empty() ? 0 : *std::max_element(c.begin(), c.end());
  r.ok = true;
  return r;
}

// Scores the letters or digits of a case on a scene of background, objects and glyphs, without the
// overlay. Missing input gives an empty list, and a glyph without picture or position is left out,
// so the place in the result need not match the glyph's number.
std::vector<double> glyphScores(const std::string& contentDir, int bunch, const std::string& table) {
  std::vector<double> scores;
  const std::string view = contentDir + "/View" + std::to_string(bunch);
  Picture scene = load(view + "_Background.png");
  std::string error;
  auto positions = plist::readFile(contentDir + "/ObjectPosition.plist", &error);
  if (!scene.valid() || !positions) return scores;
  const std::string bunchKey = "Bunch" + std::to_string(bunch);
  struct Placed {
    Picture pic;
    int left = 0, top = 0;
  };
  // Draws into the shared scene as it goes, so the objects must be placed before the glyphs for
  // the glyphs to lie on top.
  auto placeAll = [&](const std::string& name, const std::string& prefix) {
    std::vector<Placed> out;
    const lumen::PlistValue* xs = positions->valueAtPath({name, bunchKey, "PositionX"});
    const lumen::PlistValue* ys = positions->valueAtPath({name, bunchKey, "PositionY"});
    for (size_t n = 1; xs && ys && n <= xs->size(); ++n) {
      const auto* x = xs->valueForKey(std::to_string(n));
      const auto* y = ys->valueForKey(std::to_string(n));
      Placed p{load(view + prefix + std::to_string(n) + ".png"), 0, 0};
      if (!x || !y || !p.pic.valid()) continue;
      p.left = static_cast<int>(std::lround(x->asDouble() - p.pic.w / 2.0));
      p.top = static_cast<int>(std::lround(kMargin + kH - y->asDouble() - p.pic.h / 2.0));
      over(scene, p.pic, p.left, p.top);
      out.push_back(std::move(p));
    }
    return out;
  };
  // Called for its drawing; the returned placements are not needed, as objects are not scored
  // here.
  placeAll("SimpleHiddenObject", "_Hideen_Object_");
  // Any table name other than FindByName takes the pictures of the number glyphs.
  const std::vector<Placed> glyphs =
      placeAll(table, table == "FindByName" ? "_FindByName_" : "_FindByNumber_");
  const std::vector<Lab> lab = windowLab(scene);
  std::vector<char> mask(static_cast<size_t>(kW * kH), 0);
  for (const Placed& p : glyphs) {
    const int y0 = p.top - kMargin;
    for (int y = 0; y < p.pic.h; ++y)
      for (int x = 0; x < p.pic.w; ++x) {
        const int sx = p.left + x, wy = y0 + y;
        if (sx >= 0 && wy >= 0 && sx < kW && wy < kH)
          mask[static_cast<size_t>(wy * kW + sx)] = p.pic.a[static_cast<size_t>(y * p.pic.w + x)] >= 0.5f;
      }
    // The box passed here is the whole picture, and the mask holds the glyph's own alpha, with no
    // cover taken off.
    scores.push_back(saliency(lab, mask, p.left, y0, p.left + p.pic.w, y0 + p.pic.h));
    std::fill(mask.begin(), mask.end(), 0);
  }
  return scores;
}

// Builds a Markdown table with one row a case, in the order given. A failed case gets a short row
// with its number and error text, which goes straight to the stream and not through the fixed
// buffer.
std::string reportTable(const std::vector<CaseReport>& reports) {
  std::ostringstream out;
  out << "| Case | Clutter | Look-alikes | In front | Target median | Clutter Q1 | Clutter Q3 | Most salient "
         "target | Most salient clutter |\n"
      << "|---|---|---|---|---|---|---|---|---|\n";
  char buf[256];
  for (const CaseReport& r : reports) {
    if (!r.ok) {
      out << "| " << r.bunch << " | " << r.error << " |\n";
      continue;
    }
    std::snprintf(buf, sizeof buf, "| %d | %d | %d | %d | %.1f | %.1f | %.1f | %.1f | %.1f |\n", r.bunch,
                  r.clutterInView, r.lookAlikeCount, r.frontCount, r.targetMedian, r.clutterQ1, r.clutterQ3,
                  r.targetMax, r.clutterMax);
    out << buf;
  }
  return out.str();
}

namespace {

// The icon drawn small, premultiplied, cached: the generator asks about the same pairs often.
const std::vector<float>& smallIcon(const art::EmojiLibrary& emoji, const std::string& name) {
  // The cache is shared by all threads, and the lock is held while an icon is drawn, so each name
  // is drawn once. The returned reference outlives the lock because map entries do not move and
  // none is erased. The key is the name alone, so callers must use one and the same emoji library.
  static std::mutex lock;
  static std::map<std::string, std::vector<float>> cache;
  std::lock_guard<std::mutex> hold(lock);
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  // Four floats a pixel, lowest byte first, so alpha is the fourth. An icon the library lacks
  // stays all 0 and is cached like that.
  std::vector<float> px(32 * 32 * 4, 0);
  if (emoji.has(name)) {
    art::Surface s = emoji.render(name, 32);
    for (int y = 0; y < 32 && y < s.height(); ++y)
      for (int x = 0; x < 32 && x < s.width(); ++x) {
        const uint32_t v = s.pixel(x, y);
        for (int c = 0; c < 4; ++c)
          px[static_cast<size_t>((y * 32 + x) * 4 + c)] = ((v >> (8 * c)) & 0xff) / 255.0f;
      }
  }
  return cache.emplace(name, std::move(px)).first->second;
}

// The same limits are written out in scoreCase. Both must change together, or the two reports
// count different clutter.
bool inPlayArea(double x, double y) {
  return x >= 250 && x <= 1004 && y >= 24 && y <= 712;
}

}  // namespace

// Mean absolute difference a channel, from 0 for equal to 1 at most. Pixels that differ by 0.2 in
// one of their four channels come to 0.05. Two icons that cover nothing also give 0.
double iconDifference(const art::EmojiLibrary& emoji, const std::string& a, const std::string& b) {
  if (a == b) return 0;
  const std::vector<float>& pa = smallIcon(emoji, a);
  const std::vector<float>& pb = smallIcon(emoji, b);
  // Over the pixels either of them covers, so that small icons compare as fairly as big ones.
  double d = 0, covered = 0;
  for (size_t i = 0; i + 3 < pa.size(); i += 4) {
    const size_t alpha = i + 3;  // cairo's ARGB32: alpha in the highest byte
    // Colour is premultiplied, so a pixel faint in both icons has almost nothing to compare and
    // would just dilute the mean.
    if (pa[alpha] < 0.1f && pb[alpha] < 0.1f) continue;
    ++covered;
    for (size_t c = 0; c < 4; ++c) d += std::fabs(pa[i + c] - pb[i + c]);
  }
  return covered > 0 ? d / (covered * 4) : 0;
}

// Strictly below 0.1, so a pair at 0.1 counts as different. Raising the limit makes more pairs
// count as look-alikes.
bool nearlyIdentical(const art::EmojiLibrary& emoji, const std::string& a, const std::string& b) {
  return iconDifference(emoji, a, b) < 0.1;
}

// The centre of the case figure in design points, y upwards, for cases 1 to 10; any other number
// gives the middle of the window. Width and height are 0 because the caller takes them from the
// picture.
qbdata::Box figurePoint(int bunch) {
  static const float points[10][2] = {{495, 249}, {751, 237}, {886, 99},  {367, 335}, {699, 165},
                                      {363, 207}, {273, 239}, {111, 197}, {847, 259}, {1003, 340}};
  if (bunch < 1 || bunch > 10) return {512, 384, 0, 0};
  return {points[bunch - 1][0], points[bunch - 1][1], 0, 0};
}

// Collects the targets first and the clutter after them in one list, so that targetCount separates
// the two, then runs the checks over it. Each finding raises a counter and adds a readable line to
// faults; findings do not clear ok, which tells just that the input was complete.
RoomReport roomCase(const qbdata::Tables& tables, const art::EmojiLibrary& emoji,
                    const std::string& contentDir, const std::string& sheetsDir, int bunch) {
  using Kind = qbdata::SupportSurface::Kind;
  RoomReport r;
  r.bunch = bunch;
  const std::string view = contentDir + "/View" + std::to_string(bunch);
  std::string error;
  auto positions = plist::readFile(contentDir + "/ObjectPosition.plist", &error);
  std::ifstream items(sheetsDir + "/Case_" + std::to_string(bunch) + "_items.txt");
  auto objects = tables.objects.find(bunch);
  const std::string theme = tables.themeOf(bunch);
  if (!positions || !items || objects == tables.objects.end() || theme.empty()) {
    r.error = "case " + std::to_string(bunch) + ": positions, item list, objects or room theme missing";
    return r;
  }

  // Every thing with its support, its size in life and its drawn side.
  struct Thing {
    std::string icon;
    qbdata::Box box;  // its square
    // Not owned, and null when nothing carries the thing. Supports are compared by address later,
    // so two things share one exactly when these pointers are equal.
    const qbdata::SupportSurface* on = nullptr;
    float cm = 0;
    bool inView = false, onTheme = false;
  };
  std::vector<Thing> things;
  const std::string bunchKey = "Bunch" + std::to_string(bunch);
  const lumen::PlistValue* xs = positions->valueAtPath({"SimpleHiddenObject", bunchKey, "PositionX"});
  const lumen::PlistValue* ys = positions->valueAtPath({"SimpleHiddenObject", bunchKey, "PositionY"});
  for (const qbdata::ObjectInfo& o : objects->second) {
    const auto* x = xs ? xs->valueForKey(std::to_string(o.number)) : nullptr;
    const auto* y = ys ? ys->valueForKey(std::to_string(o.number)) : nullptr;
    Picture pic = load(view + "_Hideen_Object_" + std::to_string(o.number) + ".png");
    if (!x || !y || !pic.valid()) {
      r.error = "case " + std::to_string(bunch) + ": object " + std::to_string(o.number) + " missing";
      return r;
    }
    Thing t{o.icon, {x->asFloat(), y->asFloat(), float(pic.w), float(pic.h)}, nullptr, o.cm, false, false};
    t.on = qbdata::supportOf(tables, bunch, t.box, o.wall);
    things.push_back(t);
    // A flat target lies: its ink is a strip, not a standing shape.
    const qbdata::ThingInfo* info = tables.thing(o.icon);
    // A flat thing may hang upright on a wall, so the test is for those on another support or on
    // none.
    if (info && info->flat && (!t.on || t.on->kind != Kind::Wall)) {
      // The box of the ink starts inside out, so x1 stays below x0 when no pixel is solid enough.
      int x0 = pic.w, x1 = -1, y0 = pic.h, y1 = -1;
      for (int py = 0; py < pic.h; ++py)
        for (int px = 0; px < pic.w; ++px)
          if (pic.a[static_cast<size_t>(py * pic.w + px)] >= 0.5f)
            x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
      // Against the icon's own shape standing up: lying, it shows at most 0.6 of its height.
      const std::vector<float>& icon = smallIcon(emoji, o.icon);
      int ix0 = 32, ix1 = -1, iy0 = 32, iy1 = -1;
      for (int py = 0; py < 32; ++py)
        for (int px = 0; px < 32; ++px)
          if (icon[static_cast<size_t>((py * 32 + px) * 4 + 3)] >= 0.5f)
            ix0 = std::min(ix0, px), ix1 = std::max(ix1, px), iy0 = std::min(iy0, py),
            iy1 = std::max(iy1, py);
      // Height over width of the standing icon. One 20 wide and 30 high gives 1.5, so a lying
      // target may reach 0.9: drawn 50 x 40 it passes with 0.8, drawn 50 x 50 it is reported.
      const double standing = ix1 >= ix0 ? double(iy1 - iy0 + 1) / (ix1 - ix0 + 1) : 1;
      if (x1 >= x0 && double(y1 - y0 + 1) / (x1 - x0 + 1) > 0.6 * standing) {
        ++r.uprightFlat;
        r.faults.push_back("object " + std::to_string(o.number) + " " + o.icon + " stands though it is flat");
      }
    }
  }
  const size_t targetCount = things.size();
  int inView = 0, onTheme = 0, onFloor = 0;
  for (std::string line; std::getline(items, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string kind, icon;
    float x, y, w, h;
    if (!(in >> kind >> icon >> x >> y >> w >> h)) continue;
    const qbdata::ThingInfo* info = tables.thing(icon);
    // For clutter the listed box is enough: 50 wide and 31 high is over the limit of 30.
    if (info && info->flat && h > 0.6f * w) {
      ++r.uprightFlat;
      r.faults.push_back(kind + " " + icon + " stands though it is flat");
    }
    // Stops at the first target it resembles, so one clutter thing adds at most one to the count.
    for (size_t i = 0; i < targetCount; ++i)
      if (nearlyIdentical(emoji, icon, things[i].icon)) {
        ++r.identicalLookalikes;
        r.faults.push_back(kind + " " + icon + " looks like object " + things[i].icon);
        break;
      }
    // Its square stands where its drawn box's bottom is.
    Thing t{icon, {x, y - h / 2 + w / 2, w, w}, nullptr, info ? info->cm : 0, false, false};
    // The square keeps the drawn bottom edge: a box 50 wide and 20 high at y 100 becomes a square
    // centred at 115, and both end at 90. The support is looked up from that square.
    t.on = qbdata::supportOf(tables, bunch, t.box, false);
    t.inView = inPlayArea(x, y);
    t.onTheme = info && info->belongsTo(theme);
    things.push_back(t);
  }
  // In a pile: it lies on the thing below, on that thing's support (piles of piles too).
  for (int pass = 0; pass < 3; ++pass)
    for (Thing& t : things)
      for (size_t k = targetCount; !t.on && k < things.size(); ++k)
        if (things[k].on && t.box.bottom() <= things[k].box.top() + 1 &&
            t.box.bottom() >= things[k].box.top() - things[k].box.width * 0.15f - 1 &&
            std::fabs(things[k].box.x - t.box.x) <= things[k].box.width / 2)
          t.on = things[k].on;
  // Counted after the pile passes, which may have given a stacked thing the support of the one
  // below it. Targets and clutter outside the play area stay out of both shares.
  for (size_t k = targetCount; k < things.size(); ++k) {
    const Thing& t = things[k];
    if (!t.inView) continue;
    ++inView;
    onTheme += t.onTheme;
    // What stands a little in front of a floor area lies on the floor too.
    onFloor += !t.on || t.on->kind == Kind::Floor;
  }
  // Starting j after i takes each pair of targets once.
  for (size_t i = 0; i < targetCount; ++i)
    for (size_t j = i + 1; j < targetCount; ++j)
      if (nearlyIdentical(emoji, things[i].icon, things[j].icon)) {
        ++r.identicalLookalikes;
        r.faults.push_back("objects " + things[i].icon + " and " + things[j].icon + " look alike");
      }
  r.clutter = inView;
  r.onTheme = inView ? static_cast<double>(onTheme) / inView : 0;
  r.floorShare = inView ? static_cast<double>(onFloor) / inView : 0;

  // One plane: the same support, and on a floor centres within 8 points of height (the same depth).
  for (size_t i = 0; i < things.size(); ++i)
    for (size_t j = 0; j < things.size(); ++j) {
      const Thing &a = things[i], &b = things[j];
      // The strict comparison of real sizes means a pair is judged in one of its two orders. On
      // the same support, a thing of 30 cm drawn 40 wide beside one of 20 cm drawn 45 wide is
      // reported, as 40 is below 44.5.
      if (!a.on || a.on != b.on || a.cm <= b.cm) continue;
      if (a.on->kind == Kind::Floor && std::fabs(a.box.y - b.box.y) > 8) continue;
      if (a.box.width < b.box.width - 0.5f) {
        ++r.scaleInversions;
        r.faults.push_back(a.icon + " drawn smaller than " + b.icon);
      }
    }

  // The case figure: every pixel of it on the case's open floor, inside the play area.
  Picture figure = load(contentDir + "/DeadBody_" + std::to_string(bunch) + ".png");
  // The counts above are already filled in at this point, but the report still ends without ok.
  if (!figure.valid()) {
    r.error = "case " + std::to_string(bunch) + ": no case figure";
    return r;
  }
  const qbdata::Box at = figurePoint(bunch);
  bool clear = true;
  for (int py = 0; py < figure.h && clear; ++py)
    for (int px = 0; px < figure.w && clear; ++px) {
      // Pixels below a quarter of full alpha are too faint to matter for where the figure lies.
      if (figure.a[static_cast<size_t>(py * figure.w + px)] < 0.25f) continue;
      // The pixel's centre in design points, with rows turned upwards. For a figure of 100 x 60 at
      // (495, 249) the first pixel is at (445.5, 278.5).
      const float x = at.x - figure.w / 2.0f + px + 0.5f, y = at.y + figure.h / 2.0f - py - 0.5f;
      // On a floor area, and not on the furniture a line stands for (a seat, a board, a table top
      // and the body below it).
      bool floor = false, furniture = false;
      for (const qbdata::SupportSurface& f : tables.surfaces) {
        // Surfaces of this case whose span covers the pixel's x are the ones that can hold or
        // block it.
        if (f.bunch != bunch || x < f.x0 || x > f.x1) continue;
        // A floor area reaches 20 points below its lower edge here, as things a little in front of
        // it still lie on the floor.
        floor = floor || (f.kind == Kind::Floor && y >= f.y0 - 20 && y <= f.y1);
        // A line at y 200 blocks from 150 to 210, and furniture wins where it overlaps a floor
        // area.
        furniture = furniture || (f.isLine() && y >= f.y0 - 50 && y <= f.y0 + 10);
      }
      // One failing pixel settles the answer, and both loops stop on it.
      clear = floor && !furniture && inPlayArea(x, y);
    }
  r.figureClear = clear;
  r.ok = true;
  return r;
}

// Pairs the two lists by index and stops at the shorter one, so both must hold the cases in the
// same order; the case number is taken from scores. A case is ok when both reports are, and a
// failed one is still written with the numbers it has, without its error text or faults.
std::string reportJson(const std::vector<CaseReport>& scores, const std::vector<RoomReport>& rooms) {
  std::ostringstream out;
  out << "[";
  char buf[640];
  for (size_t i = 0; i < scores.size() && i < rooms.size(); ++i) {
    const CaseReport& s = scores[i];
    const RoomReport& r = rooms[i];
    std::snprintf(
        buf, sizeof buf,
        "%s\n  {\"case\": %d, \"ok\": %s, \"clutter\": %d, \"on_theme\": %.3f, \"floor_share\": %.3f, "
        "\"scale_inversions\": %d, \"identical_lookalikes\": %d, \"upright_flat\": %d, "
        "\"target_median\": %.1f, \"clutter_q1\": %.1f, \"clutter_q3\": %.1f, \"target_max\": %.1f, "
        "\"clutter_max\": %.1f, \"lookalikes\": %d, \"in_front\": %d, \"figure_clear\": %s}",
        i ? "," : "", s.bunch, s.ok && r.ok ? "true" : "false", r.clutter, r.onTheme, r.floorShare,
        r.scaleInversions, r.identicalLookalikes, r.uprightFlat, s.targetMedian, s.clutterQ1, s.clutterQ3,
        s.targetMax, s.clutterMax, s.lookAlikeCount, s.frontCount, r.figureClear ? "true" : "false");
    out << buf;
  }
  out << "\n]\n";
  return out.str();
}

}  // namespace qb::hidden
