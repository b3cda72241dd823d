// Splash, main screen, case screen and sub-level pictures, and the title in each language.

#include <cmath>

#include "../../Classes/shell/CaseWords.h"
#include "Generator.h"
#include "SceneProps.h"
#include "TextArt.h"
#include "base/Log.h"

namespace qb::gen {

using namespace art;

namespace {

// A moody desk at night: the backdrop of the splash and the menus.
void noirBackdrop(Context& ctx, Surface& s, uint64_t seed, bool withProps) {
  cairo_t* cr = s.cr();
  Rng rng(seed);
  scene::wallStripes(cr, 0, 0, 1024, 768, hex(0x2a1a22), hex(0x32202a, 0.8), 48);
  scene::nightWindow(cr, 80, 60, 300, 360, hex(0x2a1a10), hex(0x0e1630), hex(0x3a3456), true, rng, 2, 3);
  scene::rainStreaks(cr, 80, 60, 300, 360, rng, 160, 0.35);
  // Venetian blind shadows across the room.
  for (int i = 0; i < 9; ++i) {
    cairo_move_to(cr, 380, 120 + i * 44);
    cairo_line_to(cr, 1024, 260 + i * 56);
    cairo_line_to(cr, 1024, 282 + i * 56);
    cairo_line_to(cr, 380, 138 + i * 44);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 0.85, 0.6, 0.05);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 0, 560, 1024, 208);
  fillVertical(cr, 560, 768, hex(0x4a2a16), hex(0x1e0e06));
  cairo_rectangle(cr, 0, 556, 1024, 14);
  fillVertical(cr, 556, 570, hex(0x8a5a30), hex(0x3a200e));
  if (withProps) {
    scene::prop(ctx, cr, "detective", 880, 440, 230, 0, 0.1);
    scene::prop(ctx, cr, "magnifying-glass-tilted-left", 560, 560, 110, -15, 0.0);
    scene::prop(ctx, cr, "top-hat", 720, 575, 90, 8, 0.1);
    scene::prop(ctx, cr, "file-folder", 430, 610, 100, -6, 0.1);
  }
  scene::lightScene(s, {{560, 470, 420, hex(0xffc070), 1.0}, {230, 240, 300, hex(0x7080d0), 0.5}},
                    hex(0x3a3040), 0.7, seed);
}

TextStyle titleStyle(double size) {
  TextStyle t;
  t.family = "Roboto Slab";
  t.weight = 900;
  t.size = size;
  t.fill = hex(0xfff0b8);
  t.gradientBottom = hex(0xd89a2a);
  t.outline = hex(0x3a1a06);
  t.outlineWidth = 4;
  t.shadow = {0, 0, 0, 0.6};
  t.shadowDx = 4;
  t.shadowDy = 6;
  return t;
}

// The title sign, in the 600 x 240 space of a title picture: a brass-framed plate with the game's
// name in the language (no text on the generic sign).
void titleSign(Context& ctx, cairo_t* cr, const std::string& title, bool withText) {
  PlateStyle st = brassPlate(hex(0x3a1410), hex(0x1a0806), 40, 7);
  plate(cr, 10, 30, 580, 180, st);
  // Magnifier and quill crest on the left.
  Surface crest = ctx.icon("magnifying-glass-tilted-right", 110);
  drawWithShadow(cr, crest, 16, 0, 3, 5, 5, 0.5);
  if (withText) drawText(cr, title, 345, 120, titleStyle(84), 410, 150);
  TextStyle sub;
  sub.family = "Roboto Slab";
  sub.size = 18;
  sub.fill = kBrass;
  sub.letterSpacing = 4;
  drawText(cr, "✦ ✦ ✦", 345, 188, sub);
}

void titlePicture(Context& ctx, const std::string& file, const std::string& title, bool withText) {
  Surface s(600, 240);
  titleSign(ctx, s.cr(), title, withText);
  ctx.save(s, file);
}

// The main screen stands 0.82 of its width about the window centre (the narrow-screen layout); the
// title picture's centre is at (680, 589), y up.
constexpr double kMainSqueeze = 0.82;
constexpr double kTitleX = 680, kTitleY = 589;

}  // namespace

void addScreenJobs(std::vector<Job>& jobs) {
  jobs.push_back([](Context& ctx) {
    Surface s(1024, 768);
    noirBackdrop(ctx, s, 61, true);
    cairo_t* cr = s.cr();
    drawText(cr, "Quillbrook", 512, 300, titleStyle(120), 800);
    TextStyle t;
    t.family = "Roboto Slab";
    t.size = 26;
    t.fill = kCream;
    t.letterSpacing = 6;
    t.shadow = {0, 0, 0, 0.7};
    drawText(cr, "HIDDEN OBJECT MYSTERIES", 512, 400, t);
    ctx.save(s, "splash_morvane.png");
  });
  jobs.push_back([](Context& ctx) {
    Surface s(1024, 768);
    noirBackdrop(ctx, s, 62, true);
    // The empty title sign where the title picture stands on the screen, so a title label shown
    // with the invisible generic picture sits on a plate; a language's own title picture covers it.
    // The background is stretched by as much as the screen is squeezed, so its pixels are the
    // window's.
    cairo_t* cr = s.cr();
    cairo_save(cr);
    cairo_translate(cr, 512 + (kTitleX - 300 - 512) * kMainSqueeze, 768 - kTitleY - 120);
    cairo_scale(cr, kMainSqueeze, 1);
    titleSign(ctx, cr, "", false);
    cairo_restore(cr);
    ctx.save(s, "MainScreen_Bg.png");
  });
  jobs.push_back([](Context& ctx) {
    Surface s(1024, 768);
    cairo_t* cr = s.cr();
    Rng rng(63);
    // Cork evidence board with red string behind the case pictures.
    cairo_rectangle(cr, 0, 0, 1024, 768);
    fillVertical(cr, 0, 768, hex(0x9a7048), hex(0x6a4a2a));
    for (int i = 0; i < 5000; ++i) {
      ellipse(cr, rng.range(0, 1024), rng.range(0, 768), rng.range(0.6, 1.8), rng.range(0.6, 1.8));
      cairo_set_source_rgba(cr, rng.chance(0.5) ? 0.3 : 0.85, rng.chance(0.5) ? 0.18 : 0.6, 0.08, 0.35);
      cairo_fill(cr);
    }
    cairo_rectangle(cr, 0, 0, 1024, 768);
    cairo_rectangle(cr, 1004, 20, -984, 728);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    fillVertical(cr, 0, 768, hex(0x5a3418), hex(0x2a1608));
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_line_width(cr, 3);
    for (int i = 0; i < 6; ++i) {
      cairo_move_to(cr, rng.range(40, 980), rng.range(130, 700));
      cairo_line_to(cr, rng.range(40, 980), rng.range(130, 700));
      cairo_set_source_rgba(cr, 0.7, 0.05, 0.05, 0.55);
      cairo_stroke(cr);
    }
    scene::lightScene(s, {{512, 300, 700, hex(0xffd8a0), 0.9}}, hex(0x6a5a50), 0.55, 63);
    ctx.save(s, "LevelScreenBackground.png");
  });
  jobs.push_back([](Context& ctx) {
    // Play: a green brass plaque with the play sign, which reads in every language. The screen is
    // squeezed to 0.82 of its width, so the sign is drawn that much wider to look equilateral.
    Surface s(220, 110);
    cairo_t* cr = s.cr();
    PlateStyle st = brassPlate(hex(0x2f8a3a), hex(0x134a1a), 40, 6);
    plate(cr, 4, 4, 212, 100, st);
    const double half = 28, depth = half * 1.732 / kMainSqueeze, cx = 114, cy = 54;
    for (int pass = 0; pass < 2; ++pass) {
      const double shift = pass == 0 ? 4 : 0;
      cairo_move_to(cr, cx - depth / 2 + shift, cy - half + shift * 1.5);
      cairo_line_to(cr, cx + depth / 2 + shift, cy + shift * 1.5);
      cairo_line_to(cr, cx - depth / 2 + shift, cy + half + shift * 1.5);
      cairo_close_path(cr);
      if (pass == 0) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_fill(cr);
        continue;
      }
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      fillVertical(cr, cy - half, cy + half, kCream, hex(0xe8c880), true);
      setColor(cr, hex(0x3a1a06));
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
    }
    ctx.save(s, "MainScreen_Play.png");
    Surface h = ctx.icon("backhand-index-pointing-right", 90);
    ctx.save(h, "play-hand.png");
  });
  jobs.push_back([](Context& ctx) {
    // Language: a globe in a brass meridian on a low foot. The picture is centred at (237, 131) but
    // the button's tap area is the box x 207..313, y 164..255 (y up) of its rotated hidden panel, so
    // the canvas reaches up over that box and the globe is drawn inside it, no larger. The screen's
    // 0.82 squeeze is undone in the drawing so the globe looks round.
    Surface s(160, 250);  // x 157..317, y 6..256 on the layer
    cairo_t* cr = s.cr();
    const double cx = 260 - 157, cy = 256 - 216, ry = 34, rx = ry / kMainSqueeze;
    roundRect(cr, cx - 26, cy + ry + 10, 52, 10, 4);
    fillVertical(cr, cy + ry + 10, cy + ry + 20, kBrass, kBrassDark);
    cairo_rectangle(cr, cx - 4, cy + ry, 8, 12);
    fillVertical(cr, cy + ry, cy + ry + 12, kBrass, kBrassDark);
    Surface g = ctx.icon("globe-showing-europe-africa", 128);
    Surface globe(static_cast<int>(2 * rx), static_cast<int>(2 * ry));
    cairo_t* gc = globe.cr();
    cairo_scale(gc, 2 * rx / 128, 2 * ry / 128);
    cairo_set_source_surface(gc, g.get(), 0, 0);
    cairo_paint(gc);
    globe.finishDrawing();
    drawWithShadow(cr, globe, cx - rx, cy - ry, 2, 3, 3, 0.5);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx + 5, ry + 5);
    cairo_arc(cr, 0, 0, 1, M_PI * 0.62, M_PI * 2.38);
    cairo_restore(cr);
    setColor(cr, kBrass);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    ctx.save(s, "MainScreen_Multilanguage.png");
  });
  for (bool on : {true, false}) {
    jobs.push_back([on](Context& ctx) {
      // The sound switch (a speaker) and the music switch (a music note) are placed so low that the
      // lower half of each picture is below the window: each is a brass-rimmed dial on a post that
      // stands up from the bottom edge, drawn high in its picture so the dial is on screen. The music
      // picture is rotated -10 on screen, so its dial sits right of centre to keep clear of the globe.
      struct Switch {
        const char* onFile;
        const char* offFile;
        const char* icon;
        int w, h;
        double cx, cy;
        bool cream;  // a dark icon is painted cream through its shape, so it reads on the dark face
      };
      const Switch switches[] = {{"MainScreen_SoundOn.png", "MainScreen_SoundOff.png", "speaker-high-volume",
                                  140, 150, 51, 55, false},
                                 {"vocal-on.png", "vocal-off.png", "musical-notes", 140, 216, 88, 51, true}};
      for (const Switch& sw : switches) {
        const double r = 45;
        Surface art(sw.w, sw.h);
        cairo_t* cr = art.cr();
        // Post from under the dial down to the picture's bottom edge, shaded as a round rod.
        cairo_rectangle(cr, sw.cx - 6, sw.cy + r - 4, 12, sw.h - (sw.cy + r - 4));
        cairo_pattern_t* rod = cairo_pattern_create_linear(sw.cx - 6, 0, sw.cx + 6, 0);
        cairo_pattern_add_color_stop_rgb(rod, 0, 0.54, 0.38, 0.14);
        cairo_pattern_add_color_stop_rgb(rod, 0.4, 0.96, 0.84, 0.5);
        cairo_pattern_add_color_stop_rgb(rod, 1, 0.42, 0.28, 0.1);
        cairo_set_source(cr, rod);
        cairo_fill(cr);
        cairo_pattern_destroy(rod);
        roundRect(cr, sw.cx - 11, sw.cy + r - 6, 22, 10, 4);
        fillVertical(cr, sw.cy + r - 6, sw.cy + r + 4, kBrass, kBrassDark);
        // Dial: brass rim around a dark face; the face is warm when on and grey when off.
        ellipse(cr, sw.cx, sw.cy, r, r);
        fillVertical(cr, sw.cy - r, sw.cy + r, kBrass, kBrassDark);
        ellipse(cr, sw.cx, sw.cy, r - 6, r - 6);
        if (on)
          fillRadial(cr, sw.cx - 10, sw.cy - 12, r, hex(0x6a2a1c), hex(0x2a0c08));
        else
          fillRadial(cr, sw.cx - 10, sw.cy - 12, r, hex(0x4a4644), hex(0x1c1a1a));
        Surface ic = ctx.icon(sw.icon, 60);
        if (!on) {
          desaturate(ic, 0.9);
          fade(ic, 0.55);
        }
        if (sw.cream) {
          setColor(cr, on ? kCream : hex(0xa8a49c, 0.6));
          cairo_mask_surface(cr, ic.get(), sw.cx - 30, sw.cy - 30);
        } else {
          cairo_set_source_surface(cr, ic.get(), sw.cx - 30, sw.cy - 30);
          cairo_paint(cr);
        }
        // Lamp on the rim: green when on, dark red when off.
        const double lx = sw.cx + r * 0.7, ly = sw.cy - r * 0.7;
        ellipse(cr, lx, ly, 9, 9);
        setColor(cr, kBrassDark);
        cairo_fill(cr);
        ellipse(cr, lx, ly, 6.5, 6.5);
        if (on)
          fillRadial(cr, lx - 2, ly - 2, 7, hex(0xd8ffb0), hex(0x2a9a2a));
        else
          fillRadial(cr, lx - 2, ly - 2, 7, hex(0x8a3030), hex(0x3a0808));
        if (!on) {
          // Red bar across the dial, with a pale edge so it reads on the dark face.
          cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
          const double d = (r - 10) * 0.7071;
          for (int pass = 0; pass < 2; ++pass) {
            cairo_move_to(cr, sw.cx - d, sw.cy - d);
            cairo_line_to(cr, sw.cx + d, sw.cy + d);
            if (pass == 0)
              cairo_set_source_rgba(cr, 1, 0.9, 0.8, 0.9);
            else
              cairo_set_source_rgba(cr, 0.8, 0.08, 0.08, 1);
            cairo_set_line_width(cr, pass == 0 ? 13 : 9);
            cairo_stroke(cr);
          }
        }
        art.finishDrawing();
        Surface s(sw.w, sw.h);
        drawWithShadow(s.cr(), art, 0, 0, 2, 4, 3, 0.5);
        ctx.save(s, on ? sw.onFile : sw.offFile);
      }
    });
  }
  jobs.push_back([](Context& ctx) {
    // Police tape across a corner.
    Surface s(460, 90);
    cairo_t* cr = s.cr();
    cairo_translate(cr, 230, 45);
    cairo_rotate(cr, -0.08);
    cairo_rectangle(cr, -240, -26, 480, 52);
    fillVertical(cr, -26, 26, hex(0xffd83a), hex(0xe0a810));
    cairo_rectangle(cr, -240, -26, 480, 52);
    cairo_clip(cr);
    for (double x = -260; x < 260; x += 36) {
      cairo_move_to(cr, x, -26);
      cairo_line_to(cr, x + 14, -26);
      cairo_line_to(cr, x - 6, 26);
      cairo_line_to(cr, x - 20, 26);
      cairo_close_path(cr);
      cairo_set_source_rgba(cr, 0.08, 0.08, 0.08, 0.9);
      cairo_fill(cr);
    }
    cairo_rectangle(cr, -240, -15, 480, 30);
    setColor(cr, hex(0xffd83a));
    cairo_fill(cr);
    TextStyle t;
    t.family = "Bebas Neue";
    t.size = 26;
    t.fill = hex(0x111111);
    t.letterSpacing = 2;
    drawText(cr, "CRIME SCENE  •  DO NOT CROSS  •  CRIME SCENE", 0, 0, t, 470);
    ctx.save(s, "crime-scene-do-not-cross.png");
  });
  jobs.push_back([](Context& ctx) {
    Surface s(90, 90);
    cairo_t* cr = s.cr();
    PlateStyle st = brassPlate(hex(0x8a1a1a), hex(0x4a0808), 45, 5);
    plate(cr, 3, 3, 84, 84, st);
    cairo_move_to(cr, 56, 26);
    cairo_line_to(cr, 32, 44);
    cairo_line_to(cr, 56, 62);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, kCream);
    cairo_set_line_width(cr, 9);
    cairo_stroke(cr);
    ctx.save(s, "LevelScreen_BackButton.png");
  });
  jobs.push_back([](Context& ctx) {
    Surface s = ctx.icon("locked", 70);
    Surface l(70, 80);
    drawWithShadow(l.cr(), s, 0, 2, 2, 4, 4, 0.6);
    ctx.save(l, "Level_Lock.png");
    for (int i = 1; i <= 2; ++i) {
      Surface d(24, 24);
      cairo_t* cr = d.cr();
      ellipse(cr, 12, 12, 9, 9);
      if (i == 2)
        fillRadial(cr, 10, 9, 11, hex(0xfff0a0), hex(0xc88a10));
      else
        fillRadial(cr, 10, 9, 11, hex(0x8a7a6a), hex(0x3a2e24));
      ctx.save(d, "LevelScreen_dot" + std::to_string(i) + ".png");
    }
    // The level button centres this tray 18 points above its bottom edge and its stars 30 points
    // above it: the tray is drawn in the picture's upper 40 rows (8 to 48 points above the button's
    // bottom, round the stars); the lower rows stay clear.
    Surface sp(140, 60);
    cairo_t* cr = sp.cr();
    roundRect(cr, 2, 2, 136, 36, 18);
    fillVertical(cr, 2, 38, hex(0x2a1608, 0.9), hex(0x120804, 0.9));
    roundRect(cr, 2, 2, 136, 36, 18);
    setColor(cr, kBrass);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    ctx.save(sp, "SubLevel_starpanel.png");
  });
  // Titles: the translated product title where the text part provides one.
  struct Title {
    int id;
    const char* file;
  };
  for (Title t : {Title{2, "Arabic.png"},
                  {10, "German.png"},
                  {13, "English.png"},
                  {15, "Spanish.png"},
                  {19, "French.png"},
                  {21, "Hindi.png"},
                  {26, "Japanese.png"},
                  {29, "Korean.png"},
                  {34, "Dutch.png"},
                  {41, "Russian.png"},
                  {54, "chinese(simplified).png"}}) {
    jobs.push_back([t](Context& ctx) {
      titlePicture(ctx, t.file, ctx.tables.text("QUILLBROOK", t.id, "Quillbrook"), true);
    });
  }
  // The generic title sign carries no text: the game lays the localized title label over it.
  jobs.push_back([](Context& ctx) { titlePicture(ctx, "MainScreen_Title_title.png", "", false); });
}

namespace {

Surface loadPng(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    lumen::logf(lumen::LogLevel::Error, "picgen: cannot read back %s", path.c_str());
    return {};
  }
  return Surface(s);
}

// A client's card in miniature, holding one of the case's objects, centred at (cx, cy).
void miniCard(Context& ctx, cairo_t* cr, int c, int object, double cx, double cy, double w, double h) {
  roundRect(cr, cx - w / 2, cy - h / 2, w, h, 3);
  fillVertical(cr, cy - h / 2, cy + h / 2, hex(0xfaf2dc), hex(0xd8c89e));
  roundRect(cr, cx - w / 2, cy - h / 2, w, h, 3);
  cairo_set_source_rgba(cr, 0.35, 0.2, 0.08, 0.9);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  const auto* def = ctx.tables.caseDef(c);
  if (!def || def->objects.empty()) return;
  const auto& o = def->objects[static_cast<size_t>(object - 1) % def->objects.size()];
  const int side = static_cast<int>(std::min(w, h) - 4);
  Surface icon = ctx.icon(o.icon, side);
  cairo_set_source_surface(cr, icon.get(), cx - icon.width() / 2.0, cy - icon.height() / 2.0);
  cairo_paint(cr);
}

// A row of letters or digits of the case in its glyph material.
// The name's letters lie on a dark strip at the thumbnail's foot, the number's digits on a paper tag
// across its top.
void glyphStrip(cairo_t* cr, int c, const std::string& text, bool tag, double tx, double ty, double tw,
                double th) {
  const double stripH = th * 0.42, top = tag ? ty : ty + th - stripH;
  cairo_rectangle(cr, tx, top, tw, stripH);
  if (tag)
    cairo_set_source_rgba(cr, 0.93, 0.88, 0.74, 0.92);
  else
    cairo_set_source_rgba(cr, 0.05, 0.03, 0.02, 0.72);
  cairo_fill(cr);
  const double gh = stripH - 4, gw = gh * 50.0 / 58.0;
  const double x0 = tx + (tw - gw * static_cast<double>(text.size())) / 2;
  for (size_t i = 0; i < text.size(); ++i) {
    Surface g = glyphArt(c, text[i]);
    cairo_save(cr);
    cairo_translate(cr, x0 + gw * static_cast<double>(i), top + 2);
    cairo_scale(cr, gw / g.width(), gh / g.height());
    cairo_set_source_surface(cr, g.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
}

// What a level's mode looks like, drawn over its thumbnail: the clients' cards (classic), the
// spotlight in the dark (spotlight), the name's letters (name), the number's digits (number) and a
// single card over the dimmed scene (one at a time).
void modeMark(Context& ctx, cairo_t* cr, int c, int level, double tx, double ty, double tw, double th) {
  cairo_save(cr);
  cairo_rectangle(cr, tx, ty, tw, th);
  cairo_clip(cr);
  switch (level) {
    case 1:
      for (int k = 0; k < 3; ++k) miniCard(ctx, cr, c, k + 1, tx + 15, ty + 15 + k * 28, 26, 24);
      break;
    case 2: {
      const double cx = tx + tw * 0.62, cy = ty + th * 0.48, r = th * 0.3;
      cairo_rectangle(cr, tx, ty, tw, th);
      cairo_arc_negative(cr, cx, cy, r, 2 * M_PI, 0);
      cairo_set_source_rgba(cr, 0.02, 0.015, 0.03, 0.72);
      cairo_fill(cr);
      cairo_arc(cr, cx, cy, r + 1.5, 0, 2 * M_PI);
      setColor(cr, hex(0xd8b060));
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
      cairo_move_to(cr, cx + r * 0.75, cy + r * 0.75);
      cairo_line_to(cr, cx + r * 1.35, cy + r * 1.35);
      setColor(cr, hex(0x4a2010));
      cairo_set_line_width(cr, 5);
      cairo_stroke(cr);
      break;
    }
    case 3:
      if (const auto* name = casewords::nameOfCase(c))
        glyphStrip(cr, c, std::string(name->text.substr(0, 4)), false, tx, ty, tw, th);
      break;
    case 4:
      glyphStrip(cr, c, std::string(casewords::numberOfCase(c).substr(0, 4)), true, tx, ty, tw, th);
      break;
    default:
      cairo_rectangle(cr, tx, ty, tw, th);
      cairo_set_source_rgba(cr, 0.02, 0.015, 0.03, 0.5);
      cairo_fill(cr);
      miniCard(ctx, cr, c, 1, tx + tw / 2, ty + th / 2, 44, 40);
      break;
  }
  cairo_restore(cr);
}

// A polaroid-like case card: the scene thumbnail on cream paper with a pin.
void caseCard(Context& ctx, int c, int w, int h, const std::string& name, int level) {
  Surface bg = loadPng(ctx.outDir + "/View" + std::to_string(c) + "_Background.png");
  if (!bg.valid()) {
    ++ctx.failures;
    return;
  }
  Surface s(w, h);
  cairo_t* cr = s.cr();
  roundRect(cr, 6, 8, w - 10, h - 12, 6);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
  cairo_fill(cr);
  roundRect(cr, 3, 3, w - 10, h - 12, 6);
  fillVertical(cr, 3, h, hex(0xfaf2dc), hex(0xe0d2ae));
  // Title band: the case screen writes its white caption at (width / 3, height / 1.12) from the
  // bottom, so the band behind it is dark.
  double bandTop = 7, bandBottom = h - h / 1.12 + 15;
  if (level == 0) {
    roundRect(cr, 7, bandTop, w - 18, bandBottom - bandTop, 4);
    fillVertical(cr, bandTop, bandBottom, hex(0x5a2a14), hex(0x2a1208));
  }
  // Thumbnail: the scene's visible 784 x 768 part, right of the HUD column.
  double tx = 14, ty = level == 0 ? bandBottom + 5 : 38, tw = w - 32, th = h - (level == 0 ? ty + 62 : 110);
  cairo_save(cr);
  cairo_rectangle(cr, tx, ty, tw, th);
  cairo_clip(cr);
  double sc = std::max(tw / 784.0, th / 768.0);
  double margin = (bg.height() - 768) / 2.0;
  cairo_translate(cr, tx + tw / 2 - (240 + 392) * sc, ty + th / 2 - (384 + margin) * sc);
  cairo_scale(cr, sc, sc);
  cairo_set_source_surface(cr, bg.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
  cairo_paint(cr);
  cairo_restore(cr);
  if (level > 0) modeMark(ctx, cr, c, level, tx, ty, tw, th);
  cairo_rectangle(cr, tx, ty, tw, th);
  cairo_set_source_rgba(cr, 0.2, 0.1, 0.05, 0.6);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // Red pin: top right on a case card (clear of the caption), top centre on a level card.
  double pinX = level == 0 ? w - 26.0 : w / 2.0, pinY = level == 0 ? (bandTop + bandBottom) / 2 : 18;
  ellipse(cr, pinX, pinY, 8, 8);
  fillRadial(cr, pinX - 2, pinY - 3, 9, hex(0xff6a5a), hex(0x8a0a0a));
  if (level > 0) {
    // Mode badge of a level: its number in a brass disc in the top-left corner, clear of the lock
    // (centred on the button) and of the stars (at its bottom).
    double bx = 24, by = 20;
    ellipse(cr, bx, by, 14, 14);
    fillRadial(cr, bx - 3, by - 3, 16, kBrass, kBrassDark);
    TextStyle t;
    t.family = "Roboto Slab";
    t.weight = 900;
    t.size = 18;
    t.fill = hex(0x3a1a06);
    drawText(cr, std::to_string(level), bx, by, t);
  }
  ctx.save(s, name);
}

}  // namespace

void addSecondPhaseJobs(std::vector<Job>& jobs) {
  for (int c = 1; c <= 10; ++c) {
    jobs.push_back([c](Context& ctx) {
      caseCard(ctx, c, 196, 240, "LevelScreen_Level_" + std::to_string(c) + ".png", 0);
    });
    for (int l = 1; l <= 5; ++l)
      jobs.push_back([c, l](Context& ctx) {
        caseCard(ctx, c, 160, 196, "SubLevel_" + std::to_string(c) + "_" + std::to_string(l) + ".png", l);
      });
  }
  jobs.push_back([](Context& ctx) {
    Surface s(512, 384);
    Surface src = loadPng(ctx.outDir + "/splash_morvane.png");
    if (!src.valid()) return;
    cairo_t* cr = s.cr();
    cairo_scale(cr, 0.5, 0.5);
    cairo_set_source_surface(cr, src.get(), 0, 0);
    cairo_paint(cr);
    ctx.save(s, "Image_Save.png");
  });
  addSheetJobs(jobs);
}

}  // namespace qb::gen
