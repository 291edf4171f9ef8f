/*
 * Turns the setup frames' typed texts into stored values and back, and applies their rules to
 * plain records so that each rule runs without widgets. Unit conversions round when a value is
 * displayed and truncate when text is read. For that reason the "typed" checks first compare the
 * text with what the stored value displays as, which keeps an unedited value exact. LoadDraft
 * fills a SetupDraft and TakePostedSpeed later changes it. The lane and channel functions edit a
 * LAYOUT_DATA in place and range-check most of their 1-based numbers.
 */
#include "views/StudySetupModel.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Text.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"
#include "study/Preferences.h"
#include "views/PreferencesModel.h"

namespace lwb::setupmodel {

namespace {

constexpr double kMilesPerKm = 0.621371192;
constexpr double kKmPerMile = 1.609344;
constexpr double kInchesPerCm = 0.3937007874015748;

std::string Int(long long v) { return std::to_string(v); }

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

}  // namespace

// Trims the text, then requires all of it to be an int: " 42 " gives 42, while "12abc", "", "1.5"
// and numbers beyond int all give 0, so callers cannot tell bad text from a typed 0.
int ParseWhole(const std::string& text) {
  bool ok = false;
  const int value = QString::fromStdString(text).trimmed().toInt(&ok);
  return ok ? value : 0;
}

bool HoseSpacingAllowed(int value, bool metric) {
  using prefscreen::kMaxSpacingCm;
  // The imperial bound uses integer division and so truncates: a 1000 cm bound gives 100000 / 254
  // = 393 in. Negative values are refused and 0 passes.
  return value >= 0 && value <= (metric ? kMaxSpacingCm : kMaxSpacingCm * 100 / 254);
}

std::string PostedSpeedText(uint8_t kmh, bool metric) {
  if (kmh == 0) return "";
  if (metric) return Int(kmh);
  // Rounds to the nearest mile per hour: 97 km/h is 60.27 mph, and adding 0.5 then truncating
  // gives 60.
  return Int(Trunc(kmh * kMilesPerKm + 0.5));
}

std::optional<uint8_t> PostedSpeedKmh(const std::string& text, bool metric) {
  // Empty or unparsable text parses as 0, which yields 0 km/h, the "no speed" value.
  const long long value = ParseWhole(text);
  // Input truncates instead of rounding: 60 mph is 96.56 km/h and becomes 96. 159 mph is 255.88
  // and gives 255, while 160 mph gives 257 and is refused below.
  const long long kmh = metric ? value : static_cast<long long>(std::trunc(value * kKmPerMile));
  if (value < 0 || kmh < 0 || kmh > 255) return std::nullopt;
  return static_cast<uint8_t>(kmh);
}

bool SpacingAsStored(int value, uint32_t storedCm, bool metric) {
  LANE_DATA stored;
  stored.HoseSpacing = storedCm;
  // Compares with what the lane record reports for the stored centimetres in the shown unit. A
  // value of 0 or less never counts as the stored one.
  return value > 0 && static_cast<uint32_t>(value) == stored.GetHoseSpacing(metric);
}

std::optional<uint8_t> TypedPostedSpeed(const std::string& text, uint8_t storedKmh, bool metric) {
  // If the trimmed text is exactly what the stored speed displays as, the stored km/h is kept, so
  // 97 km/h shown as 60 mph does not come back as 96.
  if (QString::fromStdString(text).trimmed().toStdString() == PostedSpeedText(storedKmh, metric))
    return storedKmh;
  return PostedSpeedKmh(text, metric);
}

void LoadDraft(SetupDraft& draft, DeviceData* study, const GenericDeviceSettings* setup,
               const ProcessingSettings* processing, int schemeIndex, int minSpacingCm) {
  draft.Study = study;
  // Absent records become default-constructed ones, so the draft always holds its own copies. Only
  // Study stays a pointer.
  draft.Settings = setup ? *setup : GenericDeviceSettings();
  draft.Processing = processing ? *processing : ProcessingSettings();
  draft.SchemeIndex = schemeIndex;
  draft.MinSpacingCm = minSpacingCm;
}

bool TakePostedSpeed(SetupDraft& draft, const std::string& text, bool metric) {
  // When the speed is refused, the draft keeps its previous speed, so the caller can report
  // kSpeedMessage.
  const std::optional<uint8_t> kmh = TypedPostedSpeed(text, draft.Processing.PostedSpeed, metric);
  if (kmh) draft.Processing.PostedSpeed = *kmh;
  return kmh.has_value();
}

int MinimumDwell(const DeviceData* study) {
  if (study == nullptr) return 30;
  const int model = study->Header.ModelNumber;
  const int unitDwell = study->Status.UnitDwell;
  // Model 8 units use their own dwell, even when it is 0.
  if (model == 8) return unitDwell;
  // For model 3, a dwell of 0 means none was reported, so such a unit falls back to 30 ms.
  if (model == 3 && study->Header.FirmwareVersion > 200015 && unitDwell != 0) return unitDwell;
  return 30;
}

std::string DwellHint(int minimumMs, int valueMs, double dwellSeconds, int minSpacingCm, bool metric) {
  // A negative preference counts as 0. The second hint line uses 1.5 times the spacing, truncated:
  // 183 cm gives 274 cm.
  const int spacing1 = std::max(minSpacingCm, 0);
  const int spacing2 = Trunc(spacing1 * 1.5);
  // The whole speed: a short dwell over a long spacing gives speeds beyond 255 km/h.
  const long long k1 = ProcessingSettings::MaxSpeedForDwell(dwellSeconds, static_cast<uint32_t>(spacing1));
  const long long k2 = ProcessingSettings::MaxSpeedForDwell(dwellSeconds, static_cast<uint32_t>(spacing2));
  std::string s1, s2, v1, v2;
  if (metric) {
    s1 = Int(spacing1) + "cm";
    s2 = Int(spacing2) + "cm";
    v1 = Int(k1) + "KPH";
    v2 = Int(k2) + "KPH";
  } else {
    s1 = Int(Trunc(spacing1 * kInchesPerCm + 0.5)) + "in";
    // Derived from spacing1 * 1.5 instead of the truncated spacing2, so inches are rounded only
    // once: 274.5 cm * 0.3937 = 108.07, which shows as 108 in.
    s2 = Int(Trunc(spacing1 * 1.5 * kInchesPerCm + 0.5)) + "in";
    v1 = Int(static_cast<long long>(std::trunc(k1 * kMilesPerKm + 0.5))) + "MPH";
    v2 = Int(static_cast<long long>(std::trunc(k2 * kMilesPerKm + 0.5))) + "MPH";
  }
  const std::string line = "The maximum speed for a vehicle with axles spaced ";
  // The lines are joined with CR LF: the minimum, the current dwell, then one speed line for each
  // of the two spacings.
  return "Minimum dwell: " + Int(minimumMs) + "ms\r\n" + "With your dwell set at " + Int(valueMs) +
         "ms...\r\n" + line + s1 + " apart will be " + v1 + " before the second axle is filtered out.\r\n" +
         line + s2 + " apart will be " + v2 + " before the second axle is filtered out.";
}

int CalculatedDwellMs(uint8_t postedKmh, int minSpacingCm, bool volumeOnly) {
  // Without a posted speed, a fixed dwell applies: 80 ms for volume-only layouts, otherwise 55 ms.
  if (postedKmh == 0) return volumeOnly ? 80 : 55;
  // DwellForSpeed returns seconds; multiplying by 1000 and truncating gives whole milliseconds
  // that are never rounded up.
  return Trunc(ProcessingSettings::DwellForSpeed(postedKmh, static_cast<uint32_t>(std::max(minSpacingCm, 0))) *
               1000);
}

// Rounds to the nearest millisecond: 0.0555 s gives 55.5 + 0.5, which truncates to 56.
int DwellMs(double seconds) { return Trunc(seconds * 1000 + 0.5); }

const std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};

std::string AxleFactorText(float factor) {
  // "#0.###": up to three decimals, no trailing zeros, at least one digit before the point.
  QString text = QLocale().toString(static_cast<double>(factor), 'f', 3);
  // Uses the user's locale with three decimals. Zeros and a bare point are stripped only when a
  // point is present: 2.5 gives "2.500" then "2.5", and 2.0 ends as "2".
  const QChar point = QLocale().decimalPoint().at(0);
  if (text.contains(point)) {
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith(point)) text.chop(1);
  }
  // A tiny negative factor formats as "-0.000", is cut to "-0" above, and shows as "0".
  if (text == "-0") text = "0";
  return text.toStdString();
}

std::optional<float> AxleFactorFromText(const std::string& text) {
  bool ok = false;
  const double value = QLocale().toDouble(QString::fromStdString(text).trimmed(), &ok);
  // Both unparsable text and 0 become the default factor, so an emptied edit is accepted rather
  // than refused.
  if (!ok || value == 0) return ProcessingSettings::kDefaultAxleFactor;
  if (!ProcessingSettings::UsableAxleFactor(value)) return std::nullopt;
  return static_cast<float>(value);
}

// day must lie in 0..6, with Sunday as 0; the index into kDayNames is not checked.
std::string AxleMessage(int day) {
  return std::string("The axles per vehicle for ") + kDayNames[static_cast<size_t>(day)] +
         " must be a positive number.";
}

SchemeChoice BuildSchemeChoice(const ClassificationSchemeList* list, const std::string& fileSchemeName,
                               const ClassificationScheme* fileScheme, int schemeIndex) {
  SchemeChoice choice;
  const int count = list ? list->GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    const ClassificationSchemeExtended* entry = list->GetItem(i);
    // Missing or unusable entries are skipped, so item positions differ from list indexes. Value
    // carries index + 1 instead, which keeps 0 free for the file's scheme.
    if (entry == nullptr || entry->State != kSchemeUsable) continue;
    choice.Items.push_back({entry->GetDisplayName(), i + 1});
  }
  bool fromFile = false;
  if (fileScheme != nullptr) {
    const int found = list ? list->FindScheme(fileScheme) : -1;
    const ClassificationSchemeExtended* entry = found >= 0 ? list->GetItem(found) : nullptr;
    // The file's scheme counts as listed only when FindScheme finds an entry whose checksum and
    // four section times all equal the file's. Any difference adds a FROM FILE item.
    const bool same = entry != nullptr && entry->Scheme.Checksum == fileScheme->Checksum &&
                      entry->Scheme.HeaderTime == fileScheme->HeaderTime &&
                      entry->Scheme.ClassesTime == fileScheme->ClassesTime &&
                      entry->Scheme.UnclassifiedTime == fileScheme->UnclassifiedTime &&
                      entry->Scheme.RulesTime == fileScheme->RulesTime;
    if (!same) {
      choice.Items.push_back({"FROM FILE: " + platform::Cp1252ToUtf8(fileSchemeName), 0});
      fromFile = true;
    }
  }
  if (choice.Items.empty()) return choice;
  // The first item is the default when no item's Value matches schemeIndex + 1.
  choice.Selected = 0;
  if (schemeIndex >= 0) {
    for (size_t i = 0; i < choice.Items.size(); ++i)
      if (choice.Items[i].Value == schemeIndex + 1) choice.Selected = static_cast<int>(i);
  } else if (fromFile) {
    // With schemeIndex -1, the FROM FILE item, which is always appended last, is selected. If the
    // file's scheme is already listed, the first item stays selected.
    choice.Selected = static_cast<int>(choice.Items.size()) - 1;
  }
  return choice;
}

// Channel 1 gives 'A' and 2 gives 'B'; the channel is not range-checked.
char Letter(int channel) { return static_cast<char>(64 + channel); }

// Clamps a stored lane count into 0..kMaxLanes, so loops over Lanes stay inside the array.
int LaneTotal(const LAYOUT_DATA& layout) { return std::clamp<int32_t>(layout.LaneCount, 0, LAYOUT_DATA::kMaxLanes); }

int TravelItem(const LAYOUT_DATA& layout, int lane) {
  // lane is 1-based and is not checked here, so callers must keep it within 1..kMaxLanes.
  const LANE_DATA& l = layout.Lanes[lane - 1];
  return l.PrimaryHose >= l.SecondHose ? 1 : 0;
}

void SetTravel(LAYOUT_DATA& layout, int lane, int item) {
  if (lane < 1 || lane > LAYOUT_DATA::kMaxLanes) return;
  LANE_DATA& l = layout.Lanes[lane - 1];
  // Swaps only when the current order disagrees with the item. Choosing the same item again
  // changes nothing, and a lane whose two hose numbers are equal is never changed.
  if ((item == 1 && l.PrimaryHose < l.SecondHose) || (item == 0 && l.SecondHose < l.PrimaryHose))
    std::swap(l.PrimaryHose, l.SecondHose);
}

bool SingleLaneNote(const LAYOUT_DATA& layout) {
  // True only when the layout is not volume-only and has exactly two used lanes with the same
  // primary and second hose in the same order.
  return !layout.IsVolumeOnly() && layout.GetUsedLaneCount() == 2 &&
         layout.Lanes[0].PrimaryHose == layout.Lanes[1].PrimaryHose &&
         layout.Lanes[0].SecondHose == layout.Lanes[1].SecondHose;
}

void CollapseSingleLane(LAYOUT_DATA& layout) {
  if (!SingleLaneNote(layout)) return;
  // Keeps the first lane's record and points both hoses at lane 1 alone. The second lane's record
  // stays in the array but lies beyond the count.
  layout.LaneCount = 1;
  for (int h = 0; h < 2; ++h) layout.Hoses[h].FirstLane = layout.Hoses[h].LastLane = 1;
}

std::vector<std::string> LaneNamesForSave(const LAYOUT_DATA& layout, const std::vector<std::string>& texts) {
  // Only lanes that are counted and have a text get a name; any extra texts are ignored.
  const int lanes = std::min<int>(LaneTotal(layout), static_cast<int>(texts.size()));
  std::vector<std::string> names;
  for (int i = 0; i < lanes; ++i) {
    std::string t = texts[static_cast<size_t>(i)];
    bool shared = false;
    // A name counts as shared when any other counted lane has the same text, so every lane with
    // that text gets a suffix.
    for (int j = 0; j < lanes; ++j) shared = shared || (j != i && texts[static_cast<size_t>(j)] == t);
    if (shared) {
      const LANE_DATA& lane = layout.Lanes[i];
      t += "(";
      // Builds the suffix from the channels of the lane's hoses, such as "(A-B)", or "(A)" when
      // there is no second hose.
      t += Letter(layout.GetHoseChannel(lane.PrimaryHose));
      if (lane.SecondHose > 0) {
        t += "-";
        t += Letter(layout.GetHoseChannel(lane.SecondHose));
      }
      t += ")";
    }
    // Truncation happens after the suffix, so a long name can lose some or all of its channel
    // letters.
    if (t.size() > LANE_DATA::kNameSize - 1) t.resize(LANE_DATA::kNameSize - 1);
    names.push_back(t);
  }
  return names;
}

std::vector<std::optional<int>> DirectionSelections(const LAYOUT_DATA& layout, int senderLane,
                                                    const std::string& text) {
  const int lanes = LaneTotal(layout);
  // Every lane starts unset, and that is also the result when the text is none of the direction
  // items.
  std::vector<std::optional<int>> result(static_cast<size_t>(lanes));
  int i1 = -1;
  for (size_t i = 0; i < kDirectionItems.size(); ++i)
    if (QString::fromStdString(text).compare(kDirectionItems[i], Qt::CaseInsensitive) == 0) {
      i1 = static_cast<int>(i);
      break;
    }
  if (i1 < 0) return result;
  // Pairs Northbound with Southbound and Eastbound with Westbound, following the order of
  // kDirectionItems.
  static constexpr std::array<int, 4> kOpposite = {1, 0, 3, 2};
  int i2 = -1;
  // The opposite is found only on an exact-case match. A text that matches only case-insensitively
  // leaves i2 at -1, so lanes of opposite travel get -1.
  for (size_t i = 0; i < kDirectionItems.size(); ++i)
    if (text == kDirectionItems[i]) i2 = kOpposite[i];
  // A sender lane outside 1..lanes counts as not forward.
  const bool forward = senderLane >= 1 && senderLane <= lanes &&
                       layout.Lanes[senderLane - 1].PrimaryHose < layout.Lanes[senderLane - 1].SecondHose;
  for (int k = 0; k < lanes; ++k) {
    const LANE_DATA& lane = layout.Lanes[k];
    // Lanes without a second hose are left unset.
    if (lane.SecondHose <= 0) continue;
    // Lanes with the sender's hose order get the chosen direction and all others get its opposite.
    // A lane whose two hoses are equal also gets the opposite.
    const bool same = (forward && lane.PrimaryHose < lane.SecondHose) ||
                      (!forward && lane.PrimaryHose > lane.SecondHose);
    result[static_cast<size_t>(k)] = same ? i1 : i2;
  }
  return result;
}

ChannelMenu BuildChannelMenu(const LAYOUT_DATA& layout, int hose, int channelCount) {
  ChannelMenu menu;
  // A hose outside 1..kMaxHoses gives an empty menu with HoseChannel 0.
  if (hose < 1 || hose > LAYOUT_DATA::kMaxHoses) return menu;
  menu.HoseChannel = layout.GetHoseChannel(hose);
  channelCount = std::clamp(channelCount, 0, 4);
  for (int c = 1; c <= channelCount; ++c) menu.SetAs[static_cast<size_t>(c - 1)] = c != menu.HoseChannel;
  const int used = std::min(layout.GetUsedHoseCount(), 4);
  // Lists up to used - 1 channels and skips the hose's own: own channel 2 with four used hoses
  // gives 1, 3, 4.
  for (int i = 1; i <= used - 1 && i <= 3; ++i) menu.SwapWith.push_back(i < menu.HoseChannel ? i : i + 1);
  return menu;
}

void SetHoseChannel(LAYOUT_DATA& layout, int hose, int channel) {
  if (hose < 1 || hose > LAYOUT_DATA::kMaxHoses || channel < 1 || channel > 4) return;
  // Other hoses on the same channel keep it, so two hoses can end up sharing a channel;
  // FindSharedChannel reports that case.
  layout.Hoses[hose - 1].Enabled = 1;
  layout.ChannelMap[hose - 1] = channel;
}

void SwapHoseChannel(LAYOUT_DATA& layout, int hose, int target) {
  if (hose < 1 || hose > 4 || target < 1 || target > 4) return;
  // Exchanges with the first hose found on target. If no hose carries target, this hose simply
  // moves to it.
  const int own = layout.ChannelMap[hose - 1];
  for (int h = 0; h < LAYOUT_DATA::kMaxHoses; ++h)
    if (layout.ChannelMap[h] == target) {
      layout.ChannelMap[h] = own;
      break;
    }
  layout.ChannelMap[hose - 1] = target;
}

std::optional<SharedChannel> FindSharedChannel(const LAYOUT_DATA& layout) {
  // Disabled hoses and hoses beyond the clamped count are ignored. The first pair in hose order
  // wins, so hoses 1 and 3 come before hoses 2 and 4.
  const int hoses = std::clamp<int32_t>(layout.HoseCount, 0, LAYOUT_DATA::kMaxHoses);
  for (int a = 0; a < hoses; ++a) {
    if (!layout.Hoses[a].Enabled) continue;
    for (int b = a + 1; b < hoses; ++b)
      if (layout.Hoses[b].Enabled && layout.ChannelMap[a] == layout.ChannelMap[b])
        return SharedChannel{layout.ChannelMap[a], a + 1, b + 1};
  }
  return std::nullopt;
}

std::string SharedChannelMessage(const SharedChannel& shared) {
  return std::string("Channel ") + Letter(shared.Channel) + " is on hoses " + Int(shared.HoseA) + " and " +
         Int(shared.HoseB) + ".\r\n\r\nContinue anyway?";
}

bool HasNoHosePair(const LAYOUT_DATA& layout) {
  const int used = layout.GetUsedHoseCount();
  // A median layout qualifies only with at most two used hoses.
  return used == 1 || (used <= 2 && layout.Median > 0) || layout.IsShortLong();
}

bool UseTwoChannelSetup(const PreferencesData& preferences, const DeviceData& study) {
  return preferences.UseOldSetup && study.Header.ModelNumber != 5 && study.Status.ChannelCount <= 2;
}

int ChannelCountOf(const DeviceData* study, const LAYOUT_DATA& layout) {
  const int count = study ? study->Status.ChannelCount : 0;
  if (count > 0) return std::min(count, 4);
  // With no count reported, the layout's hose count is used, clamped to 1..4, so at least one
  // channel is offered.
  return std::clamp<int32_t>(layout.HoseCount, 1, 4);
}

}  // namespace lwb::setupmodel
