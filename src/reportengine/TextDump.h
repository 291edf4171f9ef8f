// A plain-text picture of a document for tests: page by page, each item with its position and text.
#pragma once

#include <QString>

#include "reportengine/Document.h"

namespace lwb::report {

// One line per page header and per item, for example
//   page 1 of 2: 215.9 x 279.4 mm portrait
//   text 10.00 12.00 50.00 4.00 Arial 8 bold right|vcenter: "Page 1"
//   line 10.00 20.00 200.00 20.00 0.20
//   box 10.00 20.00 50.00 4.00 fill #e0e0e0 frame LTRB 0.20
// Texts are quoted with "\n", "\r", "\"" and "\\" escaped. Without geometry only the texts are listed. A
// text that does not fit its box as given is followed by what the page shows of it:
//   text: "Ten Mile Pace: 40 to 49 MPH" shown 6 pt: "Ten Mile Pace: 40 t..."
QString TextDump(const Document& document, bool withGeometry = true);

}  // namespace lwb::report
