// The sanitizer build's leak check: fontconfig keeps a cache for the life of the process, which the
// leak checker reports at exit. Nothing of ours is hidden by this.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
