// Steps whose writers this version does not have yet. Each reports that it wrote nothing, so a run
// that asks for one fails visibly instead of returning success without files.
#include "export/ExportSteps.h"
#include "export/Exports.h"

namespace lwb {

int ExportPRNFiles(Exports& exports, int) {
  exports.Fail("PRN export is not available in this version.");
  return Exports::kFailed;
}

int ExportWSDOTFiles(Exports& exports) {
  exports.Fail("WSDOT export is not available in this version.");
  return Exports::kFailed;
}

int ExportGeocountsFile(Exports& exports) {
  exports.Fail("Geocounts export is not available in this version.");
  return Exports::kFailed;
}

}  // namespace lwb
