// Makes the seed corpora (corpus/<target>/) and the constructed found cases (found/<target>/) of the
// fuzz targets with the program's own writers: data files saved by the study, schemes and the scheme
// list saved by their classes, the settings file written by the preferences, counter memory from the
// traffic synthesizer. The older data files, of which the program writes none, are put together from
// the same record writers; Intel HEX text is written here (the program only reads it).
//
//   lwb-fuzz-cases <tests/fuzz folder>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/BinaryIO.h"
#include "platform/Registry.h"
#include "reportengine/ReportFile.h"
#include "study/DataFile.h"
#include "study/Preferences.h"
#include "synth/Synth.h"

namespace fs = std::filesystem;
using namespace lwb;

namespace {

// The output root given on the command line. Every Put writes below it, so main sets it before any
// case is made.
fs::path gRoot;

void Put(const std::string& kind, const std::string& target, const std::string& name,
         const std::vector<uint8_t>& bytes) {
  // Files go to <root>/<kind>/<target>/<name>, where kind is "corpus" or "found". The folders are
  // made as needed, and each written file is listed with its size.
  const fs::path dir = gRoot / kind / target;
  fs::create_directories(dir);
  fuzz::WriteFile((dir / name).string(), bytes.data(), bytes.size());
  std::printf("%s/%s/%s (%zu bytes)\n", kind.c_str(), target.c_str(), name.c_str(), bytes.size());
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> b;
  // Fail aborts, so a missing file stops the whole run instead of producing a partial set of
  // cases.
  if (!platform::ReadWholeFile(path, b)) fuzz::Fail("cannot read " + path);
  return b;
}

synth::CounterImage Image(synth::Format format, std::vector<synth::Lane> lanes, int vehicles, double minutes,
                          uint64_t seed, double doubles = 0, DEVICE_DATE_DATA start = {0, 0, 9, 3, 6, 2025}) {
  synth::Scenario s;
  s.MemoryFormat = format;
  if (format == synth::Format::TickRecord) s.ModelId = "DL6100";
  s.Seed = seed;
  s.Lanes = lanes;
  s.StudyStart = start;
  s.Noise.DoubleHitRate = doubles;
  s.TimeMarkSeconds = 600;
  const char* kinds[] = {"car", "car", "pickup", "truck3", "car", "semi"};
  const std::vector<std::vector<double>> spacings = {{270},      {255}, {340},
                                                     {500, 130}, {290}, {350, 130, 900, 125}};
  for (int i = 0; i < vehicles; ++i) {
    synth::Vehicle v;
    // Vehicles are spread evenly over the given minutes, with a small offset of 0, 0.7 or 1.4 s.
    // For example, with 40 vehicles over 20 minutes, vehicle 3 passes at 5 + 1200*3/40 = 95 s and
    // vehicle 4 at 125.7 s.
    v.Time = 5 + minutes * 60 * i / std::max(vehicles, 1) + (i % 3) * 0.7;
    v.Lane = i % static_cast<int>(lanes.size());
    // Speeds repeat within 50..89 km/h. Kinds and axle spacings both cycle with period 6, so the
    // same pairing comes back every six vehicles.
    v.SpeedKph = 50 + (i * 7) % 40;
    v.AxleSpacingsCm = spacings[i % spacings.size()];
    v.Kind = kinds[i % 6];
    s.Vehicles.push_back(v);
  }
  return synth::Synthesize(s);
}

// A study ready to save: the image, a layout of the memory target and a scheme.
void MakeStudy(DeviceData& d, const synth::CounterImage& image, int layout,
               const ClassificationScheme* scheme, const std::string& schemeName) {
  synth::FillStudy(image, d);
  fuzz::MemoryLayout(layout, d.Layout);
  d.Settings.Metric = 1;
  // The location text is copied with strcpy, so it must fit Settings.Location.
  std::strcpy(d.Settings.Location, "Fuzz seed road");
  if (scheme) d.SetScheme(scheme, schemeName);
}

std::vector<uint8_t> Saved(DeviceData& d) {
  // Every save goes to the same temporary file, so the bytes are read back at once, before the
  // next save overwrites it.
  const std::string path = fuzz::TempPath("seed.lwb");
  if (d.SaveToFile(path) != datafile::kOk) fuzz::Fail("cannot save a seed study");
  return ReadAll(path);
}

// An older (version 1 to 3) data file: the record writers of the study, the old setup block as given.
std::vector<uint8_t> OlderFile(uint32_t version, const synth::CounterImage& image,
                               const uint8_t oldSetup[419]) {
  DeviceData d;
  synth::FillStudy(image, d);
  d.Settings.Metric = 1;
  std::strcpy(d.Settings.Location, "Older file road");
  platform::ByteWriter w;
  // The fixed preamble, in order: magic, version, a 1, a 50-byte zero-padded name, four int32
  // ones, a zero u64 and the flags. The name buffer is zeroed first, so the 17 copied characters
  // are followed by zeros.
  w.bytes(datafile::kMagic, datafile::kMagicSize);
  w.u32(version);
  w.u32(1);
  std::vector<uint8_t> name(50, 0);
  std::memcpy(name.data(), "Larkspur Workbook", 17);
  w.bytes(name.data(), name.size());
  for (int i = 0; i < 4; ++i) w.i32(1);
  w.u64(0);
  w.u32(datafile::kFlagSettings | datafile::kFlagMemory);
  // The setup block goes between the settings and the status, in the position the given version
  // expects. The memory is written last, after its length as a u32.
  d.Header.Write(w);
  d.Settings.Write(w);
  w.bytes(oldSetup, 419);
  d.Status.Write(w);
  d.Status.StudyStart.Write(w);
  w.u32(static_cast<uint32_t>(image.Memory.size()));
  w.bytes(image.Memory.data(), image.Memory.size());
  return w.data();
}

void OldSetup(uint8_t* old, uint8_t flags, double dwellA, double dwellB, uint32_t spacing) {
  // The block is zeroed, then given values are written at fixed offsets. The doubles, the spacing
  // and seven float 2.0 values are copied with memcpy, so they are stored in host byte order.
  std::memset(old, 0, 419);
  old[1] = 60;
  std::memcpy(old + 3, &dwellA, 8);
  std::memcpy(old + 11, &dwellB, 8);
  std::memcpy(old + 19, "Northbound", 10);
  std::memcpy(old + 51, "Southbound", 10);
  old[127] = flags;
  std::memcpy(old + 131, &spacing, 4);
  const float two = 2.0f;
  for (int d = 0; d < 7; ++d) std::memcpy(old + 135 + 4 * d, &two, 4);
}

// An older single-study file around a tick-record image.
std::vector<uint8_t> Lwk(const synth::CounterImage& image, uint8_t schemeCode) {
  platform::ByteWriter f;
  // Each text field is zero-padded to a fixed width, and text longer than the width is cut to fit.
  auto text = [&](const std::string& s, size_t width) {
    std::vector<uint8_t> field(width, 0);
    std::memcpy(field.data(), s.data(), std::min(s.size(), width));
    f.bytes(field.data(), width);
  };
  // The memory length is stored as a count of whole 528-byte pages plus the remainder. For
  // example, 1100 bytes gives 2 pages and 44 bytes.
  const uint16_t pages = static_cast<uint16_t>(image.Memory.size() / 528);
  const uint16_t partial = static_cast<uint16_t>(image.Memory.size() % 528);
  text("DL6100", 17);
  text("1.06", 8);
  text("0001234567", 11);
  text("Older unit", 33);
  f.u8(0);
  for (uint8_t b : {5, 6, 7, 3, 6, 25}) f.u8(b);  // clock
  for (uint8_t b : {0, 0, 9, 3, 6, 25}) f.u8(b);  // study start
  f.u16(pages);
  f.u16(partial);
  f.u8(4);
  for (int i = 0; i < 7; ++i) f.u8(0);
  text("Older road", 128);
  text("Eastbound", 32);
  text("Westbound", 32);
  text("", 32);
  text("seed", 128);
  f.u32(0);
  for (int i = 0; i < 15; ++i) f.u8(0);
  f.u8(0);
  f.u8(0);
  f.u8(60);
  // schemeCode is the only value the callers vary: 0 for the FHWA seed and 1 for the AustRoads
  // seed.
  f.u8(schemeCode);
  f.u8(1);
  f.f64(0.03);
  f.f64(0.0);
  f.u32(0);
  f.u32(0);
  f.u32(0);
  f.u32(0x10);  // both directions
  f.u32(100);
  f.bytes(image.Memory.data(), image.Memory.size());
  return f.data();
}

std::string HexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
  // This is the Intel HEX checksum: the two's complement of the sum of the count, both address
  // bytes, the type and the data. For example, HexRecord(1, 0, {}) gives ":00000001FF" because the
  // sum is 1 and -1 & 0xFF = 0xFF.
  uint8_t sum = static_cast<uint8_t>(data.size() + (address >> 8) + (address & 0xFF) + type);
  char buf[16];
  std::snprintf(buf, sizeof buf, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
  std::string line = buf;
  for (uint8_t b : data) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    line += buf;
    sum = static_cast<uint8_t>(sum + b);
  }
  std::snprintf(buf, sizeof buf, "%02X\r\n", static_cast<uint8_t>(-sum) & 0xFF);
  return line + buf;
}

std::vector<uint8_t> Hex(uint8_t sizes, const std::string& text) {
  // The hex target's input is one leading byte, passed here as sizes, followed by the text.
  std::vector<uint8_t> b{sizes};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

std::vector<uint8_t> MemoryInput(const fuzz::MemoryHead& head, const synth::CounterImage& image) {
  std::vector<uint8_t> b = head.Bytes();
  b.insert(b.end(), image.Memory.begin(), image.Memory.end());
  // This rejects seeds that StudyFromMemoryInput would turn away, so no corpus entry is silently
  // ignored by the memory target.
  if (b.size() - fuzz::kMemoryHeadSize > fuzz::kMaxMemoryBytes) fuzz::Fail("a memory seed is too large");
  return b;
}

void DataFiles() {
  using synth::Format;
  {
    DeviceData d;
    MakeStudy(d, Image(Format::TickRecord, {{{0, 1}}, {{1, 0}}}, 40, 20, 1), 1, &fuzz::ShippedScheme("FHWA"),
              "FHWA");
    Put("corpus", "datafile_lwb", "two-lanes-fhwa.lwb", Saved(d));
  }
  {
    DeviceData d;
    MakeStudy(d, Image(Format::FixedRecord, {{{0, 1}}, {{3, 2}}}, 30, 15, 2), 2,
              &fuzz::ShippedScheme("AustRoads"), "AustRoads");
    Put("corpus", "datafile_lwb", "four-hoses-austroads.lwb", Saved(d));
  }
  {
    DeviceData d;
    // Each lane has a single hose, and the study uses layout 3 with no scheme. A double-hit rate
    // of 0.2 adds noise, and DwellB is changed before the save so a non-default value is written.
    MakeStudy(d, Image(Format::Packed, {{{0}}, {{1}}}, 30, 15, 3, 0.2), 3, nullptr, "");
    d.Processing.DwellB = 0.04;
    Put("corpus", "datafile_lwb", "median-volume-no-scheme.lwb", Saved(d));
  }
  {
    DeviceData d;
    MakeStudy(d, Image(Format::TickRecord, {{{0, 1}}}, 20, 10, 4), 0, &fuzz::OddScheme(0), "Odd");
    Put("corpus", "datafile_lwb", "one-lane-user-scheme.lwb", Saved(d));
  }
  {
    uint8_t old[419];
    // The same buffer is filled for the version-3 pair and then refilled for the version-2
    // one-hose file.
    OldSetup(old, 0x10, 0.03, 0.03, 100);
    Put("corpus", "datafile_lwb", "version-3-pair.lwb",
        OlderFile(3, Image(Format::TickRecord, {{{0, 1}}, {{1, 0}}}, 20, 10, 5), old));
    OldSetup(old, 0x01, 0.03, 0.0, 0);
    std::vector<uint8_t> v1 = OlderFile(2, Image(Format::TickRecord, {{{0}}}, 10, 5, 6), old);
    Put("corpus", "datafile_lwb", "version-2-one-hose.lwb", v1);
  }
  // The two older single-study files differ only in scheme code, number of lanes and traffic.
  Put("corpus", "datafile_lwk", "pair-fhwa.lwk",
      Lwk(Image(synth::Format::TickRecord, {{{0, 1}}, {{1, 0}}}, 30, 15, 7), 0));
  Put("corpus", "datafile_lwk", "pair-austroads.lwk",
      Lwk(Image(synth::Format::TickRecord, {{{0, 1}}}, 10, 5, 8), 1));

  // Found: a tiny axle factor (a denormal) in a version-4 file; every minute became INT32_MAX vehicles
  // and the totals overflowed.
  {
    DeviceData d;
    MakeStudy(d, Image(Format::TickRecord, {{{0}}, {{1}}}, 30, 10, 9), 3, nullptr, "");
    // Every one of the axle factors is set to the same tiny value.
    for (float& f : d.Processing.AxleFactors) f = 1e-38f;
    Put("found", "datafile_lwb", "axle-factor-denormal.lwb", Saved(d));
  }
  // Found: a version-3 file with a median layout and dwell B 0.0 processed differently before and after
  // save and reopen.
  {
    uint8_t old[419];
    // The median flag, dwell A 0.055 and dwell B 0.0 are paired with noisy two-lane traffic: 52
    // vehicles and a double-hit rate of 0.5.
    OldSetup(old, 0x20, 0.055, 0.0, 0);
    Put("found", "datafile_lwb", "version-3-median-dwell-b-zero.lwb",
        OlderFile(3, Image(Format::TickRecord, {{{0}}, {{1}}}, 52, 20, 10, 0.5), old));
  }
}

void Schemes() {
  // The shipped schemes are copied byte for byte from the source tree, while the odd schemes go
  // through the program's own writer.
  for (const char* name : {"FHWA", "AustRoads"})
    Put("corpus", "scheme", std::string(name) + ".lwq",
        ReadAll(
            (fs::path(LWB_FUZZ_SOURCE_DIR) / "data" / "default" / (std::string(name) + ".lwq")).string()));
  for (int i = 0; i < fuzz::kOddSchemeCount; ++i) {
    ClassificationScheme s;
    s.Assign(fuzz::OddScheme(i));
    const std::string path = fuzz::TempPath("odd.lwq");
    // All odd schemes are saved to one temporary path and read back straight away, before the next
    // save overwrites it.
    if (ClassificationScheme::SaveToFile(s, path) != 0) fuzz::Fail("cannot save an odd scheme");
    Put("corpus", "scheme", "odd-" + std::to_string(i) + ".lwq", ReadAll(path));
  }
  // Found: a scheme file that cannot be read leaves a scheme without classes, whose comparison passed
  // null pointers to memcmp.
  {
    std::vector<uint8_t> b =
        ReadAll((fs::path(LWB_FUZZ_SOURCE_DIR) / "data" / "default" / "FHWA.lwq").string());
    // Only the first 67 bytes (23 + 4 + 40) of the shipped FHWA file are kept.
    b.resize(23 + 4 + 40);
    Put("found", "scheme", "cut-short-no-classes.lwq", b);
  }

  ClassificationSchemeFileList list;
  const std::string path = fuzz::TempPath("list.lwr");
  list.SetPath(path);
  // The list is saved once while empty and then again after two records are added, both times to
  // the same path. The first record carries the shipped FHWA checksum, the second a fixed value.
  list.Save();
  Put("corpus", "scheme_list", "empty.lwr", ReadAll(path));
  list.Add("Mine.lwq", 1, fuzz::ShippedScheme("FHWA").Checksum);
  list.Add("Other.lwq", 1001, 0x12345678);
  list.Save();
  Put("corpus", "scheme_list", "two-records.lwr", ReadAll(path));
}

void Hexes() {
  std::string a;
  // The data records at 0x0000, 0x0010 and 0x0400 leave gaps between them, and a type 1
  // end-of-file record closes the text.
  a += HexRecord(0, 0x0000, {0x02, 0x33, 0x7A, 0x01, 0x02, 0x03, 0x04, 0x05});
  a += HexRecord(0, 0x0010, std::vector<uint8_t>(16, 0xA5));
  a += HexRecord(0, 0x0400, {0xDE, 0xAD, 0xBE, 0xEF});
  a += HexRecord(1, 0, {});
  Put("corpus", "hex", "plain.hex", Hex(1, a));
  std::string b;
  // Type 4 sets the upper linear address to 0 and type 2 sets segment 0x0010, which is a base of
  // 0x100. The record at 0x00F8 holds 16 bytes, so its offsets run to 0x107.
  b += HexRecord(4, 0, {0x00, 0x00});
  b += HexRecord(2, 0, {0x00, 0x10});
  b += HexRecord(0, 0x0000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  b += HexRecord(0, 0x00F8, std::vector<uint8_t>(16, 0x11));
  b += HexRecord(1, 0, {});
  Put("corpus", "hex", "extended-addresses.hex", Hex(0, b));
  // This is the same text as plain.hex, with 3 as the leading byte.
  Put("corpus", "hex", "small-blocks.hex", Hex(3, a));
}

void Settings() {
  const std::string home = fuzz::TempPath("seed-home");
  // HOME and XDG_CONFIG_HOME are pointed into the temporary folder, so the preferences are written
  // there. The path read back below must match the config home set here.
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  platform::RegistryStore::ResetDefault();
  PreferencesData p;
  // Two preferences are changed from their defaults so the file has more than default values in
  // it.
  p.ProcessingDefaults.AxleFactors[3] = 2.5f;
  p.DataDir = "/home/counter/data";
  if (p.SaveToRegistry("\\SOFTWARE\\LarkspurWorkbook") != 0) fuzz::Fail("cannot save preferences");
  Put("corpus", "registry", "preferences.reg", ReadAll(home + "/config/LarkspurWorkbook/registry.reg"));
  platform::RegistryStore::ResetDefault();
}

void Memories() {
  using synth::Format;
  struct Seed {
    Format format;
    uint8_t fmt, scheme, layout;
    std::vector<synth::Lane> lanes;
  } seeds[] = {
      {Format::TickRecord, 0, 0, 0, {{{0, 1}}}},
      {Format::FixedRecord, 1, 1, 1, {{{0, 1}}, {{1, 0}}}},
      {Format::TickRecord, 0, 0, 2, {{{0, 1}}, {{3, 2}}}},
      {Format::Packed, 2, 1, 1, {{{0, 1}}, {{1, 0}}}},
      {Format::TickRecord, 0, 3, 1, {{{0, 1}}, {{1, 0}}}},
      {Format::FixedRecord, 1, 4, 5, {{{0, 1}}, {{2, 3}}}},
      {Format::TickRecord, 0, 5, 0, {{{0, 1}}}},
      {Format::TickRecord, 0, 6, 1, {{{0, 1}}, {{1, 0}}}},
      {Format::Packed, 2, 7, 3, {{{0}}, {{1}}}},
      {Format::TickRecord, 0, 2, 4, {{{0}}}},
  };
  int n = 0;
  for (const Seed& s : seeds) {
    fuzz::MemoryHead head;
    head.Format = s.fmt;
    head.Scheme = s.scheme;
    head.Layout = s.layout;
    // These head values decode to 2025-06-03 with the default hour of 9 (Year 25 % 20, Month 1 +
    // 5, Day 1 + 2). That matches the image start, {0, 0, 9, 3, 6, 2025}.
    head.Year = 25;
    head.Month = 5;
    head.Day = 2;
    Put("corpus", "memory", "seed-" + std::to_string(n),
        MemoryInput(head, Image(s.format, s.lanes, 40, 30, 20 + n, n % 2 ? 0.1 : 0, {0, 0, 9, 3, 6, 2025})));
    ++n;
  }
  // Found: re-clustering without use-all-axles on two lanes cut pieces down to 0 axles and classified
  // them with the rule "axle count 0..0" (no progress, phantom vehicles).
  {
    fuzz::MemoryHead head;
    head.Scheme = 2;  // odd scheme 0
    // Layout 1 gives two lanes of opposite traffic, the same lanes the image is synthesized with.
    head.Layout = 1;
    Put("found", "memory", "recluster-two-lanes-no-axles-left",
        MemoryInput(head, Image(Format::TickRecord, {{{0, 1}}, {{1, 0}}}, 60, 20, 30)));
  }
  // Found: a study that starts inside a minute (21:17:30) and has no data on its first day after the
  // first record put every later record at hh:mm:30.
  {
    synth::Scenario s;
    s.MemoryFormat = Format::TickRecord;
    s.ModelId = "DL6100";
    s.Lanes = {{{0, 1}}};
    s.StudyStart = {30, 17, 21, 3, 6, 2025};
    s.TimeMarkSeconds = 600;
    s.Vehicles.push_back({10, 0, 1, 60, {270}, "car"});
    // The later vehicles pass 3 h after the start plus 60 s steps plus 7 s. The first of them is
    // at 10807 s, which is 00:17:37 on the following day.
    for (int i = 0; i < 5; ++i) s.Vehicles.push_back({3 * 3600 + 60.0 * i + 7, 0, 1, 60, {270}, "car"});
    fuzz::MemoryHead head;
    head.Second = 30;
    head.Minute = 17;
    head.Hour = 21;
    // Month 5 decodes to 6 and Year 5 to 2025, so the head matches the scenario's start of
    // 21:17:30 on 2025-06-03.
    head.Day = 2;  // the head's day is 1 + the byte
    head.Month = 5;
    head.Year = 5;
    head.Layout = 0;
    Put("found", "memory", "start-inside-minute-quiet-first-day", MemoryInput(head, synth::Synthesize(s)));
  }
}

}  // namespace

// Prepared reports as the preview saves them: one page of every kind of item, and pages of two papers
// whose items share their styles.
std::vector<uint8_t> ReportBytes(const report::Document& doc) {
  // The QByteArray is copied into a byte vector so it can be passed to Put.
  const QByteArray bytes = report::ReportFileBytes(doc);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void Reports() {
  using namespace report;
  Document one;
  one.title = QStringLiteral("Daily Vehicle Volume Report");
  Page& page = one.AddPage(PageSetup::Letter(false, MarginsMM{5, 5, 5, 5}));
  TextStyle company;
  company.font.pointSize = 12;
  company.font.bold = true;
  company.align = Qt::AlignHCenter | Qt::AlignTop;
  // The heading has a non-ASCII letter in it, so the saved report contains text outside ASCII.
  page.AddText({35, 6, 135, 6.5}, QStringLiteral("County Roads \u00c4mter"), company);
  TextStyle framed;
  framed.frameSides = kAllSides;
  framed.fill = QColor(230, 230, 230);
  framed.wordWrap = true;
  page.AddText({5, 20, 40, 8}, QStringLiteral("Start\nTime"), framed);
  page.AddLine(5, 30, 200, 30, 0.4);
  page.AddFrame({5, 32, 100, 20}, 0.2, kLeft | kBottom);
  ShapeStyle filled;
  filled.fill = QColor(0, 0, 255, 128);
  page.AddBox({110, 32, 20, 20}, filled);
  Put("corpus", "report", "one-page.lwp", ReportBytes(one));

  Document two;
  two.title = QStringLiteral("Weekly Volumes");
  // All fifteen text items point to this one style. Pages 0 and 1 are A4 portrait with margins,
  // and page 2 is Letter with true passed as the first argument.
  const StyleRef shared = MakeStyle(TextStyle{});
  for (int p = 0; p < 3; ++p) {
    Page& pg = two.AddPage(p == 2 ? PageSetup::Letter(true) : PageSetup::A4(false, MarginsMM{12, 8, 12, 8}));
    for (int i = 0; i < 5; ++i) pg.AddText({10, 10 + 5.0 * i, 60, 4}, QStringLiteral("Page %1 line %2").arg(p + 1).arg(i), shared);
  }
  Put("corpus", "report", "three-pages-two-papers.lwp", ReportBytes(two));
}

int main(int argc, char** argv) {
  // The program takes exactly one argument; any other count prints the usage line and returns 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: lwb-fuzz-cases <tests/fuzz folder>\n");
    return 2;
  }
  gRoot = argv[1];
  DataFiles();
  Schemes();
  Hexes();
  // Settings changes HOME and XDG_CONFIG_HOME for the rest of the process. The steps before it do
  // not depend on those two variables.
  Settings();
  Memories();
  Reports();
  return 0;
}
