// The sanitizer build's leak check: fontconfig keeps a cache for the life of the process, which the
// leak checker reports at exit. Nothing of ours is hidden by this. Weak, because the report engine
// defines the same suppression and takes its place once the window's print commands link it in.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
