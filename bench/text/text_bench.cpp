// Laying out and drawing a story board's paragraph (about 250 characters, 18 points, 500 points
// wide) in three writing systems: spaces between words, no spaces (Japanese), right to left
// (Arabic). Drawing is timed at one pixel per point and at a 1920 x 1080 window's scale.
//
//   text_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <string>

#include "platform/sdl/TtfTextRasterizer.h"

namespace {

// A font file path, which storyStyle() passes as the style's font name. The benchmark therefore
// depends on the fonts installed at these absolute paths.
const char* kLatin = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
const char* kFallbacks[] = {"/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf",
                            "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"};

// Indexed by the first benchmark argument, in step with kNames. A new text needs a name at the
// same index and a wider range in both registrations below. The Arabic text also holds a Latin
// name and digits, so its lines mix both writing directions.
const std::string kTexts[] = {
    "The rare-book collector lies still beside his desk. His niece Viola Marlowe swears she never left "
    "the garden all evening, yet her reading glasses sit on the blotter. Search the study, gather every "
    "clue and find out what really happened among the books.",
    "\u7a00\u5c11\u672c\u306e\u53ce\u96c6\u5bb6\u304c\u3001\u66f8\u304d\u7269\u673a\u306e\u305d\u3070\u3067"
    "\u52d5\u304b\u306a\u304f\u306a\u3063\u3066\u3044\u308b\u3002\u59ea\u306e\u30f4\u30a1\u30a4\u30aa\u30e9"
    "\u30fb\u30de\u30fc\u30ed\u30a6\u306f\u4e00\u6669\u4e2d\u5ead\u304b\u3089\u51fa\u306a\u304b\u3063\u305f"
    "\u3068\u8a93\u3046\u304c\u3001\u5f7c\u5973\u306e\u8aad\u66f8\u7528\u773c\u93e1\u306f\u5438\u3044\u53d6"
    "\u308a\u7d19\u306e\u4e0a\u306b\u7f6e\u304b\u308c\u3066\u3044\u308b\u3002\u66f8\u658e\u3092\u8abf\u3079"
    "\u3066\u624b\u304c\u304b\u308a\u3092\u3059\u3079\u3066\u96c6\u3081\u3088\u3046\u3002",
    "\u064a\u0631\u0642\u062f \u062c\u0627\u0645\u0639 \u0627\u0644\u0643\u062a\u0628 \u0627\u0644\u0646"
    "\u0627\u062f\u0631\u0629 \u0628\u0644\u0627 \u062d\u0631\u0627\u0643 \u0628\u062c\u0648\u0627\u0631 "
    "\u0645\u0643\u062a\u0628\u0647. \u062a\u0642\u0633\u0645 \u0627\u0628\u0646\u0629 \u0623\u062e\u064a"
    "\u0647 Viola Marlowe \u0625\u0646\u0647\u0627 \u0644\u0645 \u062a\u063a\u0627\u062f\u0631 \u0627\u0644"
    "\u062d\u062f\u064a\u0642\u0629 \u0637\u0648\u0627\u0644 \u0627\u0644\u0645\u0633\u0627\u0621\u060c "
    "\u0644\u0643\u0646 \u0646\u0638\u0627\u0631\u0629 \u0627\u0644\u0642\u0631\u0627\u0621\u0629 \u0627"
    "\u0644\u062e\u0627\u0635\u0629 \u0628\u0647\u0627 \u0645\u0648\u0636\u0648\u0639\u0629 \u0639\u0644"
    "\u0649 \u0644\u0648\u062d \u0627\u0644\u0643\u062a\u0627\u0628\u0629 2026.",
};
const char* kNames[] = {"latin", "japanese", "arabic"};

// Built on the first call and then shared by both benchmarks, so whatever the rasterizer keeps
// between calls carries over from one run to the next. It is held by pointer and never deleted, so
// no destructor runs at exit.
lumen::TtfTextRasterizer& rasterizer() {
  static lumen::TtfTextRasterizer* instance = [] {
    auto* r = new lumen::TtfTextRasterizer();
    // The entries are named one by one: a font added to kFallbacks has no effect until it is
    // listed here too.
    r->setFallbackFonts({kFallbacks[0], kFallbacks[1]});
    return r;
  }();
  return *instance;
}

lumen::TextStyle storyStyle() {
  lumen::TextStyle style;
  style.fontName = kLatin;
  style.fontSize = 18;
  style.dimensions = lumen::Size(500, 0);
  style.hAlign = lumen::TextHAlignment::Center;
  return style;
}

void BM_Layout(benchmark::State& state) {
  const std::string& text = kTexts[state.range(0)];
  state.SetLabel(kNames[state.range(0)]);
  // The style is rebuilt in each iteration, so that small cost is part of the measured time.
  // DoNotOptimize keeps the otherwise unused layout from being discarded.
  for (auto _ : state) benchmark::DoNotOptimize(rasterizer().layout(text, storyStyle()));
}
// Both ends are included: 0, 1 and 2 give one run per text.
BENCHMARK(BM_Layout)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Rasterize(benchmark::State& state) {
  const std::string& text = kTexts[state.range(0)];
  const bool large = state.range(1) != 0;
  state.SetLabel(std::string(kNames[state.range(0)]) + (large ? " at 1920x1080" : " at 1x"));
  lumen::TextBitmap bitmap;
  for (auto _ : state) {
    // The axes scale separately: from 1024 x 768 points, 1920 / 1024 = 1.875 and 1080 / 768 =
    // 1.40625.
    rasterizer().rasterize(text, storyStyle(), large ? 1.875f : 1, large ? 1.40625f : 1, bitmap);
    benchmark::DoNotOptimize(bitmap.rgba.data());
  }
}
// Three texts times two scales make six runs; arguments 2 and 1, for example, give "arabic at
// 1920x1080".
BENCHMARK(BM_Rasterize)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
