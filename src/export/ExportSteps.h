// The steps of the export dispatcher, one per export type (see the table in Exports.cpp). Each takes the
// dispatcher, whose Run() holds the run's objects, and returns 0 or a failure code; the failures
// themselves are recorded with Exports::Fail.
#pragma once

namespace lwb {

class Exports;

// 0 "CSV, Standard": one CSV file per file entry.
int ExportStandardFiles(Exports& exports);
// 2..6: the PRN writer in the given variant (0 standard, 1 HDOT, 2 ConnDOT, 3 FDOT, 4 INDOT).
int ExportPRNFiles(Exports& exports, int variant);
// 7: prepares the daily report models; writes no file.
int ExportNYSDOT(Exports& exports);
// 8: one WSDOT file per file entry.
int ExportWSDOTFiles(Exports& exports);
// 9: one Geocounts file.
int ExportGeocountsFile(Exports& exports);
// 99: prepares the daily report models; writes nothing.
int ExportReservedType(Exports& exports);

}  // namespace lwb
