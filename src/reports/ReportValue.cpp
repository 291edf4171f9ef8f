/*
 * Turns a report value into its printed text by visiting the variant with one branch per
 * alternative; floating-point numbers go through FormatFloatGeneral.
 */
#include "reports/ReportValue.h"

#include "reports/ReportData.h"

namespace lwb {

std::string ReportValueText(const ReportValue& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(int32_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return FormatFloatGeneral(d); }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace lwb
