// Larkspur Workbook: one executable for the desktop program and unattended batch runs.
#include <string>
#include <vector>

#include "device/LWBBase.h"
#include "export/BatchOutputs.h"
#include "ui/DesktopStart.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  // A batch switch runs the batch without a window and ends with its code.
  if (lwb::LWBBase::CommandLineStartsBatch(args)) return lwb::RunBatchProgram(args);
  return lwb::RunDesktop(argc, argv);
}
