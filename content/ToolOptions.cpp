// Linked into the content generators. In sanitizer builds they run at build time against system
// libraries (fontconfig, pango, librsvg) that keep caches for the life of the process; leak reports
// from those would fail the build, so the generators run with leak detection off.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}
