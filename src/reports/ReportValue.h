// The value of a report variable or dataset field, as the report layouts and the export writers read
// it: nothing (the name is not known), a flag, a whole number, a floating-point number or a text.
// Texts are Windows-1252, like every 8-bit text of the program.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace lwb {

using ReportValue = std::variant<std::monostate, bool, int32_t, double, std::string>;

// The value as it prints: texts as they are, whole numbers in decimal, floating-point numbers in their
// shortest general form, flags as "True" or "False", nothing as an empty text.
std::string ReportValueText(const ReportValue& value);

}  // namespace lwb
