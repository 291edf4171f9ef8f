// Handing a freshly loaded study over to the study the program keeps it in.
#include <cstring>
#include <utility>

#include "study/DeviceData.h"

namespace lwb {

void DeviceData::TakeLoadedStudy(DeviceData& source) {
  // Taking from itself would move members onto themselves and then clear the result, so it returns
  // first.
  if (&source == this) return;
  // Processed lists point into the memory being replaced: they go first, on both sides.
  FreeProcessedData();
  source.FreeProcessedData();

  std::memcpy(ModelId, source.ModelId, sizeof ModelId);
  std::memcpy(FirmwareString, source.FirmwareString, sizeof FirmwareString);
  std::memcpy(UsedSchemeName, source.UsedSchemeName, sizeof UsedSchemeName);
  LoadedScheme = std::move(source.LoadedScheme);
  // The working scheme belonged to the old data; processing makes a new one.
  WorkingScheme.reset();
  Header = source.Header;
  Status = source.Status;
  ModelVariant = source.ModelVariant;
  Settings = source.Settings;
  std::memcpy(OldSetup, source.OldSetup, sizeof OldSetup);
  Extra = source.Extra;
  std::memcpy(GeneratorVehicleTable, source.GeneratorVehicleTable, sizeof GeneratorVehicleTable);
  std::memcpy(GeneratorPatternTable, source.GeneratorPatternTable, sizeof GeneratorPatternTable);
  std::memcpy(LiveCounters, source.LiveCounters, sizeof LiveCounters);
  // Freeing first raises DataGeneration before the source's block is moved in.
  FreeRawMemory();
  RawMemory = std::move(source.RawMemory);
  RawMemoryLength = source.RawMemoryLength;
  NoFirmwareUpdates = source.NoFirmwareUpdates;
  PasswordsEnabled = source.PasswordsEnabled;
  std::memcpy(FileSchemeName, source.FileSchemeName, sizeof FileSchemeName);
  FileScheme = std::move(source.FileScheme);
  Title = std::move(source.Title);
  Path = std::move(source.Path);
  Modified = source.Modified;
  StudyStart = source.StudyStart;
  DataStart = source.DataStart;
  MaxAxleSpacing = source.MaxAxleSpacing;
  GroupAxleSpacing = source.GroupAxleSpacing;
  // These are pointed at this record's own members, never copied from the source, whose pointers
  // point into the source.
  ActiveSettings = &Settings;
  ActiveProcessing = &Processing;
  ActiveLayout = &Layout;
  Layout = source.Layout;
  Processing = source.Processing;
  Counters = source.Counters;
  MinuteBinInterval = source.MinuteBinInterval;
  std::memcpy(ClassTableCounts, source.ClassTableCounts, sizeof ClassTableCounts);
  ClassTableTotal = source.ClassTableTotal;
  RemoveDwells = source.RemoveDwells;
  HighRes = source.HighRes;
  TickRate = source.TickRate;
  // Decoding now reads the memory that was just taken over.
  DecodeSource = RawMemory.get();
  DecodeSourceLength = RawMemoryLength;
  SchemeListIndex = source.SchemeListIndex;
  std::memcpy(MaxRuleIndex, source.MaxRuleIndex, sizeof MaxRuleIndex);

  // Clear does not reset Layout or OldSetup, so both are reset here. Since the source's memory was
  // moved out, its DecodeSource ends up null. The speed and gap bins are not copied at all.
  source.Clear();
  source.Layout.Reset();
  std::memset(source.OldSetup, 0, sizeof source.OldSetup);
}

}  // namespace lwb
