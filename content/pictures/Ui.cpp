// HUD, client card, popups, shop, tutorial and spotlight pictures.

#include <array>
#include <cmath>
#include <functional>

#include "Generator.h"
#include "TextArt.h"

namespace qb::gen {

using namespace art;

namespace {

// House style: dark walnut plates with brass rims, cream text, teal-green and oxblood accents.
const Rgba kWalnutTop = hex(0x6b4326), kWalnutBottom = hex(0x2e1a0c);
// How much of the room outside the spotlight window its surround takes away (the rest shows).
constexpr double kSpotlightSurround = 0.5;
PlateStyle walnut(double radius = 16) {
  return brassPlate(kWalnutTop, kWalnutBottom, radius);
}

PlateStyle coloured(uint32_t top, uint32_t bottom, double radius = 16) {
  PlateStyle st = walnut(radius);
  st.top = hex(top);
  st.bottom = hex(bottom);
  return st;
}

Surface plateOnly(int w, int h, const PlateStyle& st) {
  Surface s(w, h);
  plate(s.cr(), 3, 2, w - 6, h - 6, st);
  return s;
}

void iconOn(Context& ctx, cairo_t* cr, const std::string& icon, double cx, double cy, int size) {
  Surface ic = ctx.icon(icon, size, false);
  drawWithShadow(cr, ic, cx - size / 2.0, cy - size / 2.0, 1, 2, 3, 0.45);
}

TextStyle creamText(double size) {
  TextStyle t;
  t.family = "Roboto Slab";
  t.size = size;
  t.fill = kCream;
  t.outline = hex(0x2a1606);
  t.outlineWidth = 1.5;
  t.shadow = {0, 0, 0, 0.5};
  return t;
}

// A round brass button face with a coloured enamel centre.
Surface roundButton(int d, Rgba enamel, double rim = 5) {
  Surface s(d, d);
  cairo_t* cr = s.cr();
  double r = d / 2.0 - 2;
  ellipse(cr, d / 2.0 + 1, d / 2.0 + 2, r, r);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
  cairo_fill(cr);
  ellipse(cr, d / 2.0, d / 2.0, r, r);
  fillVertical(cr, 0, d, kBrass, kBrassDark);
  ellipse(cr, d / 2.0, d / 2.0, r - rim, r - rim);
  fillRadial(cr, d * 0.42, d * 0.36, r, enamel.lighter(0.25), enamel.darker(0.45));
  ellipse(cr, d / 2.0, d * 0.36, r * 0.62, r * 0.34);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
  cairo_fill(cr);
  return s;
}

void starShape(Surface& s, bool shadow) {
  cairo_t* cr = s.cr();
  double w = s.width(), cx = w / 2, cy = s.height() / 2 + w * 0.04;
  double ro = w * 0.47, ri = w * 0.21;
  if (shadow) {
    star(cr, cx, cy, ro, ri, 5);
    setColor(cr, hex(0x1e120a, 0.75));
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.55, 0.42, 0.25, 0.7);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    return;
  }
  star(cr, cx + 2, cy + 4, ro, ri, 5);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_fill(cr);
  star(cr, cx, cy, ro, ri, 5);
  fillVertical(cr, cy - ro, cy + ro, hex(0xfff2a0), hex(0xe08a10), true);
  setColor(cr, hex(0x8a4a08));
  cairo_set_line_width(cr, std::max(1.5, w * 0.025));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  star(cr, cx - w * 0.03, cy - w * 0.05, ro * 0.55, ri * 0.55, 5);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
  cairo_fill(cr);
}

// Dark overlay with a soft, ringed hole: the tutorial highlight. (hx, hy) is the hole centre
// relative to the picture centre in design points (y up).
// A tutorial overlay: dark, with holes where the explained HUD parts are (picture centre = overlay
// position; holes relative to it in design points, y up: dx, dy, rx, ry; a card-shaped hole when
// `cards`), a golden ring round each, and whatever `extra` draws with the picture's centre at the
// origin (y down).
void hintOverlay(Context& ctx, const std::string& name, std::vector<std::array<double, 4>> holes,
                 bool cards = false, const std::function<void(cairo_t*)>& extra = {}) {
  const int w = 1440, h = 1400;
  Surface s(w, h);
  cairo_t* cr = s.cr();
  cairo_set_source_rgba(cr, 0.02, 0.01, 0.03, 0.92);
  cairo_paint(cr);
  for (const auto& hole : holes) {
    double cx = w / 2.0 + hole[0], cy = h / 2.0 - hole[1], rx = hole[2], ry = hole[3];
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    if (cards) {
      roundRect(cr, cx - rx, cy - ry, 2 * rx, 2 * ry, 12);
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
      cairo_fill(cr);
    } else {
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, rx, ry);
      cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0.0, 0, 0, 1.0);
      cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 1);
      cairo_pattern_add_color_stop_rgba(p, 0.82, 0, 0, 0, 1);
      cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
      cairo_set_source(cr, p);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
    }
    cairo_restore(cr);
    // Golden ring round the highlighted part.
    cairo_save(cr);
    if (cards) {
      roundRect(cr, cx - rx, cy - ry, 2 * rx, 2 * ry, 12);
    } else {
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, rx, ry);
      cairo_arc(cr, 0, 0, 0.97, 0, 2 * M_PI);
    }
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 0.85, 0.4, 0.9);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
  }
  if (extra) {
    cairo_save(cr);
    cairo_translate(cr, w / 2.0, h / 2.0);
    extra(cr);
    cairo_restore(cr);
  }
  ctx.save(s, name);
}

}  // namespace

void addUiJobs(std::vector<Job>& jobs) {
  // HUD column: a tall walnut panel behind the clients and a tray for the powers.
  jobs.push_back([](Context& ctx) {
    Surface portrait(240, 780);
    cairo_t* cr = portrait.cr();
    cairo_rectangle(cr, 0, 0, 240, 780);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 240, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.16, 0.09, 0.05, 0.97);
    cairo_pattern_add_color_stop_rgba(p, 0.85, 0.26, 0.15, 0.08, 0.94);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.1, 0.05, 0.02, 0.97);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    Rng rng(77);
    for (int i = 0; i < 40; ++i) {
      double x = rng.range(0, 230);
      cairo_move_to(cr, x, 0);
      cairo_curve_to(cr, x + rng.range(-8, 8), 260, x + rng.range(-8, 8), 520, x + rng.range(-6, 6), 780);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.08);
      cairo_set_line_width(cr, rng.range(0.5, 2));
      cairo_stroke(cr);
    }
    // Brass edge on the scene side.
    cairo_rectangle(cr, 232, 0, 8, 780);
    fillVertical(cr, 0, 780, kBrass, kBrassDark);
    cairo_rectangle(cr, 229, 0, 3, 780);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_fill(cr);
    Surface s = quarterTurnLeft(portrait);
    ctx.save(s, "BottomPanel2.png");
  });
  jobs.push_back([](Context& ctx) {
    Surface portrait(240, 568);
    cairo_t* cr = portrait.cr();
    // Leather tray under the power buttons (the lowest 300 points of the column).
    roundRect(cr, 8, 568 - 300, 222, 292, 18);
    fillVertical(cr, 268, 568, hex(0x3a2414), hex(0x1e1008));
    roundRect(cr, 14, 274, 210, 280, 14);
    cairo_set_source_rgba(cr, 0.95, 0.8, 0.45, 0.6);
    cairo_set_line_width(cr, 2);
    cairo_set_dash(cr, std::array<double, 2>{6, 4}.data(), 2, 0);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    Surface s = quarterTurnLeft(portrait);
    ctx.save(s, "BottomPanel.png");
  });
  jobs.push_back([](Context& ctx) {
    // The letter levels' card on the HUD column, under the word: kraft paper pinned at the top. Its
    // tone lies between the pale letters still to find and the dark brown of the found ones, so
    // both read on it (about 3.4:1 and 3.9:1 of contrast).
    const int w = 216, h = 270;
    Surface card(w, h);
    cairo_t* cr = card.cr();
    Rng rng(91);
    roundRect(cr, 3, 6, w - 6, h - 9, 6);
    fillVertical(cr, 6, h - 3, hex(0xb68a58), hex(0xa67a4c), true);
    cairo_clip(cr);
    for (int i = 0; i < 900; ++i) {
      const double x = rng.range(0, w), y = rng.range(0, h), len = rng.range(2, 7);
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x + len, y + rng.range(-1.5, 1.5));
      const bool light = rng.chance(0.5);
      cairo_set_source_rgba(cr, light ? 0.85 : 0.35, light ? 0.7 : 0.24, light ? 0.5 : 0.12, 0.18);
      cairo_set_line_width(cr, rng.range(0.4, 1.0));
      cairo_stroke(cr);
    }
    cairo_reset_clip(cr);
    roundRect(cr, 3, 6, w - 6, h - 9, 6);
    cairo_set_source_rgba(cr, 0.3, 0.18, 0.08, 0.6);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // A brass pin at the top.
    ellipse(cr, w / 2.0, 14, 7, 7);
    fillRadial(cr, w / 2.0 - 2, 12, 8, kBrass, kBrassDark);
    card.finishDrawing();
    Surface s(w + 8, h + 8);
    drawWithShadow(s.cr(), card, 2, 0, 2, 4, 4, 0.55);
    ctx.save(s, "Letters_Card.png");
  });
  jobs.push_back([](Context& ctx) {
    Surface s = roundButton(64, hex(0x1f5a5a));
    ctx.save(s, "Power_Circle_Big.png");
  });
  jobs.push_back([](Context& ctx) {
    Surface s = roundButton(24, hex(0x8a1a1a), 2);
    ctx.save(s, "Power_Circle_Small.png");
  });
  static const char* powerIcons[] = {"light-bulb", "flashlight", "eyes",
                                     "snowflake",  "magic-wand", "stopwatch"};
  for (int i = 1; i <= 6; ++i) {
    jobs.push_back([i](Context& ctx) {
      Surface s(40, 40);
      iconOn(ctx, s.cr(), powerIcons[i - 1], 20, 20, 34);
      ctx.save(s, "Power_" + std::to_string(i) + ".png");
      Surface big(56, 56);
      iconOn(ctx, big.cr(), powerIcons[i - 1], 28, 28, 48);
      ctx.save(big, "PlayareaShop_Power_" + std::to_string(i) + ".png");
    });
  }
  jobs.push_back([](Context& ctx) {
    Surface s = plateOnly(150, 50, walnut(20));
    ctx.save(s, "PauseButton_Coin_Bg.png");
    // Wide enough that the clock icon (at width / 2.3) clears the widest clock text (at width / 1.5).
    Surface t = plateOnly(260, 50, walnut(20));
    ctx.save(t, "Timer_Bg.png");
    Surface c = plateOnly(230, 50, walnut(20));
    ctx.save(c, "CustomerNo_Bg.png");
  });
  jobs.push_back([](Context& ctx) {
    Surface s = roundButton(130, hex(0x7a1a1a), 12);
    cairo_t* cr = s.cr();
    for (double x : {48.0, 70.0}) {
      roundRect(cr, x, 38, 14, 54, 4);
      setColor(cr, kCream);
      cairo_fill(cr);
    }
    ctx.save(s, "Pause_Button.png");
  });
  jobs.push_back([](Context& ctx) {
    Surface s = ctx.icon("coin", 24);
    ctx.save(s, "Playarea_Coin.png");
    Surface a = ctx.icon("coin", 32);
    ctx.save(a, "PlayareaShop_coin.png");
    Surface t = ctx.icon("stopwatch", 30);
    ctx.save(t, "HUDLayerTimerIcon.png");
  });
  jobs.push_back([](Context& ctx) {
    // Gilt frame round the scene: thin edges, ornate corners, open middle.
    Surface s(1024, 768);
    cairo_t* cr = s.cr();
    cairo_rectangle(cr, 0, 0, 1024, 768);
    cairo_rectangle(cr, 1024 - 9, 9, -(1024 - 18), 768 - 18);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    fillVertical(cr, 0, 768, kBrass, kBrassDark);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_rectangle(cr, 9.5, 9.5, 1005, 749);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1024.0, 0.0}, {0.0, 768.0}, {1024.0, 768.0}}) {
      ellipse(cr, x, y, 34, 34);
      fillRadial(cr, x, y, 34, kBrass, kBrassDark);
      ellipse(cr, x, y, 20, 20);
      setColor(cr, hex(0x5a1a1a));
      cairo_fill(cr);
    }
    ctx.save(s, "Playarea_Bg_Frame.png");
  });
  jobs.push_back([](Context& ctx) {
    Surface f(170, 20);
    cairo_t* cr = f.cr();
    roundRect(cr, 1, 1, 168, 18, 9);
    fillVertical(cr, 0, 20, kBrass, kBrassDark);
    roundRect(cr, 5, 4, 160, 12, 6);
    setColor(cr, hex(0x1a0e06));
    cairo_fill(cr);
    ctx.save(f, "Progress1.png");
    Surface b(160, 12);
    cr = b.cr();
    roundRect(cr, 0, 0, 160, 12, 6);
    fillVertical(cr, 0, 12, hex(0x9af0c0), hex(0x1a9a5a));
    cairo_rectangle(cr, 4, 2, 152, 3);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_fill(cr);
    ctx.save(b, "Progress2.png");
  });
  jobs.push_back([](Context& ctx) {
    // Client card: a parchment ticket with a brass rim; the character stands on its left.
    Surface s(210, 92);
    cairo_t* cr = s.cr();
    PlateStyle st = coloured(0xf4e2b8, 0xc8a877, 14);
    st.rimWidth = 3.5;
    plate(cr, 2, 2, 206, 88, st);
    roundRect(cr, 104, 12, 94, 60, 10);
    cairo_set_source_rgba(cr, 0.4, 0.25, 0.1, 0.18);
    cairo_fill(cr);
    ctx.save(s, "SIngle_Customer_Box.png");
  });

  // Popups.
  jobs.push_back([](Context& ctx) {
    Surface s(1024, 768);
    cairo_t* cr = s.cr();
    cairo_set_source_rgba(cr, 0.03, 0.02, 0.01, 0.62);
    cairo_paint(cr);
    ctx.save(s, "Complete_PopupBg.png");
  });
  auto panel = [](int w, int h, const std::string& name) {
    return [w, h, name](Context& ctx) {
      Surface s(w, h);
      cairo_t* cr = s.cr();
      PlateStyle st = walnut(30);
      st.rimWidth = 8;
      plate(cr, 4, 4, w - 8, h - 8, st);
      // Inner leather field with stitching.
      roundRect(cr, 26, 26, w - 52, h - 58, 20);
      fillVertical(cr, 26, h - 32, hex(0x4a2c18), hex(0x2a170a));
      roundRect(cr, 34, 34, w - 68, h - 74, 16);
      cairo_set_source_rgba(cr, 0.95, 0.8, 0.45, 0.5);
      cairo_set_line_width(cr, 2);
      const double dash[] = {8, 5};
      cairo_set_dash(cr, dash, 2, 0);
      cairo_stroke(cr);
      ctx.save(s, name);
    };
  };
  jobs.push_back(panel(640, 520, "LevelComplete_Popup.png"));
  jobs.push_back(panel(600, 400, "LevelComplete_popup_levelpause.png"));
  jobs.push_back(panel(560, 460, "PlayareaShop_popup.png"));
  jobs.push_back(panel(600, 560, "StoryBoard.png"));
  jobs.push_back(panel(900, 600, "SubLevel_Popup.png"));
  jobs.push_back([](Context& ctx) {
    Surface s(720, 680);
    cairo_t* cr = s.cr();
    PlateStyle st = walnut(30);
    st.rimWidth = 8;
    plate(cr, 4, 4, 712, 672, st);
    roundRect(cr, 30, 30, 660, 612, 18);
    fillVertical(cr, 30, 642, hex(0x3a2414), hex(0x1e1008));
    ctx.save(s, "PopUp_Box.png");
  });
  struct Btn {
    const char* name;
    const char* icon;
    uint32_t top, bottom;
  };
  for (Btn b : {Btn{"LevelComplete_Reply.png", "counterclockwise-arrows-button", 0x2f7a8a, 0x144050},
                Btn{"LevelComplete_Menu.png", "house", 0x7a5a2a, 0x3a2410},
                Btn{"LevelComplete_Resume.png", "play-button", 0x3a8a3a, 0x1a4a1a}}) {
    jobs.push_back([b](Context& ctx) {
      Surface s(110, 90);
      cairo_t* cr = s.cr();
      plate(cr, 3, 2, 104, 84, coloured(b.top, b.bottom, 22));
      iconOn(ctx, cr, b.icon, 55, 42, 50);
      ctx.save(s, b.name);
    });
  }
  jobs.push_back([](Context& ctx) {
    Surface s = plateOnly(360, 64, coloured(0x8a1a1a, 0x4a0a0a, 26));
    ctx.save(s, "LevelComplete_TextBg.png");
    Surface t = plateOnly(200, 60, walnut(24));
    ctx.save(t, "LevelComplete_TimeBg.png");
    Surface c = plateOnly(200, 60, walnut(24));
    iconOn(ctx, c.cr(), "coin", 34, 29, 34);
    ctx.save(c, "LevelComplete_CoingBg.png");
  });
  for (int i = 1; i <= 3; ++i) {
    jobs.push_back([i](Context& ctx) {
      Surface m(130, 130);
      starShape(m, false);
      ctx.save(m, "LevelComplete_Star" + std::to_string(i) + "Main.png");
      Surface sh(130, 130);
      starShape(sh, true);
      ctx.save(sh, "LevelComplete_Star" + std::to_string(i) + "Shadow.png");
    });
  }
  jobs.push_back([](Context& ctx) {
    // 30 points: the three stars of a 160-point level button sit about 32 points apart.
    Surface s(30, 30);
    starShape(s, false);
    ctx.save(s, "LevelScreen_Star.png");
  });
  // Shop.
  jobs.push_back([](Context& ctx) {
    // A red round button with a cream cross from (lo, lo) to (hi, hi).
    auto closeButton = [](int diameter, double rimWidth, double lineWidth, double lo, double hi) {
      Surface s = roundButton(diameter, hex(0x8a1a1a), rimWidth);
      cairo_t* cr = s.cr();
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_width(cr, lineWidth);
      setColor(cr, kCream);
      cairo_move_to(cr, lo, lo);
      cairo_line_to(cr, hi, hi);
      cairo_move_to(cr, hi, lo);
      cairo_line_to(cr, lo, hi);
      cairo_stroke(cr);
      return s;
    };
    Surface shopClose = closeButton(56, 5, 6, 19, 37);
    ctx.save(shopClose, "ShopScreen_close.png");
    Surface popupClose = closeButton(64, 6, 7, 21, 43);
    ctx.save(popupClose, "PopUp_Close.png");
  });
  jobs.push_back([](Context& ctx) {
    Surface s = plateOnly(200, 64, coloured(0xf8dc8a, 0xc89a3a, 24));
    ctx.save(s, "PlayareaShop_coins.png");
    Surface t = plateOnly(160, 56, walnut(22));
    ctx.save(t, "PlayareaShop_total-coin.png");
    Surface h = plateOnly(120, 80, coloured(0x1f5a5a, 0x0e2e2e, 20));
    ctx.save(h, "PlayareaShop_hint.png");
  });

  // Tutorial: overlays with holes where the explained HUD parts are. Picture centre = overlay
  // position; holes are given relative to it (design points, y up): dx, dy, rx, ry.
  jobs.push_back([](Context& ctx) {
    // All four clients of the find panel, one card-shaped hole each, from the overlay at (700, 452).
    std::vector<std::array<double, 4>> clients;
    for (auto [x, y] : {std::pair{113.0, 655.0}, {115.0, 555.0}, {115.0, 455.0}, {113.0, 355.0}})
      clients.push_back({x - 700.0, y - 452.0, 106, 46});
    hintOverlay(ctx, "HintOverLay_1.png", clients, true);
  });
  jobs.push_back([](Context& ctx) {
    // Power meter below the power buttons, overlay at (680, 452). The bar is hidden while no power
    // runs, so the overlay draws the meter itself at (92, 96), half full.
    const double mx = 92 - 680.0, my = -(96 - 452.0);
    hintOverlay(ctx, "HintOverLay_2.png", {{92 - 680.0, 96 - 452.0, 105, 26}}, false, [mx, my](cairo_t* cr) {
      roundRect(cr, mx - 85, my - 10, 170, 20, 9);
      fillVertical(cr, my - 10, my + 10, kBrass, kBrassDark);
      roundRect(cr, mx - 80, my - 6, 160, 12, 6);
      setColor(cr, hex(0x1a0e06));
      cairo_fill(cr);
      roundRect(cr, mx - 80, my - 6, 96, 12, 6);
      fillVertical(cr, my - 6, my + 6, hex(0x9af0c0), hex(0x1a9a5a));
    });
  });
  jobs.push_back([](Context& ctx) {
    // Clients counter, overlay at (684, 152).
    hintOverlay(ctx, "HintOverLay_3.png", {{124 - 684.0, 741 - 152.0, 135, 36}});
  });
  jobs.push_back([](Context& ctx) {
    hintOverlay(ctx, "HintOverLay_4.png", {{567 - 684.0, 741 - 152.0, 145, 36}});
  });
  jobs.push_back([](Context& ctx) {
    hintOverlay(ctx, "HintOverLay_5.png", {{877 - 684.0, 741 - 152.0, 90, 36}});
  });
  jobs.push_back([](Context& ctx) {
    // One power button: power i's overlay position is its button shifted by (490, -44). A golden
    // arrow from below on the right points at it.
    hintOverlay(ctx, "HintOverLay_6.png", {{-490, 44, 40, 40}}, false, [](cairo_t* cr) {
      const double bx = -490, by = -44;  // the button's centre in picture pixels
      cairo_move_to(cr, bx + 86, by + 74);
      cairo_line_to(cr, bx + 44, by + 38);
      cairo_set_source_rgba(cr, 1, 0.85, 0.4, 0.95);
      cairo_set_line_width(cr, 7);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_stroke(cr);
      cairo_move_to(cr, bx + 31, by + 27);
      cairo_line_to(cr, bx + 57, by + 30);
      cairo_line_to(cr, bx + 36, by + 50);
      cairo_close_path(cr);
      cairo_fill(cr);
    });
  });
  jobs.push_back([](Context& ctx) {
    // Speech bubble: a 300-point body above a 40-point tail at the bottom centre (the tutorial flips it
    // vertically for the HUD's top row). The body is tall enough for five wrapped lines above the OK
    // button, which the tutorial puts 90 to 110 points above the bubble's bottom edge.
    const double W = 300, H = 340, body = H - 44;
    Surface s(static_cast<int>(W), static_cast<int>(H));
    cairo_t* cr = s.cr();
    auto shape = [&](double o) {
      cairo_new_path(cr);
      roundRect(cr, 4 + o, 4 + o, W - 12, body, 26);
      cairo_move_to(cr, W / 2 - 22 + o, body + o);
      cairo_line_to(cr, W / 2 - 2 + o, H - 4 + o);
      cairo_line_to(cr, W / 2 + 20 + o, body + o);
      cairo_close_path(cr);
    };
    shape(2);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_fill(cr);
    shape(0);
    fillVertical(cr, 4, H - 4, hex(0x5a3820), hex(0x2a160a), true);
    setColor(cr, kBrass);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    ctx.save(s, "HintPlayarea_popup1.png");
  });
  jobs.push_back([](Context& ctx) {
    Surface s = plateOnly(110, 44, coloured(0x3a8a3a, 0x1a4a1a, 18));
    ctx.save(s, "HintPlayarea_ok.png");
    Surface o = plateOnly(150, 56, coloured(0xf8dc8a, 0xc89a3a, 22));
    ctx.save(o, "EnterName_Ok.png");
  });

  // Spotlight of the grid mode: the window (opaque disc) and its magnifying-glass frame with the
  // surround. The frame
  // is drawn 45 points below the window centre and stretched 1.2 times vertically.
  jobs.push_back([](Context& ctx) {
    Surface m(260, 260);
    cairo_t* cr = m.cr();
    ellipse(cr, 130, 130, 125, 125);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    ctx.save(m, "worldmapmask.png");
    // The frame carries the dark surround that dims the room outside the window: large enough to
    // cover the play area wherever the window goes (its centre stays within x 310..920, y 75..676, the
    // frame 45 points lower, so the frame's centre reaches 920 points from either side and 733
    // points from the top once stretched). One flat colour outside the ring keeps the picture cheap
    // to store, and its clear lens lets the renderer skip the window.
    const double W = 1840, H = 1232, scaleY = 1.2;
    Surface g(static_cast<int>(W), static_cast<int>(H));
    cr = g.cr();
    double cx = W / 2, cy = H / 2 - 45 / scaleY;  // window centre in picture pixels
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, 1, 1 / scaleY);
    cairo_rectangle(cr, -cx, -cy * scaleY, W, H * scaleY);
    cairo_arc_negative(cr, 0, 0, 132, 2 * M_PI, 0);
    cairo_set_source_rgba(cr, 0.02, 0.015, 0.03, kSpotlightSurround);
    cairo_fill(cr);
    // Handle towards the lower right.
    cairo_save(cr);
    cairo_rotate(cr, M_PI / 5);
    roundRect(cr, -16, 132, 32, 150, 12);
    fillVertical(cr, 132, 282, hex(0x5a2a14), hex(0x2a1006));
    cairo_rectangle(cr, -19, 128, 38, 22);
    fillVertical(cr, 128, 150, kBrass, kBrassDark);
    cairo_restore(cr);
    // Ring.
    cairo_arc(cr, 0, 0, 141, 0, 2 * M_PI);
    cairo_arc_negative(cr, 0, 0, 124, 2 * M_PI, 0);
    cairo_pattern_t* p = cairo_pattern_create_linear(-140, -140, 140, 140);
    cairo_pattern_add_color_stop_rgb(p, 0, 1, 0.9, 0.55);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.62, 0.45, 0.16);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.95, 0.8, 0.45);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // A glint on the glass; the rest of the lens stays clear.
    cairo_arc(cr, -40, -50, 60, M_PI, 1.5 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    cairo_restore(cr);
    ctx.save(g, "GridView_Grid.png");
  });

  // The player's lens: a brass rim round a clear glass, as wide as the lens. The magnified disc
  // reaches the picture's edge, so the rim covers its border; a faint glint sits on the glass.
  jobs.push_back([](Context& ctx) {
    const double D = 256, c = D / 2;
    Surface s(static_cast<int>(D), static_cast<int>(D));
    cairo_t* cr = s.cr();
    cairo_arc(cr, c, c, c - 1, 0, 2 * M_PI);
    cairo_arc_negative(cr, c, c, c - 13, 2 * M_PI, 0);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, D, D);
    cairo_pattern_add_color_stop_rgb(p, 0, kBrass.r, kBrass.g, kBrass.b);
    cairo_pattern_add_color_stop_rgb(p, 0.55, kBrassDark.r, kBrassDark.g, kBrassDark.b);
    cairo_pattern_add_color_stop_rgb(p, 1, kBrass.r, kBrass.g, kBrass.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // A dark line on each edge of the rim, so it reads on light and dark scenes.
    cairo_set_source_rgba(cr, 0.16, 0.09, 0.03, 0.8);
    cairo_set_line_width(cr, 2);
    cairo_arc(cr, c, c, c - 2, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, c - 13, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, c - 30, 1.05 * M_PI, 1.45 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 7);
    cairo_stroke(cr);
    ctx.save(s, "Lens_Rim.png");
  });
  jobs.push_back([](Context& ctx) {
    for (bool vertical : {false, true}) {
      Surface s(11, 11);
      cairo_t* cr = s.cr();
      roundRect(cr, 0.5, 0.5, 10, 10, 5);
      cairo_set_source_rgba(cr, 0.95, 0.85, 0.6, 0.85);
      cairo_fill(cr);
      ctx.save(s, vertical ? "scrollbar_vertical.png" : "scrollbar_horizontal.png");
    }
    // Language list row: a cream card with a brass rim on the walnut list, light enough for the
    // black code and name.
    Surface r(580, 70);
    cairo_t* cr = r.cr();
    roundRect(cr, 3, 5, 574, 62, 14);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
    cairo_fill(cr);
    roundRect(cr, 2, 2, 576, 62, 14);
    fillVertical(cr, 2, 64, kBrass, kBrassDark);
    roundRect(cr, 5, 5, 570, 56, 11);
    fillVertical(cr, 5, 61, hex(0xfff4d8), hex(0xe6d2a6));
    roundRect(cr, 5, 5, 570, 56, 11);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    ctx.save(r, "RoundBox.png");
    Surface d(100, 32);
    cr = d.cr();
    cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
    cairo_paint(cr);
    ctx.save(d, "MAIN_DUMMY_Panel.png");
  });
  jobs.push_back([](Context& ctx) {
    // The mark on the language list's row of the language in use: a brass seal with a tick.
    Surface s(56, 56);
    cairo_t* cr = s.cr();
    cairo_arc(cr, 28, 29, 25, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_fill(cr);
    cairo_arc(cr, 28, 27, 24, 0, 2 * M_PI);
    fillVertical(cr, 3, 51, hex(0xf3d98a), hex(0xb8862f));
    cairo_arc(cr, 28, 27, 24, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0.35, 0.22, 0.05, 0.9);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_move_to(cr, 15, 28);
    cairo_line_to(cr, 24, 37);
    cairo_line_to(cr, 41, 17);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 0.22, 0.14, 0.04);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    ctx.save(s, "LanguageInUse.png");
  });
  (void)creamText;
}

}  // namespace qb::gen
