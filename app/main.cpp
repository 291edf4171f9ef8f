// Larkspur Workbook: one executable for the desktop program and unattended batch runs.
#include <cstdio>

#include "platform/Version.h"

int main(int, char**) {
  std::printf("Larkspur Workbook %s%s\n", lwb::version::kText, lwb::version::kIsBeta ? " (pre-release)" : "");
  return 0;
}
