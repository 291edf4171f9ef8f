// Four-hose lanes: the far lane's hose pair also sees every vehicle of the near lane. Those hits are taken
// out of the far lane's lists before its clusters are built.
#pragma once

#include <cstdint>

#include "study/StudyRecords.h"

namespace lwb {

// lists: the filtered hit lists of channels A..D. Channels are 1..4: the near lane's pair (subtracted hoses
// 1 and 2, a vehicle crosses s1 first) and the far lane's second and primary hose. Removes from the primary
// and second hose's lists the hits that arrive where a near-lane vehicle is expected. Returns -1 for a
// channel outside 1..4, 1 when no vehicle seen by both pairs was found (nothing removed), else 0.
int AlignFourHoseLane(HoseHitList lists[4], int s1Channel, int secondChannel, int primaryChannel,
                      int s2Channel, int32_t hoseSpacing, int32_t maxAxleSpacing);

}  // namespace lwb
