// The weekly volume report: for every week of the range one table of interval volumes by day and lane
// with the average day beside it and six statistics rows under it, each week on a new page; the ADT
// and AADT of the range at the end. It reads the custom reports form's datasets the way a report
// engine walks them: the week master, then the volume, weekly average and volume statistics datasets.
#pragma once

#include "reportengine/Document.h"

namespace lwb {

class CustomReportsForm;

// Prepares the report from the form (after CustomReportsForm::PrepareData) and appends its pages to the
// document. Returns the number of pages appended (0 when the model holds no week). `paper` (may be
// null) lays the report out on other paper than its own; paper less than 200 mm wide inside its margins
// gets the pages laid out 200 mm wide and made smaller as a whole.
int PrepareWeeklyVolumeReport(CustomReportsForm& form, report::Document& document,
                              const report::PageSetup* paper = nullptr);

}  // namespace lwb
