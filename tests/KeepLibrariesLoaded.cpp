// Preloaded by the asan test preset (see tests/lsan-suppressions.txt): libraries stay loaded until
// the process ends, so the leak check at exit still sees what they point to. Mesa unloads its
// driver when the GL context goes, and the driver's option tables, still referenced from its own
// data until then, would otherwise be reported as leaks that no stack can name.
extern "C" int dlclose(void*) {
  return 0;
}
