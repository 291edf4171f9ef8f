/*
 * Builds the fixtures the fuzz targets share and checks their results. Each fixture is a
 * function-local static that is built on its first call and then kept: the private temporary
 * folder, the shipped scheme list, the six odd schemes and three synthesized counter images. The
 * temporary folder must exist before the shipped list, because the list's user-scheme folder is
 * made inside it. StudyFromMemoryInput reduces each head byte to its range, copies a template's
 * identity fields, takes the rest of the input as the counter memory, and then sets the layout,
 * the bin defaults and the scheme. ProcessIfSmall processes a loaded study and passes the result
 * to CheckProcessed, which calls Fail when any rule is broken.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "study/KMDateTime.h"
#include "study/RoadLayout.h"
#include "synth/Synth.h"

namespace lwb::fuzz {

namespace fs = std::filesystem;

void Fail(const std::string& why) {
  std::fprintf(stderr, "fuzz check failed: %s\n", why.c_str());
  std::abort();
}

namespace {

// mkdtemp replaces the trailing XXXXXX in place, which is why the template is a writable
// std::string. The cleanup registered with atexit calls TempFolder again. By exit time the static
// is already built, so that call only returns the path, and the error_code overload keeps
// remove_all from throwing during exit.
fs::path& TempFolder() {
  static fs::path folder = [] {
    std::string tmpl = (fs::temp_directory_path() / "lwb-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) Fail("no temporary folder");
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(TempFolder(), ec);
    });
    return fs::path(tmpl);
  }();
  return folder;
}

// The user-scheme folder is a fresh, empty folder under the temporary folder, so only the source
// tree's data/default schemes are loaded. FindByName returns a negative index for a name it cannot
// find, and the constructor fails unless both names used later are present.
struct Shipped {
  ClassificationSchemeList list;
  Shipped() {
    const fs::path schemes = TempFolder() / "schemes";
    fs::create_directories(schemes);
    list.SetFolders(schemes.string(), (fs::path(LWB_FUZZ_SOURCE_DIR) / "data" / "default").string());
    if (list.FindByName("FHWA") < 0 || list.FindByName("AustRoads") < 0) Fail("shipped schemes missing");
  }
};

// Value-initialising with {} zeroes every field this helper does not set. Every rule it makes
// classifies into class cls when the tested quantity lies between min and max.
RULE_DATA Rule(uint32_t type, uint32_t min, uint32_t max, uint32_t cls) {
  RULE_DATA r{};
  r.TestType = type;
  r.Minimum = min;
  r.Maximum = max;
  r.ResultType = kResultClassify;
  r.ResultValue = cls;
  return r;
}

std::unique_ptr<ClassificationScheme> MakeOdd(int which) {
  auto s = std::make_unique<ClassificationScheme>();
  // Ids run from 5000 to 5005, one per case; for example, which 3 gives 5003.
  s->SchemeId = 5000 + static_cast<uint32_t>(which);
  s->MaxAxleSpacing = 1981;
  s->GroupAxleSpacing = 244;
  UNCLASSIFIED_HANDLING& u = s->Unclassified;
  switch (which) {
    case 0:  // the single rule "axle count 0..0 -> class 1", re-cluster without use-all-axles
      s->SetClassCount(1);
      s->AddRule(Rule(kTestNumAxles, 0, 0, 1), nullptr, nullptr);
      u.Method = kUnclassifiedRecluster;
      u.UseAllAxles = 0;
      break;
    case 1:  // the shipped FHWA without use-all-axles; what re-clustering leaves is divided
      // Assign runs after the id was set at the top, so the id is written again below. u still
      // refers to this scheme's handling, so only the fields set here change, and the method stays
      // as it was copied from FHWA.
      s->Assign(ShippedScheme("FHWA"));
      s->SchemeId = 5001;
      u.UseAllAxles = 0;
      u.AfterRecluster = kFallbackDivide;
      u.DivideAxles = 2.0f;
      u.DivideClass = 1;
      break;
    case 2:  // two-axle vehicles class 2, the rest divided by a tiny axle count
      s->SetClassCount(3);
      s->AddRule(Rule(kTestNumAxles, 2, 2, 2), nullptr, nullptr);
      u.Method = kUnclassifiedDivideAxles;
      u.DivideAxles = 1e-30f;
      u.DivideClass = 2;
      break;
    case 3: {  // no rules: every cluster goes to the class table
      s->SetClassCount(4);
      // With MinAxles i+1 and MaxAxles 2i+2, the four entries cover 1-2, 2-4, 3-6 and 4-8 axles,
      // each with the share given here.
      const uint8_t shares[4] = {40, 0, CLASS_TABLE_ENTRY::kEmptyShare, 30};
      for (int i = 0; i < 4; ++i) {
        s->ClassTable[i].Share = shares[i];
        s->ClassTable[i].MinAxles = static_cast<uint8_t>(i + 1);
        s->ClassTable[i].MaxAxles = static_cast<uint8_t>(2 * i + 2);
        s->ClassTable[i].MaxLength = 5000;
      }
      u.Method = kUnclassifiedClassTable;
      u.TableTestAxles = 1;
      break;
    }
    case 4:  // every cluster counts as 255 vehicles of class 1
      s->SetClassCount(2);
      u.Method = kUnclassifiedAlwaysClassify;
      u.AlwaysClass = 0;
      u.AlwaysCount = 255;
      break;
    default:  // nothing at all
      break;
  }
  return s;
}

struct FormatTemplate {
  synth::CounterImage image;
};

const synth::CounterImage& Template(int format) {
  // The templates are built in the order tick records, fixed records, packed. That order is the
  // meaning of the format byte modulo 3. Each template holds one vehicle at 10 s, but
  // StudyFromMemoryInput copies only its identity fields and never its memory.
  static const std::vector<synth::CounterImage> templates = [] {
    std::vector<synth::CounterImage> t;
    for (synth::Format f : {synth::Format::TickRecord, synth::Format::FixedRecord, synth::Format::Packed}) {
      synth::Scenario s = synth::TwoLaneScenario(f, 0, 0, 1);
      s.Vehicles.push_back({10.0, 0, 1, 60, {250}, "car"});
      t.push_back(synth::Synthesize(s));
    }
    return t;
  }();
  return templates.at(static_cast<size_t>(format));
}

// The sum is kept in 64 bits, so four int32 totals can never overflow it.
int64_t TotalOf(const int32_t* v, int n) {
  int64_t t = 0;
  for (int i = 0; i < n; ++i) t += v[i];
  return t;
}

}  // namespace

const ClassificationSchemeList& ShippedSchemes() {
  static Shipped shipped;
  return shipped.list;
}

const ClassificationScheme& ShippedScheme(const std::string& name) {
  const ClassificationSchemeList& list = ShippedSchemes();
  // This file only asks for the two names that Shipped checks at load time.
  return list.GetItem(list.FindByName(name))->Scheme;
}

const ClassificationScheme& OddScheme(int which) {
  // The schemes live in a static vector of unique_ptr, so the addresses passed to SetScheme stay
  // valid for the rest of the process. A which outside 0..kOddSchemeCount-1 makes at() throw.
  static std::vector<std::unique_ptr<ClassificationScheme>> odd = [] {
    std::vector<std::unique_ptr<ClassificationScheme>> v;
    for (int i = 0; i < kOddSchemeCount; ++i) v.push_back(MakeOdd(i));
    return v;
  }();
  return *odd.at(static_cast<size_t>(which));
}

std::string TempPath(const std::string& name) {
  return (TempFolder() / name).string();
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // A zero size writes nothing but still truncates the file. Checking the stream afterwards
  // catches both a failed open and a failed write.
  if (size) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) Fail("cannot write " + path);
}

std::vector<uint8_t> MemoryHead::Bytes() const {
  // The byte order follows the head layout. With the defaults, Month 1 becomes 1 + 1 % 12 = 2 and
  // Day 1 becomes 2, so the study starts on 2025-02-02 at 09:00:00.
  return {Format, Scheme, Layout, Second, Minute, Hour, Day, Month, Year};
}

void MemoryLayout(int which, LAYOUT_DATA& layout) {
  synth::Scenario s;
  s.HoseSpacingCm = 100;
  switch (which) {
    case 0:
      s.Lanes = {synth::Lane{{0, 1}}};
      break;
    case 1:
      s.Lanes = {synth::Lane{{0, 1}}, synth::Lane{{1, 0}}};
      break;
    case 2:
      s.Lanes = {synth::Lane{{0, 1}}, synth::Lane{{3, 2}}};
      break;
    case 5:
      s.Lanes = {synth::Lane{{0, 1}}, synth::Lane{{2, 3}}};
      break;
    // Every value other than 0, 1, 2 and 5 comes here. Only offset 127 of the zeroed old block is
    // set: layout 3 gets one flag value and any other value gets the other. The early return keeps
    // BuildLayout from overwriting the result.
    default: {
      // The older files' volume layouts: a median (A near, B far) or a single hose.
      uint8_t old[ProcessingSettings::kOldBlockSize] = {};
      old[127] = which == 3 ? 0x20 : 0x01;
      layout.SetFromOldSetup(std::span<const uint8_t>(old, sizeof old), 1);
      return;
    }
  }
  synth::BuildLayout(s, layout);
}

bool StudyFromMemoryInput(const uint8_t* data, size_t size, DeviceData& study) {
  // The first test must come first. It guarantees that size - kMemoryHeadSize cannot wrap around,
  // and that all nine head bytes can be read.
  if (size < kMemoryHeadSize || size - kMemoryHeadSize > kMaxMemoryBytes) return false;
  const synth::CounterImage& t = Template(data[0] % 3);
  synth::CounterImage image;
  image.ModelId = t.ModelId;
  image.Firmware = t.Firmware;
  image.Header = t.Header;
  image.Status = t.Status;
  image.HighRes = t.HighRes;
  DEVICE_DATE_DATA& start = image.Status.StudyStart;
  start.Second = data[3] % 60;
  start.Minute = data[4] % 60;
  start.Hour = data[5] % 24;
  // Limiting the day to 1..28 makes every month valid. The year falls in 2020..2039; for example,
  // a year byte of 45 gives 2025.
  start.Day = static_cast<uint8_t>(1 + data[6] % 28);
  start.Month = static_cast<uint8_t>(1 + data[7] % 12);
  start.Year = static_cast<uint16_t>(2020 + data[8] % 20);
  image.Memory.assign(data + kMemoryHeadSize, data + size);
  synth::FillStudy(image, study);

  // The layout is set after FillStudy, so the layout chosen by the head byte is the one that
  // stays.
  MemoryLayout(data[2] % kLayoutCount, study.Layout);
  study.Settings.Metric = 1;
  study.SpeedBinSettings.SetDefaults();
  study.GapBinSettings.SetDefaults();
  // data[1] % 8 chooses the scheme: 0 FHWA, 1 AustRoads, 2..7 odd schemes 0..5. For example, a
  // byte of 10 gives 2, which is odd scheme 0 named "Odd 0".
  const int scheme = data[1] % (2 + kOddSchemeCount);
  if (scheme == 0)
    study.SetScheme(&ShippedScheme("FHWA"), "FHWA");
  else if (scheme == 1)
    study.SetScheme(&ShippedScheme("AustRoads"), "AustRoads");
  else
    study.SetScheme(&OddScheme(scheme - 2), "Odd " + std::to_string(scheme - 2));
  return true;
}

void CheckProcessed(const DeviceData& study) {
  constexpr uint64_t kMinute = 60'000'000;
  const BINNED_DATA* first = study.MinuteBins.Oldest();
  for (const BINNED_DATA* r = first; r; r = r->Newer) {
    // Start values count 60,000,000 units per minute. The first record is exempt because a study
    // may start partway through a minute.
    if (r != first && r->Start.GetValue() % kMinute != 0)
      Fail("an interval record after the first starts off the minute: " +
           std::to_string(r->Start.GetValue()));
    // The comparison is strict, so two records with the same start also fail.
    if (r->Newer && !(r->Start < r->Newer->Start)) Fail("interval records out of order");
    if (r->EmptyIntervalsAfter < 0) Fail("negative empty-interval count");
    for (int k = 0; k < 4; ++k)
      if (r->Vehicles[k] < 0) Fail("negative vehicle count in an interval record");
  }
  const COUNTER_DATA& c = study.Counters;
  if (c.TotalVehicles < 0) Fail("negative vehicle total");
  for (int k = 0; k < 4; ++k)
    if (c.LaneVehicleTotals[k] < 0) Fail("negative lane total");
  // When the total is exactly INT32_MAX the sum is not compared. Otherwise the lanes must match
  // the total; for example, {3, 4, 0, 0} against 7 passes.
  if (TotalOf(c.LaneVehicleTotals, 4) != c.TotalVehicles && c.TotalVehicles != INT32_MAX)
    Fail("lane totals do not add up to the vehicle total");
}

bool ProcessIfSmall(DeviceData& study) {
  // Processing runs only when there is memory and its length is between 1 and kMaxMemoryBytes. The
  // bin settings are reset because a loaded file may carry any values.
  if (!study.RawMemory || study.RawMemoryLength <= 0 ||
      static_cast<size_t>(study.RawMemoryLength) > kMaxMemoryBytes)
    return false;
  study.SpeedBinSettings.SetDefaults();
  study.GapBinSettings.SetDefaults();
  study.ProcessData(false);
  CheckProcessed(study);
  return true;
}

}  // namespace lwb::fuzz
