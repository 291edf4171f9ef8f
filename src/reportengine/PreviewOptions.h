// What the preview window is told about the report it shows, beyond its pages. No widgets here, so
// that the print driver can fill it without a display.
#pragma once

#include <QString>
#include <functional>

#include "reportengine/Document.h"

namespace lwb::report {

struct PreviewOptions {
  // Where "Save..." and "Load..." start (the user's export folder); empty: the current folder.
  QString folder;
  // Prepares the report again on other paper (pages broken anew) into the empty document; false when
  // it cannot. Empty when the report's source is gone (a loaded report): page setup then scales the
  // pages onto the new paper.
  std::function<bool(const PageSetup& paper, Document& out)> relayout;
};

}  // namespace lwb::report
