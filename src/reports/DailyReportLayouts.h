// The layouts of the three daily reports (vehicle or axle volume, classifications, speeds): US Letter
// portrait pages with the page header, the cross-tab of counts with its statistics rows, the footer
// summaries (truck summary and class legend, speed statistics) and the page footer.
//
// Each Prepare function walks its model through the form's page and data datasets and appends the
// report's pages to the document ("Page n" counts within the report). Call the form's
// PrepareReportData first. A report whose page dataset is empty (no sub-column ticked, no model page)
// adds no page. Needs a QGuiApplication (report::EnsureApplication()); main thread only.
#pragma once

#include "reportengine/Document.h"

namespace lwb {

class TAutomaticCounterReportsForm;

// Page setups of the reports.
report::PageSetup DailyReportPageSetup(int32_t reportType);

// Each returns the number of pages appended. `paper` (may be null) lays the report out on other paper
// than its own: the header and footer span its printable width, and the table breaks anew. Paper less
// than 200 mm wide inside its margins gets the pages laid out 200 mm wide and made smaller as a whole.
int PrepareVolumeReport(TAutomaticCounterReportsForm& form, report::Document& document,
                        const report::PageSetup* paper = nullptr);
int PrepareClassReport(TAutomaticCounterReportsForm& form, report::Document& document,
                       const report::PageSetup* paper = nullptr);
int PrepareSpeedReport(TAutomaticCounterReportsForm& form, report::Document& document,
                       const report::PageSetup* paper = nullptr);

}  // namespace lwb
