// One study in memory: what a counter reported about itself, the raw memory downloaded from it, the
// user's settings for the study, its classification scheme and road layout, and every list and count
// that decoding and processing derive. The record owns its memory, schemes and lists; it is neither
// copied nor moved as a whole (the Active* pointers point at its own members); TakeLoadedStudy hands
// a freshly loaded study over to another.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "study/Bins.h"
#include "study/ClassificationScheme.h"
#include "study/DeviceRecords.h"
#include "study/DeviceSettings.h"
#include "study/KMDateTime.h"
#include "study/MemoryDecoding.h"
#include "study/ProcessingRecords.h"
#include "study/RoadLayout.h"
#include "study/StudyRecords.h"

namespace lwb::platform {
class UiServices;
}  // namespace lwb::platform

namespace lwb {

class ClassificationSchemeList;

// A unit date as a date-time value. A date that is none (a month outside 1..12, a day outside 1..31,
// a year before 1970, as in the empty status block of a study read from no unit) gives 0, the value
// that stands for no time: it shows as 1 January 1970 and fails the callers' year-range checks. A value
// made from such a date would lie beyond every real date and show a year like 60267 wherever the
// study's dates are printed.
KMDateTime DeviceDateToDateTime(const DEVICE_DATE_DATA& date);

// Device model table: ID text as the unit reports it (trimmed, case matters) -> model and family.
struct DeviceModelEntry {
  const char* IdText;
  int32_t Model;
  int32_t Family;
};
// The table's rows, in table order.
const DeviceModelEntry* DeviceModelTable(int* count);

class DeviceData {
 public:
  static constexpr int kChannels = 4;
  static constexpr int kLanes = 4;
  static constexpr int kOldSetupSize = 419;
  static constexpr int kGeneratorVehicles = 40;
  static constexpr int kGeneratorVehicleSize = 11;
  static constexpr int kGeneratorPatterns = 16;
  static constexpr int kGeneratorPatternSize = 32;
  static constexpr int kLiveCounters = 18;

  DeviceData();
  ~DeviceData();
  DeviceData(const DeviceData&) = delete;
  DeviceData& operator=(const DeviceData&) = delete;

  // ---- members, in the record's order ----
  char ModelId[17];                                     // model ID text reported by the unit
  char FirmwareString[8];                               // firmware version text reported by the unit
  char UsedSchemeName[256];                             // name of the study's classification scheme
  std::unique_ptr<ClassificationScheme> LoadedScheme;   // the study's scheme (own copy); null when none
  std::unique_ptr<ClassificationScheme> WorkingScheme;  // fresh copy made by each processing run
  DEVICE_HEADER_DATA Header;
  DEVICE_STATUS_DATA Status;
  int32_t ModelVariant;  // sub-model of model 1 units; 0 for other models
  GenericDeviceSettings Settings;
  uint8_t OldSetup[kOldSetupSize];  // setup block of the oldest data files, kept as read
  DEVICE_EXTRA_DATA Extra;
  SpeedBins SpeedBinSettings;
  GapBins GapBinSettings;
  uint8_t GeneratorVehicleTable[kGeneratorVehicles][kGeneratorVehicleSize];
  uint8_t GeneratorPatternTable[kGeneratorPatterns][kGeneratorPatternSize];
  uint16_t LiveCounters[kLiveCounters];  // channel A first
  std::unique_ptr<uint8_t[]> RawMemory;  // the unit's downloaded memory
  int32_t RawMemoryLength;
  uint8_t NoFirmwareUpdates;  // the firmware text marks a unit that takes no firmware
  uint8_t PasswordsEnabled;
  // The day chunks of the decoded memory, oldest to newest (walk from NewestChunk.Newest() through
  // the Older links, or from Oldest() through Newer).
  ChunkList NewestChunk;
  char FileSchemeName[256];  // scheme stored in the data file that was opened
  ClassificationScheme FileScheme;
  std::string Title;  // display title, set when saved or loaded
  std::string Path;   // full path of the data file
  uint8_t Modified;
  KMDateTime StudyStart;                  // the unit's study-start date (set by processing)
  KMDateTime DataStart;                   // first time with steady traffic
  int32_t MaxAxleSpacing;                 // cm, of the working scheme; 1 when there is none
  int32_t GroupAxleSpacing;               // cm, of the working scheme
  GenericDeviceSettings* ActiveSettings;  // always &Settings
  ProcessingSettings* ActiveProcessing;   // always &Processing
  LAYOUT_DATA* ActiveLayout;              // always &Layout
  LAYOUT_DATA Layout;
  ProcessingSettings Processing;
  COUNTER_DATA Counters;  // statistics of the last processing run
  HitList MergedHits;     // filtered hits of all channels of the day last processed, in time order
  VehicleList MergedVehicles;
  BinnedList MinuteBins;  // one-minute interval records of the whole study
  int32_t MinuteBinInterval;
  HitList DayHits;                       // every decoded hit of the day last processed
  HoseHitList SpareHoseHits[kChannels];  // never filled
  ClusterList LaneClusters[kLanes];
  HoseHitList ChannelHits[kChannels];          // hits of channels A..D as decoded
  HoseHitList FilteredChannelHits[kChannels];  // after dwell filtering
  VehicleList LaneVehicles[kLanes];
  BinnedList LaneBins[kLanes];  // never filled
  uint32_t ClassTableCounts[256];
  uint32_t ClassTableTotal;
  uint8_t RemoveDwells;  // dwell filtering is applied
  uint8_t HighRes;       // the tick-record clock runs at 32768 instead of 4096 per second
  // Ticks per second of this study's memory, set by its last decoding; 0 until then (conversions then
  // take 32768). Each study keeps its own, so decoding one study never changes another's times.
  double TickRate;
  const uint8_t* DecodeSource;  // the memory the decoders read (not owned)
  int32_t DecodeSourceLength;
  int32_t SchemeListIndex;  // index in the scheme list; -1 = the scheme stored in the data file
  int32_t MaxRuleIndex[4];
  // Class-table counts as each processed day began, keyed by the day chunk's memory, so that a day
  // processed again on its own gets the same vehicles as in the whole run.
  std::vector<std::pair<const uint8_t*, std::array<uint32_t, 256>>> DayClassTableStart;
  // Raised by everything that clears, refills or frees the day lists, the day chunks or the raw memory
  // (processing, clearing, loading, a new download or scheme); never reset. Views that show a day note
  // it and load their day again when it has moved on.
  uint64_t DataGeneration = 0;

  // ---- data file (DataFile.cpp; result codes in study/DataFile.h) ----
  // Writes the study as a version-4 ".lwb" file; an existing file is replaced only by a complete one.
  int SaveToFile(const std::string& path);
  // Reads a ".lwb", ".lwk" or ".ec0".."ec9" file into this study, which the caller has cleared.
  // `schemes` finds the scheme an older single-study file names (may be null: no scheme then).
  int LoadFromFile(const std::string& path, const ClassificationSchemeList* schemes);

  // ---- record keeping ----
  void Clear();
  void FreeProcessedData();
  // Moves a download (identity, status and raw memory) from another study into this one; the source
  // keeps no memory. Nothing happens for null or this study itself.
  void TakeDownload(DeviceData* source);
  // Takes over a study that LoadFromFile has just filled (a scratch study, so that a failed load
  // changes nothing here): identity, settings, layout, schemes, memory, title, path and flags. This
  // study's processed lists go, its speed and gap bins (the preferences') stay. The source is cleared.
  void TakeLoadedStudy(DeviceData& source);
  // Replaces the raw memory by a fresh zeroed block of the given length (0..) and returns it; null for
  // a negative length or when no memory can be had (the study then holds none).
  uint8_t* AllocateRawMemory(int32_t length);
  void FreeRawMemory();

  int SetModelFromId(const char* idText);
  int SetFirmwareVersion(const char* text);
  std::string ModelName() const;
  std::string FirmwareText() const;
  void SetScheme(const ClassificationScheme* scheme, const std::string& name);
  std::string SchemeName() const { return UsedSchemeName; }
  bool SupportsClassification() const { return true; }
  bool SupportsSpeed() const { return true; }
  bool SupportsTimestamps() const { return true; }

  // ---- decoding ----
  // The memory format of this study's unit (by family and model).
  MemoryFormat Format() const;
  // Memory pass over DecodeSource for families 5 and 4, by model: 1 nothing (-1), 2..5 tick-record,
  // 8 fixed-record, others nothing (0). Chunks go to NewestChunk; onChunk runs on each finished chunk
  // (processing runs the day there). Returns the bytes consumed.
  int32_t DecodeMemory(int32_t* damaged, int32_t* backwards, const ChunkCallback& onChunk);
  int32_t DecodeMemoryNone(int32_t* damaged, int32_t* backwards, const ChunkCallback& onChunk);
  int32_t DecodeMemoryVarLength(int32_t* damaged, int32_t* backwards, const ChunkCallback& onChunk);
  int32_t DecodeMemoryFixedLength(int32_t* damaged, int32_t* backwards, const ChunkCallback& onChunk);
  // Memory pass for family 3.
  int32_t DecodeMemoryPacked(int32_t* damaged, int32_t* backwards, const ChunkCallback& onChunk);

  // Chunk pass by family (5 and 4 by model, 3 packed): frees `hits`, then appends the chunk's hits.
  void DecodeChunkHits(const uint8_t* data, int32_t length, HitList& hits, const uint8_t counterAtStart[6]);
  void DecodeChunkHitsByModel(const uint8_t* data, int32_t length, HitList& hits,
                              const uint8_t counterAtStart[6]);
  void DecodeHitsNone(HitList& hits) { hits.Clear(); }
  void DecodeHitsVarLength(const uint8_t* data, int32_t length, HitList& hits,
                           const uint8_t counterAtStart[6]);
  void DecodeHitsFixedLength(const uint8_t* data, int32_t length, HitList& hits,
                             const uint8_t counterAtStart[6]);
  void DecodeHitsPacked(const uint8_t* data, int32_t length, HitList& hits, const uint8_t counterAtStart[6]);

  static int AppendHit(HitList& hits, uint8_t channel, uint8_t dataType, uint8_t kind, uint8_t amplitude,
                       int32_t offset, const TimestampValue& time) {
    return lwb::AppendHit(hits, channel, dataType, kind, amplitude, offset, time);
  }
  static void FreeHitList(HitList& hits) { hits.Clear(); }
  static int AppendHoseHit(HoseHitList& hits, uint8_t laneMask, uint8_t dataType, uint8_t kind,
                           uint8_t amplitude, const TimestampValue& time) {
    return lwb::AppendHoseHit(hits, laneMask, dataType, kind, amplitude, time);
  }
  static void FreeHoseHitList(HoseHitList& hits) { hits.Clear(); }
  // Takes the hit out of its list, joining its neighbours.
  static void UnlinkHoseHit(HoseHitList& hits, TIMESTAMP_HOSE_DATA2* hit) {
    if (hit) hits.Remove(hit);
  }
  // Splits hits per channel with the lane masks of this study's layout (see lwb::SplitHitsByChannel).
  int SplitHitsByChannel(const HitList& hits, int channelCount, int32_t counts[4],
                         HoseHitList lists[4]) const;
  // Lane mask of each channel: bit i when lane i+1 has its primary or second hose on that channel.
  void ChannelLaneMasks(uint8_t masks[4]) const;

  // A raw counter of this study in seconds, at the study's tick rate (32768 before any decoding, which
  // then becomes the study's rate).
  double CounterToSeconds(const uint8_t counter[6]);

  // ---- processing (defined with the processing run) ----
  // Decodes and processes the whole study: day chunks, interval records, statistics, data start. With
  // showWarnings the warnings go to ui as message boxes. Returns 0, or -1 for a family it cannot decode.
  // The days are processed on `workers` threads (0: one per hardware thread; 1: one after the other on
  // the calling thread); the results do not depend on it. Warnings come from the calling thread.
  int ProcessData(bool showWarnings, platform::UiServices* ui = nullptr, int workers = 0);
  // One day chunk: decodes, filters, pairs, classifies and bins it (see the processing code).
  int ProcessDay(COUNTER_DATA* statistics, bool volumeMode, bool freeFilteredLists, KMDateTime dayStart,
                 const uint8_t counterAtStart[6], int32_t length, const uint8_t* data);

 private:
  int32_t RunMemoryPass(MemoryFormat format, int32_t* damaged, int32_t* backwards,
                        const ChunkCallback& onChunk);
  void RunChunkPass(MemoryFormat format, const uint8_t* data, int32_t length, HitList& hits,
                    const uint8_t counterAtStart[6]);
};

}  // namespace lwb
