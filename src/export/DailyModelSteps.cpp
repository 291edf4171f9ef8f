// Steps that only prepare the daily report models and write no file.
#include "export/ExportSteps.h"
#include "export/Exports.h"

namespace lwb {

int ExportNYSDOT(Exports&) { return Exports::kOk; }

int ExportReservedType(Exports&) { return Exports::kOk; }

}  // namespace lwb
