// What the two study setup frames show and what their "Continue" accepts and writes, as plain
// functions the tests call without widgets: number texts, posted speed and units, the dwell minimum and
// hints, axle factors, the scheme list, the lane and channel rules of the road picture, and the choice
// between the two frames.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "study/DeviceSettings.h"
#include "study/RoadLayout.h"

namespace lwb {

class ClassificationScheme;
class ClassificationSchemeList;
class DeviceData;
class PreferencesData;

namespace setupmodel {

// A text as a whole number; anything else counts as 0.
int ParseWhole(const std::string& text);

// ---- posted speed and units ----
// The posted speed (km/h, 0 none) as shown: empty for 0, km/h when metric, else whole miles per hour.
std::string PostedSpeedText(uint8_t kmh, bool metric);
// A typed speed in the shown unit as km/h; nothing when it lies outside 0..255 km/h (159 mph).
std::optional<uint8_t> PostedSpeedKmh(const std::string& text, bool metric);
inline constexpr const char* kSpeedCaption = "Posted Speed";
inline constexpr const char* kSpeedMessage =
    "The posted speed must be a whole number from 0 to 255 KPH (159 MPH).";
inline constexpr const char* kSpacingCaption = "Hose Spacing";
inline constexpr const char* kSpacingMessage =
    "The hose spacing must be a whole number from 1 to 1000 cm (393 in).";
// A typed hose spacing in the shown unit within the preferences' bounds; 0 (empty) is no spacing.
bool HoseSpacingAllowed(int value, bool metric);
// Whether a spacing edit's value still shows the stored centimetres in the shown unit, so that the
// stored spacing is kept to the centimetre (100 cm shows as 39 in, which would come back as 99); 0 and
// any other value are typed ones.
bool SpacingAsStored(int value, uint32_t storedCm, bool metric);
// A posted speed typed in the shown unit as km/h: the text the stored speed shows as stays that speed
// (97 km/h shows as 60 mph, which would come back as 96); nothing outside 0..255 km/h (159 mph).
std::optional<uint8_t> TypedPostedSpeed(const std::string& text, uint8_t storedKmh, bool metric);

// ---- the working records ----
// What a setup frame edits besides its road layout: LoadSetup copies the study's records in, the edits'
// rules change them, and the frame router takes them after an accepted "Continue". Plain data, so the
// rules run without widgets.
struct SetupDraft {
  DeviceData* Study = nullptr;  // the study being set up; read, never changed
  GenericDeviceSettings Settings;
  ProcessingSettings Processing;
  int SchemeIndex = -1;  // into the application's scheme list; -1 the data file's scheme
  int MinSpacingCm = 0;  // the preference "DwellCalcSpacing"
};
// The draft of a study: copies of the records given (defaults for those absent).
void LoadDraft(SetupDraft& draft, DeviceData* study, const GenericDeviceSettings* setup,
               const ProcessingSettings* processing, int schemeIndex, int minSpacingCm);
// Takes a posted speed typed in the shown unit into the draft (see TypedPostedSpeed); false, with the
// draft unchanged, when it cannot be stored.
bool TakePostedSpeed(SetupDraft& draft, const std::string& text, bool metric);

// ---- dwell ----
// The shortest dwell in milliseconds the study's unit allows: the unit's own for model 8 (may be 0) and
// for model 3 above firmware 200015 when it reports one, else 30.
int MinimumDwell(const DeviceData* study);
// The four-line hint of a dwell edit (dwell in seconds, its edit's value in milliseconds).
std::string DwellHint(int minimumMs, int valueMs, double dwellSeconds, int minSpacingCm, bool metric);
// "Calculate Dwell": milliseconds for the posted speed (80 volume-only or 55 without one).
int CalculatedDwellMs(uint8_t postedKmh, int minSpacingCm, bool volumeOnly);
// Milliseconds shown for a dwell in seconds.
int DwellMs(double seconds);

// ---- axle factors ----
extern const std::array<const char*, 7> kDayNames;  // "Sunday" .. "Saturday"
std::string AxleFactorText(float factor);           // "#0.###"
// A typed factor: unparsable text and 0 give 2.0; a factor processing cannot count with is refused.
std::optional<float> AxleFactorFromText(const std::string& text);
inline constexpr const char* kAxleCaption = "Axles/Vehicle";
std::string AxleMessage(int day);

// ---- scheme list ----
struct SchemeItem {
  std::string Text;
  int Value = 0;  // list index + 1; 0 for the scheme stored in the data file
};
struct SchemeChoice {
  std::vector<SchemeItem> Items;
  int Selected = -1;  // item index, -1 none
};
// Usable schemes of the list by display name, plus "FROM FILE: <name>" when the file's scheme is not
// one of them; the item for `schemeIndex` (or the file's item for -1) selected.
SchemeChoice BuildSchemeChoice(const ClassificationSchemeList* list, const std::string& fileSchemeName,
                               const ClassificationScheme* fileScheme, int schemeIndex);

// ---- lanes and channels of the road picture ----
char Letter(int channel);  // 'A' for channel 1
// Lanes in use (the lane count within 0..4).
int LaneTotal(const LAYOUT_DATA& layout);
// Travel combo item of a lane: 0 primary < second (to the right), 1 the reverse.
int TravelItem(const LAYOUT_DATA& layout, int lane);
// Sets the travel of a lane (1-based) by combo item, exchanging its hoses when needed.
void SetTravel(LAYOUT_DATA& layout, int lane, int item);
// The note that two lanes over the same hoses in the same order are saved as one.
bool SingleLaneNote(const LAYOUT_DATA& layout);
void CollapseSingleLane(LAYOUT_DATA& layout);
// Lane names for saving: a name two lanes share gets the channel letters of its hoses, as in
// "Northbound(A-B)"; at most 255 bytes. `texts` are the lane-name combos (8-bit text), lane 1 first.
std::vector<std::string> LaneNamesForSave(const LAYOUT_DATA& layout, const std::vector<std::string>& texts);

inline constexpr std::array<const char*, 4> kDirectionItems = {"Northbound", "Southbound", "Eastbound",
                                                               "Westbound"};
// After a lane name is chosen or typed in lane `senderLane` (1-based; 0 none): the item each lane's
// combo selects (-1 none), or nothing for lanes left alone (no second hose, or a name of the user's own).
std::vector<std::optional<int>> DirectionSelections(const LAYOUT_DATA& layout, int senderLane,
                                                    const std::string& text);

// The channel menu of a hose: which "Set as Channel" items show, and the channel each swap item offers.
struct ChannelMenu {
  std::array<bool, 4> SetAs{};
  std::vector<int> SwapWith;  // at most three
  int HoseChannel = 0;
};
// `channelCount` is the counter's (at most four count).
ChannelMenu BuildChannelMenu(const LAYOUT_DATA& layout, int hose, int channelCount);
// "Set as Channel X" on a hose: it is enabled and carries X (others on X keep it).
void SetHoseChannel(LAYOUT_DATA& layout, int hose, int channel);
// "Swap": the first hose on `target` takes the hose's channel and the hose takes `target`.
void SwapHoseChannel(LAYOUT_DATA& layout, int hose, int target);
// The first channel two enabled hoses share, with both hoses (1-based); nothing when none.
struct SharedChannel {
  int Channel, HoseA, HoseB;
};
std::optional<SharedChannel> FindSharedChannel(const LAYOUT_DATA& layout);
inline constexpr const char* kChannelCaption = "Channel Setup";
std::string SharedChannelMessage(const SharedChannel& shared);

// A layout with no pair of hoses a vehicle crosses one after the other in one lane: one used hose, at
// most two used hoses with a median (one a side), or short/long hoses. The four-channel setup then
// offers no hose spacing, no "Spacing Unknown" and no "Directional Volume".
bool HasNoHosePair(const LAYOUT_DATA& layout);

// ---- which frame ----
// The two-channel frame only when the preferences ask for it, the unit is not model 5 and it has at
// most two channels; otherwise the four-channel frame.
bool UseTwoChannelSetup(const PreferencesData& preferences, const DeviceData& study);

// The channel count the menu and the chooser offer: the unit's, at most four; the layout's hose count
// when the study does not say.
int ChannelCountOf(const DeviceData* study, const LAYOUT_DATA& layout);

}  // namespace setupmodel
}  // namespace lwb
