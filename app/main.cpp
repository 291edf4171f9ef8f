// Larkspur Workbook: one executable for the desktop program and unattended batch runs.
#include "ui/DesktopStart.h"

int main(int argc, char** argv) {
  return lwb::RunDesktop(argc, argv);
}
