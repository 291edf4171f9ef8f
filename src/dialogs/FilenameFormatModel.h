// What the file-name format dialog shows as its sample name, as plain functions the tests call.
#pragma once

#include <string>

#include "filenameformat/CustomFilenameFormat.h"
#include "study/KMDateTime.h"

namespace lwb::filenamedialog {

// The sample values the preview is made from, and the caller's choices it depends on.
struct SampleSource {
  int32_t ExportType = 2;       // export type code chosen in the range dialog
  std::string DirectionName;    // the study's first lane name (UTF-8)
  int32_t DirectionChoice = 0;  // position of the first PRN direction box
};

// Before any range dialog has set them: direction "Eastbound", first choice, PRN standard.
void FillSampleDefaults(SampleSource& source);
// The PRN direction code of the sample direction for the export type.
std::string SampleDirectionCode(const SampleSource& source);
// The value array of the preview for a given day.
CustomFilenameFormat::Values SampleValues(const CustomFilenameFormat& format, const SampleSource& source,
                                          const KMDateTime& today);
// The preview: the template expanded with the sample values and "%AUTOINC%" as 001. It touches no file.
std::string SampleFilename(const CustomFilenameFormat& format, const SampleSource& source,
                           const KMDateTime& today);

}  // namespace lwb::filenamedialog
