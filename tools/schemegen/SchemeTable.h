// Turns a readable classification table (tools/schemegen/tables/*.table) into a classification scheme.
//
// A table holds header lines (name, id, unit, max-axle-spacing, group-spacing, unclassified), one
// "class" line per class and one "rule" line per decision row; '#' starts a comment. Each rule row is a
// chain of tests (axle count, group count, axle spacings S1, S2, ...) of which the last classifies; rows
// are top-level rules, so they are tried in order and the first that matches gives the class.
#pragma once

#include <string>

#include "study/ClassificationScheme.h"

namespace lwb::schemegen {

// Builds the scheme from the table text; false with a message naming the line when the table is bad.
bool BuildSchemeFromTable(const std::string& text, ClassificationScheme& scheme, std::string& error);

}  // namespace lwb::schemegen
