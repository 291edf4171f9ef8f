/*
 * Holds the study record's bookkeeping. It looks up the unit's ID text in a model table to get the
 * model number and family, turns the firmware text into a packed version number by family, and
 * routes memory and chunk decoding to the shared decoding passes by family and model. Clear,
 * FreeProcessedData and FreeRawMemory release what the record owns and raise DataGeneration.
 * TakeDownload moves raw memory in from another record and points DecodeSource at it.
 * SetFirmwareVersion and the chunk decoders read the Header.DeviceFamily that SetModelFromId sets,
 * and each decoding pass stores the tick rate that CounterToSeconds uses.
 */
#include "study/DeviceData.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

namespace lwb {

namespace {

// Rows are compared exactly, case included, with the trimmed ID, and the first match wins. Several
// ID texts share a model, such as DL6100, DL6100BL and KV1. The family chooses how firmware text
// is read and how chunks are decoded; the model chooses the memory pass.
const DeviceModelEntry kModels[] = {
    {"CURLEWMARK", 1, 5}, {"QV1", 2, 5},        {"DL6100", 3, 5},         {"DL6100BL", 3, 5},
    {"KV1", 3, 5},        {"DL6300", 5, 5},     {"HP Generator 8", 6, 5}, {"GW2", 7, 5},
    {"DL6102", 8, 5},     {"LANTERNFLY", 4, 4}, {"SK70", 301, 3},         {"SK75", 302, 3},
};

bool IsBlankOrControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  // The cast keeps bytes above 0x7F from turning negative, so they count as text and are kept.
  // Everything from NUL through space is trimmed, which covers tab, CR and LF, and so is DEL.
  return u <= 0x20 || u == 0x7F;
}

// The view points into text, so it is only valid while that buffer lives. For example, " QV1\r"
// gives "QV1".
std::string_view Trimmed(const char* text) {
  std::string_view s(text);
  while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
  return s;
}

// Copies at most n characters and terminates the field.
template <size_t N>
void CopyText(char (&field)[N], const char* text, size_t n) {
  // Zeroing the whole field first means every byte after the copy is NUL, even when strncpy stops
  // early at text's own terminator.
  std::memset(field, 0, N);
  // The clamp always leaves the last byte as the terminator; for an 8-byte field at most 7
  // characters are copied.
  if (n > N - 1) n = N - 1;
  std::strncpy(field, text, n);
}

// Decimal text as a number; 0 for an empty text or anything that is not all digits.
uint32_t DecimalOrZero(std::string_view s) {
  // The length limit stops overflow: nine digits reach at most 999,999,999, which fits in
  // uint32_t, while ten could pass 4,294,967,295.
  if (s.empty() || s.size() > 9) return 0;
  uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  return v;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

const DeviceModelEntry* DeviceModelTable(int* count) {
  // count may be null when only the rows are wanted.
  if (count) *count = static_cast<int>(std::size(kModels));
  return kModels;
}

KMDateTime DeviceDateToDateTime(const DEVICE_DATE_DATA& date) {
  KMDateTime t;
  // Only month, day and a lower year bound are checked, so 31 February still passes through to
  // EncodeDateTime, and hour, minute and second are not checked here.
  if (date.Month >= 1 && date.Month <= 12 && date.Day >= 1 && date.Day <= 31 && date.Year >= 1970)
    t.EncodeDateTime(date.Year, date.Month, date.Day, date.Hour, date.Minute, date.Second);
  return t;
}

DeviceData::DeviceData()
    : ModelId{},
      FirmwareString{},
      UsedSchemeName{},
      ModelVariant(0),
      OldSetup{},
      GeneratorVehicleTable{},
      GeneratorPatternTable{},
      LiveCounters{},
      RawMemoryLength(0),
      NoFirmwareUpdates(0),
      PasswordsEnabled(0),
      FileSchemeName{},
      Modified(0),
      MaxAxleSpacing(0),
      GroupAxleSpacing(0),
      // Pointing at the own records from the start: nothing can reach through an unset pointer.
      ActiveSettings(&Settings),
      ActiveProcessing(&Processing),
      ActiveLayout(&Layout),
      MinuteBinInterval(0),
      ClassTableCounts{},
      ClassTableTotal(0),
      RemoveDwells(1),
      HighRes(1),
      TickRate(0),
      DecodeSource(nullptr),
      DecodeSourceLength(0),
      SchemeListIndex(0),
      MaxRuleIndex{} {}

DeviceData::~DeviceData() {
  Clear();
}

void DeviceData::Clear() {
  // Each free raises DataGeneration, so Clear raises it twice. Layout, OldSetup, the speed and gap
  // bins, Counters and the class-table counts are left as they are.
  FreeRawMemory();
  FreeProcessedData();
  WorkingScheme.reset();
  LoadedScheme.reset();
  FileScheme.FreeParts();
  std::memset(ModelId, 0, sizeof ModelId);
  std::memset(FirmwareString, 0, sizeof FirmwareString);
  std::memset(UsedSchemeName, 0, sizeof UsedSchemeName);
  Header = DEVICE_HEADER_DATA{};
  Status = DEVICE_STATUS_DATA{};
  NoFirmwareUpdates = 0;
  PasswordsEnabled = 0;
  ModelVariant = 0;
  Extra = DEVICE_EXTRA_DATA{};
  std::memset(LiveCounters, 0, sizeof LiveCounters);
  std::memset(FileSchemeName, 0, sizeof FileSchemeName);
  std::memset(GeneratorVehicleTable, 0, sizeof GeneratorVehicleTable);
  std::memset(GeneratorPatternTable, 0, sizeof GeneratorPatternTable);
  Settings.Clear();
  Processing.Reset();
  Title.clear();
  Path.clear();
  Modified = 0;
  StudyStart = KMDateTime();
  DataStart = KMDateTime();
  MaxAxleSpacing = 0;
  GroupAxleSpacing = 0;
  ActiveSettings = &Settings;
  ActiveProcessing = &Processing;
  ActiveLayout = &Layout;
  // RawMemory was freed above, so this sets DecodeSource to null and its length to 0.
  DecodeSource = RawMemory.get();
  DecodeSourceLength = RawMemoryLength;
  RemoveDwells = 1;
  HighRes = 1;
  TickRate = 0;
  SchemeListIndex = 0;
  std::memset(MaxRuleIndex, 0, sizeof MaxRuleIndex);
}

void DeviceData::FreeProcessedData() {
  // The generation is raised before anything is cleared, so a view that compares it always sees
  // the change.
  ++DataGeneration;
  NewestChunk.Clear();
  DayClassTableStart.clear();  // keyed by the chunks' memory
  MergedHits.Clear();
  MergedVehicles.Clear();
  MinuteBins.Clear();
  for (int i = 0; i < kChannels; ++i) {
    ChannelHits[i].Clear();
    FilteredChannelHits[i].Clear();
    SpareHoseHits[i].Clear();
  }
  DayHits.Clear();
  for (int i = 0; i < kLanes; ++i) {
    LaneBins[i].Clear();
    LaneVehicles[i].Clear();
    LaneClusters[i].Clear();
  }
}

void DeviceData::FreeRawMemory() {
  ++DataGeneration;
  RawMemory.reset();
  RawMemoryLength = 0;
}

uint8_t* DeviceData::AllocateRawMemory(int32_t length) {
  FreeRawMemory();
  if (length < 0) return nullptr;
  // A zero length still allocates one byte, so success can be told apart from failure while
  // RawMemoryLength stays 0. The () zero-fills the block, and nothrow turns an allocation failure
  // into a null result. DecodeSource is not changed here.
  RawMemory.reset(new (std::nothrow) uint8_t[length > 0 ? length : 1]());
  if (!RawMemory) return nullptr;
  RawMemoryLength = length;
  return RawMemory.get();
}

void DeviceData::TakeDownload(DeviceData* source) {
  // A self-transfer would free the very memory it is about to take, so it returns first.
  if (!source || source == this) return;
  std::memcpy(ModelId, source->ModelId, sizeof ModelId);
  std::memcpy(FirmwareString, source->FirmwareString, sizeof FirmwareString);
  Header = source->Header;
  Status = source->Status;
  Extra = source->Extra;
  ModelVariant = source->ModelVariant;
  // Day chunks point into the memory being replaced: they go with it. The old memory is freed before
  // the new one is taken.
  FreeProcessedData();
  FreeRawMemory();
  RawMemory = std::move(source->RawMemory);
  RawMemoryLength = source->RawMemoryLength;
  // The moved-from pointer is null, so the length is zeroed to match.
  source->RawMemoryLength = 0;
  // The source's chunks and DecodeSource pointed into the block that now belongs here, so they are
  // dropped.
  source->FreeProcessedData();
  source->DecodeSource = nullptr;
  source->DecodeSourceLength = 0;
  DecodeSource = RawMemory.get();
  DecodeSourceLength = RawMemoryLength;
}

int DeviceData::SetModelFromId(const char* idText) {
  // A null ID clears only the model number; DeviceFamily and the dwell flags keep their old
  // values, and the call returns 1. An unknown ID still returns 0, with model and family both 0.
  std::memset(ModelId, 0, sizeof ModelId);
  if (!idText) {
    Header.ModelNumber = 0;
    return 1;
  }
  // 16 characters plus the terminator fill ModelId[17].
  CopyText(ModelId, idText, 16);
  const std::string_view id = Trimmed(ModelId);
  Header.ModelNumber = 0;
  Header.DeviceFamily = 0;
  for (const DeviceModelEntry& m : kModels) {
    if (id == m.IdText) {
      Header.ModelNumber = m.Model;
      Header.DeviceFamily = m.Family;
      break;
    }
  }
  // Model 1 keeps whatever RemoveDwells and HighRes already hold. Models 3, 5 and 8 turn on high
  // resolution. Every other model, including the unknown model 0, turns it off.
  switch (Header.ModelNumber) {
    case 1:
      break;
    case 3:
    case 5:
    case 8:
      RemoveDwells = 1;
      HighRes = 1;
      break;
    default:
      RemoveDwells = 1;
      HighRes = 0;
      break;
  }
  return 0;
}

int DeviceData::SetFirmwareVersion(const char* text) {
  std::memset(FirmwareString, 0, sizeof FirmwareString);
  if (!text) {
    Header.FirmwareVersion = 0;
    return 1;
  }
  uint32_t major = 0, minor = 0, letter = 0;
  const int family = Header.DeviceFamily;
  // For example, "V2.15a" gives majorText "2" and rest "15a". The minor digits stop at the letter,
  // so minor is 15 and letter is 'a' (97). The version becomes 2*100000+15 = 200015.
  if (family == 5 || family == 4) {
    CopyText(FirmwareString, text, 7);
    const std::string_view s(FirmwareString);
    const size_t dot = s.find('.');
    std::string majorText;
    for (char c : s.substr(0, dot)) {
      // Spaces and 'V' are removed from anywhere before the dot. With no dot, substr takes the
      // whole text as the major part.
      if (c != ' ' && c != 'V') majorText += c;
    }
    major = DecimalOrZero(majorText);
    if (dot != std::string_view::npos) {
      const std::string_view rest = s.substr(dot + 1);
      size_t end = 0;
      while (end < rest.size() && rest[end] != ' ' && !IsLetter(rest[end])) ++end;
      minor = DecimalOrZero(rest.substr(0, end));
      if (end < rest.size() && IsLetter(rest[end])) letter = static_cast<unsigned char>(rest[end]);
    }
    // Family 3 and unknown families leave NoFirmwareUpdates as it was.
    NoFirmwareUpdates = FirmwareString[6] == 'B' ? 1 : 0;
  } else if (family == 3) {
    CopyText(FirmwareString, text, 7);
    const char sixth = FirmwareString[5];
    const char seventh = FirmwareString[6];
    // Text shorter than six characters leaves NULs here, which gives 0. Traced: sixth char 'B'
    // gives 66-64 = 2; seventh char '1' is code 49, giving 4900; the version is 204900. The
    // seventh character is used as its raw character code, not as a digit.
    if (IsLetter(sixth)) {
      major = static_cast<uint32_t>(static_cast<unsigned char>(sixth)) - 64;
      minor = static_cast<uint32_t>(static_cast<unsigned char>(seventh)) * 100;
    } else {
      minor = static_cast<uint32_t>(static_cast<unsigned char>(sixth)) * 100;
    }
  }
  // An unknown family leaves FirmwareString empty and sets the version and letter to 0.
  Header.FirmwareVersion = major * 100000 + minor;
  Header.FirmwareLetter = letter;
  return 0;
}

std::string DeviceData::ModelName() const {
  const std::string id(Trimmed(ModelId));
  switch (Header.ModelNumber) {
    case 1:
      // Model 1 has no fixed name: it is the trimmed ID plus "-18" for variant 18, and "-14" for
      // any other variant.
      return id + (ModelVariant == 18 ? "-18" : "-14");
    case 2:
      return "Whimbrel";
    case 3:
      return "Dunlin 6100";
    case 4:
      return "Lanternfly";
    case 5:
      return "Dunlin 6300";
    case 6:
      return "Hose Pulse Generator 8";
    case 7:
      return "Godwit II";
    case 8:
      return "Dunlin 6102";
    case 301:
      return "SK7700";
    case 302:
      return "SK7800";
    default:
      return id;
  }
}

std::string DeviceData::FirmwareText() const {
  // Family 3 versions do not follow the major.minor layout, so their raw text is shown instead.
  if (Header.DeviceFamily == 3) return FirmwareString;
  char text[32];
  // This reverses the packing: 200015 prints as "V2.15" and 200005 as "V2.05".
  std::snprintf(text, sizeof text, "V%ld.%02ld", static_cast<long>(Header.FirmwareVersion / 100000),
                static_cast<long>(Header.FirmwareVersion % 100000));
  return text;
}

void DeviceData::SetScheme(const ClassificationScheme* scheme, const std::string& name) {
  // Processed lists were built with the old scheme, so they are freed. A null scheme leaves the
  // study with none, and the name is cut to 255 characters.
  FreeProcessedData();
  WorkingScheme.reset();
  LoadedScheme.reset();
  if (scheme) LoadedScheme = std::make_unique<ClassificationScheme>(*scheme);
  CopyText(UsedSchemeName, name.c_str(), 255);
}

// ---- decoding ----

MemoryFormat DeviceData::Format() const {
  return MemoryFormatFor(Header.DeviceFamily, Header.ModelNumber);
}

int32_t DeviceData::RunMemoryPass(MemoryFormat format, int32_t* damaged, int32_t* backwards,
                                  const ChunkCallback& onChunk) {
  // The rate is stored before decoding, so times converted during and after the pass use this
  // study's clock.
  TickRate = TickRateFor(format, HighRes != 0);
  // A null source is always passed with length 0, whatever DecodeSourceLength holds.
  const int32_t length = DecodeSource ? DecodeSourceLength : 0;
  return DecodeMemoryPass(format, HighRes != 0, DecodeSource, length, StudyStart, NewestChunk, damaged,
                          backwards, onChunk);
}

int32_t DeviceData::DecodeMemory(int32_t* damaged, int32_t* backwards, const ChunkCallback& onChunk) {
  const int32_t model = Header.ModelNumber;
  // Routing here is by model alone. Models 6, 7, 301, 302 and 0 fall through to 0, and model 1
  // returns -1.
  if (model == 1) return DecodeMemoryNone(damaged, backwards, onChunk);
  if (model >= 2 && model <= 5) return DecodeMemoryVarLength(damaged, backwards, onChunk);
  if (model == 8) return DecodeMemoryFixedLength(damaged, backwards, onChunk);
  return 0;
}

int32_t DeviceData::DecodeMemoryNone(int32_t*, int32_t*, const ChunkCallback&) {
  return -1;
}

int32_t DeviceData::DecodeMemoryVarLength(int32_t* damaged, int32_t* backwards,
                                          const ChunkCallback& onChunk) {
  return RunMemoryPass(MemoryFormat::TickRecord, damaged, backwards, onChunk);
}

int32_t DeviceData::DecodeMemoryFixedLength(int32_t* damaged, int32_t* backwards,
                                            const ChunkCallback& onChunk) {
  return RunMemoryPass(MemoryFormat::FixedRecord, damaged, backwards, onChunk);
}

int32_t DeviceData::DecodeMemoryPacked(int32_t* damaged, int32_t* backwards, const ChunkCallback& onChunk) {
  return RunMemoryPass(MemoryFormat::Packed, damaged, backwards, onChunk);
}

void DeviceData::RunChunkPass(MemoryFormat format, const uint8_t* data, int32_t length, HitList& hits,
                              const uint8_t counterAtStart[6]) {
  TickRate = TickRateFor(format, HighRes != 0);
  DecodeChunkPass(format, HighRes != 0, data, length, counterAtStart, hits);
}

void DeviceData::DecodeChunkHits(const uint8_t* data, int32_t length, HitList& hits,
                                 const uint8_t counterAtStart[6]) {
  const int32_t family = Header.DeviceFamily;
  // Any other family leaves the list empty rather than decoding it.
  if (family == 5 || family == 4)
    DecodeChunkHitsByModel(data, length, hits, counterAtStart);
  else if (family == 3)
    DecodeHitsPacked(data, length, hits, counterAtStart);
  else
    hits.Clear();
}

void DeviceData::DecodeChunkHitsByModel(const uint8_t* data, int32_t length, HitList& hits,
                                        const uint8_t counterAtStart[6]) {
  const int32_t model = Header.ModelNumber;
  if (model >= 2 && model <= 5)
    DecodeHitsVarLength(data, length, hits, counterAtStart);
  else if (model == 8)
    DecodeHitsFixedLength(data, length, hits, counterAtStart);
  else
    DecodeHitsNone(hits);
}

void DeviceData::DecodeHitsVarLength(const uint8_t* data, int32_t length, HitList& hits,
                                     const uint8_t counterAtStart[6]) {
  RunChunkPass(MemoryFormat::TickRecord, data, length, hits, counterAtStart);
}

void DeviceData::DecodeHitsFixedLength(const uint8_t* data, int32_t length, HitList& hits,
                                       const uint8_t counterAtStart[6]) {
  RunChunkPass(MemoryFormat::FixedRecord, data, length, hits, counterAtStart);
}

void DeviceData::DecodeHitsPacked(const uint8_t* data, int32_t length, HitList& hits,
                                  const uint8_t counterAtStart[6]) {
  RunChunkPass(MemoryFormat::Packed, data, length, hits, counterAtStart);
}

void DeviceData::ChannelLaneMasks(uint8_t masks[4]) const {
  for (int c = 0; c < 4; ++c) masks[c] = 0;
  // LaneCount is clamped to 0..kLanes, so a damaged layout cannot index past Lanes or shift past
  // bit 3.
  int lanes = Layout.LaneCount;
  if (lanes < 0) lanes = 0;
  if (lanes > kLanes) lanes = kLanes;
  for (int i = 0; i < lanes; ++i) {
    for (int32_t hose : {Layout.Lanes[i].PrimaryHose, Layout.Lanes[i].SecondHose}) {
      if (hose < 1 || hose > 4) continue;
      const int32_t channel = Layout.GetHoseChannel(hose);
      // For example, lane 2 with its primary hose mapped to channel 1 sets masks[0] |= 0b10. A
      // hose outside 1..4, or a channel outside 1..4, adds nothing.
      if (channel >= 1 && channel <= 4) masks[channel - 1] |= static_cast<uint8_t>(1u << i);
    }
  }
}

int DeviceData::SplitHitsByChannel(const HitList& hits, int channelCount, int32_t counts[4],
                                   HoseHitList lists[4]) const {
  uint8_t masks[4];
  ChannelLaneMasks(masks);
  return lwb::SplitHitsByChannel(hits, channelCount, masks, counts, lists);
}

double DeviceData::CounterToSeconds(const uint8_t counter[6]) {
  // The first conversion without a prior decode fixes the rate at the high-resolution value and
  // keeps it, so later conversions agree with it. This write is why the method is not const.
  if (TickRate == 0) TickRate = kTicksPerSecondHighRes;
  return TimestampValue::CounterToSeconds(counter, TickRate);
}

}  // namespace lwb
