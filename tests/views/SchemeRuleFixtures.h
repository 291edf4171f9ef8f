// Rules for the scheme editor's tests, written the way the editor's fields name them.
#pragma once

#include <cstdint>

#include "study/ClassificationScheme.h"

namespace lwb::testing {

inline RULE_DATA Rule(uint32_t test, uint32_t min, uint32_t max, uint32_t result, int32_t value, uint32_t target = 0,
                      bool elseFlag = false, bool invert = false) {
  RULE_DATA r;
  r.TestType = test;
  r.Minimum = min;
  r.Maximum = max;
  r.ResultType = result;
  r.ResultValue = value;
  r.Target = target;
  r.ElseFlag = elseFlag;
  r.Invert = invert;
  return r;
}

}  // namespace lwb::testing
