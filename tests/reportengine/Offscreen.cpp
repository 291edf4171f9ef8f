// Every report engine test runs on the offscreen platform: no display is needed or used.
#include <cstdlib>

namespace {
const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();
}  // namespace
