// The protocols against the counter simulator on a pseudo-terminal, through the real serial port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "device/BootstrapProtocol.h"
#include "device/HexFile.h"
#include "device/NewKMXProtocol.h"
#include "device/OldKMXProtocol.h"
#include "device/SerialPort.h"
#include "device/SimulatorFixture.h"
#include "study/DeviceData.h"
#include "synth/Synth.h"

namespace lwb {
namespace {

using namespace lwb::testing;

// A newer unit started with a given identity, clock, dwell and voltage must report each back;
// without --memory its memory reads as NAND (type 2) with 2048-byte pages.
TEST(Simulator, NewerUnitIdentityStatusAndSettings) {
  Bench b({"--model", "DL6100", "--firmware", "V2.16", "--serial", "SN12345678", "--unit-id", "Main St",
           "--dwell", "30", "--clock", "2026-03-04 05:06:07", "--voltage", "1234"});
  ASSERT_EQ(b.newer.Ping(), 0);
  ASSERT_EQ(b.newer.ReadDeviceInfo(), 0);
  EXPECT_EQ(b.unit.Header.ModelNumber, 3);
  // The test expects firmware "V2.16" to read back as the number 200016.
  EXPECT_EQ(b.unit.Header.FirmwareVersion, 200016u);
  EXPECT_STREQ(b.unit.Header.SerialNumber, "SN12345678");
  EXPECT_STREQ(b.unit.Header.UnitId, "Main St");
  EXPECT_EQ(b.unit.Status.MemoryType, 2u);
  EXPECT_EQ(b.unit.Status.NandPageSize, 2048);
  // ReadDeviceInfo has filled identity and memory; ReadStatus is what brings the clock, study
  // start, dwell and battery fields checked below.
  ASSERT_EQ(b.newer.ReadStatus(), 0);
  EXPECT_EQ(b.unit.Status.ClockValid, 1);
  EXPECT_EQ(b.unit.Status.Clock.Year, 2026);
  EXPECT_EQ(b.unit.Status.Clock.Month, 3);
  EXPECT_EQ(b.unit.Status.Clock.Day, 4);
  EXPECT_EQ(b.unit.Status.StudyStartValid, 1);
  EXPECT_EQ(b.unit.Status.UnitDwell, 30);
  EXPECT_EQ(b.unit.Extra.BatteryVoltage, 1234u);
  EXPECT_EQ(b.unit.Extra.VoltageValid, 1);
  EXPECT_EQ(b.unit.PasswordsEnabled, 0);
  ASSERT_EQ(b.newer.ReadFirmwareChecksum(1000), 0);
  EXPECT_EQ(b.unit.Extra.ChecksumValid, 1);

  // Writes send what is in config and reads land in unit, so reading back after writing shows what
  // the simulator stored, not the local copy.
  std::strcpy(b.config.Header.UnitId, "Elm Road northbound");
  b.config.Status.UnitDwell = 45;
  ASSERT_EQ(b.newer.WriteUnitId(), 0);
  ASSERT_EQ(b.newer.WriteDwell(), 0);
  ASSERT_EQ(b.newer.ReadUnitId(), 0);
  EXPECT_STREQ(b.unit.Header.UnitId, "Elm Road northbound");
  ASSERT_EQ(b.newer.ReadDwell(), 0);
  EXPECT_EQ(b.unit.Status.UnitDwell, 45);
  uint8_t value = 0;
  // Address 300 does not fit in one byte, and 0x13 is the XOFF character that a line with software
  // flow control would swallow; both must survive the round trip.
  ASSERT_EQ(b.newer.WriteEepromByte(300, 0x13), 0);
  ASSERT_EQ(b.newer.ReadEepromByte(300, &value), 0);
  EXPECT_EQ(value, 0x13);
  // After the reset only the memory counts are re-read, and together they must come to zero.
  ASSERT_EQ(b.newer.ResetUnit(), 0);
  ASSERT_EQ(b.newer.ReadMemoryInfo(), 0);
  EXPECT_EQ(
      b.unit.Status.NandBlocksUsed + b.unit.Status.NandPagesUsedInLastBlock + b.unit.Status.NandPartialBytes,
      0)
      << "clearing the unit empties its memory";
}

// Started with no arguments the simulator holds a day of synthesized traffic; a download at the fastest
// rate brings back exactly the synthesizer's memory image.
TEST(Simulator, DefaultUnitServesADayOfSynthesizedTraffic) {
  // The same scenario the simulator starts with when given no arguments, with model and firmware
  // set to match, so Synthesize gives the memory image the download must reproduce.
  synth::Scenario scenario = synth::MedianFourHoseScenario(synth::Format::TickRecord, 1, 3000, 1);
  scenario.ModelId = "DL6300";
  scenario.Firmware = "V2.25";
  const synth::CounterImage image = synth::Synthesize(scenario);

  Bench b({});
  ASSERT_EQ(b.newer.ReadDeviceInfo(), 0);
  ASSERT_EQ(b.newer.ReadStatus(), 0);
  EXPECT_EQ(b.unit.Header.ModelNumber, 5);
  EXPECT_EQ(b.unit.Status.ChannelCount, 4);
  EXPECT_EQ(b.unit.Status.StudyStart, image.Status.StudyStart);
  const DEVICE_STATUS_DATA& st = b.unit.Status;
  ASSERT_EQ(st.MemoryType, 2u);
  // The arithmetic is done in size_t. For example, 2 full blocks of 64 pages plus 5 pages in the
  // last block gives 133 pages.
  const size_t pages = size_t{st.NandBlocksUsed} * st.NandPagesPerBlock + st.NandPagesUsedInLastBlock;
  ASSERT_EQ(pages * st.NandPageSize + st.NandPartialBytes, image.Memory.size());
  ASSERT_GT(image.Memory.size(), 10000u);

  // The unit is told first, at the old rate, and the port follows; in the other order the request
  // would go out at a rate the unit is not yet listening on.
  ASSERT_EQ(b.newer.SetBaudRate(921600), 0);
  ASSERT_EQ(b.port.SetRate(921600), 0);
  Bytes memory(image.Memory.size());
  for (size_t p = 0; p < pages; ++p) {
    // The flat page index is split into block and page within the block: with 64 pages per block,
    // p = 70 gives block 1, page 6.
    uint16_t block = static_cast<uint16_t>(p / st.NandPagesPerBlock);
    uint16_t page = static_cast<uint16_t>(p % st.NandPagesPerBlock);
    ASSERT_EQ(b.newer.ReadNandPage(page, block, memory.data() + p * st.NandPageSize), 0) << p;
  }
  // 0xFFFF for both page and block asks for the partial buffer, which lands straight after the
  // last full page where NandPartialBytes of the buffer remain.
  ASSERT_EQ(b.newer.ReadNandPage(0xFFFF, 0xFFFF, memory.data() + pages * st.NandPageSize), 0);
  EXPECT_EQ(memory, image.Memory);
}

// A working password locks the unit until the right password is given; --memory none leaves no
// memory to set up.
TEST(Simulator, NewerUnitTablesPasswordsAndLiveCounts) {
  Bench b(
      {"--model", "DL6300", "--working-password", "open sesame", "--live", "5,6,7,8", "--memory", "none"});
  ASSERT_EQ(b.newer.ReadDeviceInfo(), 0);
  ASSERT_EQ(b.newer.ReadStatus(), 0);
  EXPECT_EQ(b.unit.PasswordsEnabled, 1);
  bool locked = false;
  ASSERT_EQ(b.newer.ReadLockState(&locked), 0);
  EXPECT_TRUE(locked);
  b.config.Status.UnitDwell = 10;
  // A locked unit's refusal gives 121, the same status the esc fault gives in InjectedFaults.
  EXPECT_EQ(b.newer.WriteTables(), 121) << "a locked unit refuses changes";
  // A wrong password gives 100, the same status as a NAK.
  EXPECT_EQ(b.newer.CheckPassword(0, "wrong"), 100);
  ASSERT_EQ(b.newer.CheckPassword(0, "open sesame"), 0);
  ASSERT_EQ(b.newer.ReadLockState(&locked), 0);
  EXPECT_FALSE(locked);

  // Every pattern entry gets e * 32 + i truncated to a byte, so neighbouring bytes differ; the
  // values wrap at e = 8.
  for (int e = 0; e < 16; ++e)
    for (int i = 0; i < 32; ++i) b.config.GeneratorPatternTable[e][i] = static_cast<uint8_t>(e * 32 + i);
  // Vehicle entries run down from 255 to 205, so no entry is zero and a table that was never
  // written cannot pass.
  for (int e = 0; e < 40; ++e)
    for (int i = 0; i < 11; ++i) b.config.GeneratorVehicleTable[e][i] = static_cast<uint8_t>(255 - e - i);
  ASSERT_EQ(b.newer.WriteTables(), 0);
  ASSERT_EQ(b.newer.ReadTables(), 0);
  EXPECT_EQ(std::memcmp(b.unit.GeneratorPatternTable, b.config.GeneratorPatternTable,
                        sizeof b.unit.GeneratorPatternTable),
            0);
  EXPECT_EQ(std::memcmp(b.unit.GeneratorVehicleTable, b.config.GeneratorVehicleTable,
                        sizeof b.unit.GeneratorVehicleTable),
            0);

  // The counters come from --live 5,6,7,8 in channel order.
  ASSERT_EQ(b.newer.ReadLiveCounters(), 0);
  EXPECT_EQ(b.unit.LiveCounters[0], 5);
  EXPECT_EQ(b.unit.LiveCounters[3], 8);

  // Once both passwords are set to empty strings, the unit reports passwords as disabled.
  ASSERT_EQ(b.newer.SetPassword(1, ""), 0);
  ASSERT_EQ(b.newer.SetPassword(0, ""), 0);
  bool enabled = true;
  ASSERT_EQ(b.newer.ReadPasswordsEnabled(&enabled), 0);
  EXPECT_FALSE(enabled);
}

// Every page of a NAND and a flash unit comes back byte for byte, at the base rate and after the
// switch to the fastest rate.
TEST(Simulator, NewerUnitMemoryPassesUnchanged) {
  // 64 pages fill block 0, 5 more pages go in block 1 and 777 bytes are left over, which is what
  // the three assertions below expect.
  const Bytes image = TrickyImage(64 * 2048 + 5 * 2048 + 777);
  fs::path file = TempFile("nand.bin");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  Bench b({"--image", file.string(), "--memory", "nand", "--pages-per-block", "64"});
  ASSERT_EQ(b.newer.ReadDeviceInfo(), 0);
  const DEVICE_STATUS_DATA& st = b.unit.Status;
  ASSERT_EQ(st.NandBlocksUsed, 1);
  ASSERT_EQ(st.NandPagesUsedInLastBlock, 5);
  ASSERT_EQ(st.NandPartialBytes, 777);

  ASSERT_EQ(b.newer.SetBaudRate(921600), 0);
  ASSERT_EQ(b.port.SetRate(921600), 0);
  Bytes memory(image.size(), 0);
  // The loop runs to NandBlocksUsed inclusive so that the partly filled last block is read too;
  // the offset hard-codes the 64 pages per block given on the command line.
  for (int block = 0; block <= st.NandBlocksUsed; ++block) {
    int pages = block < st.NandBlocksUsed ? st.NandPagesPerBlock : st.NandPagesUsedInLastBlock;
    for (int page = 0; page < pages; ++page)
      ASSERT_EQ(b.newer.ReadNandPage(page, block, memory.data() + (block * 64 + page) * 2048), 0)
          << block << "/" << page;
  }
  // 69 is the 64 + 5 full pages that come before the partial buffer.
  ASSERT_EQ(b.newer.ReadNandPage(0xFFFF, 0xFFFF, memory.data() + 69 * 2048), 0);
  EXPECT_EQ(memory, image);

  // After the acknowledgement the unit listens at the new rate only.
  ASSERT_EQ(b.newer.SetBaudRate(115200), 0);
  b.port.SetRate(115200);
  // Gives the unit time to settle at the new rate before the next request.
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  ASSERT_EQ(b.newer.Ping(), 0);
  ASSERT_EQ(b.newer.SetBaudRate(460800), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  // The unit now listens only at 460800, so a ping from a port still at 115200 gets no usable
  // reply and times out with 102.
  EXPECT_EQ(b.newer.Ping(), 102) << "the port stayed at 115200";
  b.port.SetRate(460800);
  EXPECT_EQ(b.newer.Ping(), 0);
  fs::remove(file);

  // The same path is reused for a flash image of 40 full 528-byte pages and 13 spare bytes, while
  // the NAND simulator is still running.
  const Bytes small = TrickyImage(40 * 528 + 13);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(small.data()), small.size());
  // 254 pages stays under the 255 that a newer flash unit's one-byte page number can reach.
  Bench f({"--image", file.string(), "--memory", "flash", "--page-size", "528", "--pages", "254"});
  ASSERT_EQ(f.newer.ReadDeviceInfo(), 0);
  ASSERT_EQ(f.unit.Status.FlashPagesUsed, 40);
  Bytes flash(small.size(), 0);
  for (int page = 0; page < 40; ++page) ASSERT_EQ(f.newer.ReadFlashPage(page, flash.data() + page * 528), 0);
  ASSERT_EQ(f.newer.ReadFlashPage(0xFFFF, flash.data() + 40 * 528), 0);
  EXPECT_EQ(flash, small);
  fs::remove(file);
}

// An older unit must be woken before it answers; it then serves its identity, flash and settings.
TEST(Simulator, OlderUnitWakesAndServesItsMemory) {
  const Bytes image = TrickyImage(30 * 528 + 100);
  fs::path file = TempFile("flash.bin");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  Bench b({"--protocol", "old", "--model", "QV1", "--image", file.string(), "--page-size", "528", "--pages",
           "4096", "--serial", "OLD0000042", "--unit-id", "Route 9"});
  auto start = std::chrono::steady_clock::now();
  // While asleep the unit ignores the ping, so it fails only after the port's time-out of about
  // 200 ms.
  EXPECT_EQ(b.older.Ping(), 102) << "asleep until woken";
  EXPECT_GE(ElapsedMs(start), 190);
  ASSERT_EQ(b.older.WakeUp(), 0);
  ASSERT_EQ(b.older.Ping(), 0);
  ASSERT_EQ(b.older.ReadDeviceInfo(), 0);
  ASSERT_EQ(b.older.ReadStatus(), 0);
  EXPECT_EQ(b.unit.Header.ModelNumber, 2);
  EXPECT_STREQ(b.unit.Header.SerialNumber, "OLD0000042");
  EXPECT_STREQ(b.unit.Header.UnitId, "Route 9");
  const DEVICE_STATUS_DATA& st = b.unit.Status;
  EXPECT_EQ(st.FlashPageSize, 528);
  EXPECT_EQ(st.FlashPageCount, 4096);
  EXPECT_EQ(st.FlashPagesUsed, 30);
  EXPECT_EQ(st.FlashPartialBytes, 100);
  EXPECT_EQ(st.ClockValid, 1);
  EXPECT_GE(st.Clock.Year, 2025);

  Bytes memory(image.size(), 0);
  // The partial read fills a whole page buffer, and only its first FlashPartialBytes are kept.
  for (int page = 0; page < 30; ++page) ASSERT_EQ(b.older.ReadFlashPage(page, memory.data() + page * 528), 0);
  Bytes partial(528);
  ASSERT_EQ(b.older.ReadFlashPage(0xFFFF, partial.data()), 0);
  std::copy_n(partial.begin(), 100, memory.begin() + 30 * 528);
  EXPECT_EQ(memory, image);

  std::strcpy(b.config.Header.UnitId, "Route 10");
  ASSERT_EQ(b.older.WriteUnitId(), 0);
  ASSERT_EQ(b.older.ReadUnitId(), 0);
  EXPECT_STREQ(b.unit.Header.UnitId, "Route 10");

  // After a reset, re-reading the device info must show an empty flash.
  ASSERT_EQ(b.older.ResetUnit(), 0);
  ASSERT_EQ(b.older.ReadDeviceInfo(), 0);
  EXPECT_EQ(b.unit.Status.FlashPagesUsed, 0);

  // Last: the unit streams live lines until its next request, which ">D" would not purge away.
  ASSERT_EQ(b.older.StartLiveView(), 0);
  ASSERT_EQ(b.older.ReadLiveCounters(), 0);
  fs::remove(file);
}

// The unit is switched into its boot loader and sent a HEX image; the simulator writes the flashed
// memory to --flash-out for checking.
TEST(Simulator, BootLoaderTakesAFlashImage) {
  fs::path out = TempFile("flashed.bin");
  Bench b({"--model", "DL6100", "--memory", "none", "--flash-out", out.string()});
  BootstrapProtocol boot;
  boot.SetPort(&b.port);
  // Entering the boot loader goes through the newer protocol; the boot loader is then driven over
  // the same port.
  ASSERT_EQ(b.newer.EnterBootloader(), 0);
  ASSERT_EQ(boot.Check(), 0);
  uint8_t info[4] = {};
  ASSERT_EQ(boot.ReadInfo(info), 0);
  EXPECT_EQ(info[2], 0x1E);
  EXPECT_EQ(info[3], 25);

  HexFile hex;
  std::string text;
  char line[64];
  // Builds 38 data records of 16 bytes each at addresses 0 to 592, where each byte equals its
  // address & 0xFF. The checksum is the two's complement of count, address bytes, type and data:
  // for a = 0 the sum is 16 + 120 = 0x88, so the checksum is 0x78.
  for (int a = 0; a < 600; a += 16) {
    unsigned sum = 16 + (a >> 8) + (a & 0xFF);
    std::snprintf(line, sizeof line, ":10%04X00", a);
    text += line;
    for (int i = 0; i < 16; ++i) {
      std::snprintf(line, sizeof line, "%02X", (a + i) & 0xFF);
      text += line;
      sum += (a + i) & 0xFF;
    }
    std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += line;
  }
  // The 608 bytes span 256-byte blocks starting at 0, 256 and 512, which gives 3 blocks.
  ASSERT_EQ(hex.LoadFromText(text + ":00000001FF\n", 65536, 256), 0);
  ASSERT_EQ(hex.BlocksUsed(), 3u);
  for (const auto& block : hex.Blocks())
    ASSERT_EQ(boot.WriteBlock(static_cast<uint16_t>(block.start), block.bytes.data(), block.bytes.size()), 0);
  ASSERT_EQ(boot.Run(), 0);
  Bytes flashed(65536);
  std::ifstream(out, std::ios::binary).read(reinterpret_cast<char*>(flashed.data()), 65536);
  // Bytes past 608, up to the end of the third block at 768, were never written and must read
  // 0xFF.
  for (int a = 0; a < 768; ++a) EXPECT_EQ(flashed[a], a < 608 ? (a & 0xFF) : 0xFF) << a;
  // After Run the unit restarts its own firmware; the pause lets that happen before the ping.
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  EXPECT_EQ(b.newer.Ping(), 0) << "back in its own firmware";
  fs::remove(out);
}

// Each injected fault gives the status the protocols name for it.
TEST(Simulator, InjectedFaults) {
  using Op = std::function<int(Bench&)>;
  Op ping = [](Bench& b) { return b.newer.Ping(); };
  // With nak:]V#1 the first read must give 100 and a second must succeed; with no-reply:]V+1 the
  // first must succeed and the second must time out.
  Op deviceId = [](Bench& b) { return b.newer.ReadDeviceId(); };
  // -99 stands for any failure in the setup steps, so a setup failure cannot match an expected
  // status.
  Op oldPing = [](Bench& b) { return b.older.WakeUp() ? -99 : b.older.Ping(); };
  Op oldInfo = [](Bench& b) { return b.older.WakeUp() ? -99 : b.older.ReadDeviceInfo(); };
  Op oldPage = [](Bench& b) {
    if (b.older.WakeUp() || b.older.ReadDeviceInfo()) return -99;
    return b.older.ReadFlashPage(0, nullptr);
  };
  // Writes one 256-byte block of 0x42 at address 0 through the boot loader.
  auto block = [](Bench& b) {
    BootstrapProtocol boot;
    boot.SetPort(&b.port);
    Bytes bytes(256, 0x42);
    return boot.WriteBlock(0, bytes.data(), bytes.size());
  };
  // `patient`: wide read time-outs, for every case where some reply must come back in time; the cases
  // where nothing comes back keep the standard ones.
  struct Case {
    std::vector<std::string> args;
    Op op;
    int status;
    // Defaults to wide time-outs, so only the cases where nothing comes back need to say
    // otherwise.
    bool patient = true;
  } cases[] = {
      {{"--fault", "no-reply:]C"}, ping, 102, false},
      {{"--fault", "nak:]C"}, ping, 100},
      {{"--fault", "can:]C"}, ping, 120},
      {{"--fault", "esc"}, ping, 121},
      {{"--fault", "bad-checksum:]V"}, deviceId, 105},
      {{"--fault", "short:]V"}, deviceId, 103},
      {{"--fault", "delay=50:]V"}, deviceId, 0},
      {{"--fault", "delay=1500:]V"}, deviceId, 102, false},
      {{"--fault", "drop:]V"}, deviceId, 102, false},
      {{"--fault", "nak:]V#1"}, [&](Bench& b) { return deviceId(b) == 100 ? deviceId(b) : -99; }, 0},
      {{"--fault", "no-reply:]V+1"}, [&](Bench& b) { return deviceId(b) == 0 ? deviceId(b) : -99; }, 102},
      {{"--protocol", "old", "--fault", "no-reply:>C"}, oldPing, 102, false},
      {{"--protocol", "old", "--fault", "nak:>C"}, oldPing, 101},
      {{"--protocol", "old", "--fault", "bad-checksum:>S"}, oldInfo, 105},
      {{"--protocol", "old", "--fault", "short:>S"}, oldInfo, 103},
      {{"--protocol", "old", "--fault", "no-reply:>G"}, oldInfo, 4},
      {{"--protocol", "old", "--fault", "bad-checksum:>R"}, oldPage, 105},
      {{"--protocol", "old", "--fault", "short:>R"}, oldPage, 103},
      {{"--bootloader", "--fault", "no-reply:>W"}, block, 4, false},
      {{"--bootloader", "--fault", "nak:>W"}, block, 1},
      {{"--bootloader", "--fault", "short:>Wend"}, block, 2},
      {{"--bootloader", "--fault", "nak:>Wend"}, block, 3},
      {{"--bootloader"}, block, 0},
  };
  for (Case& c : cases) {
    // Each case also gets a newer unit with no memory; old-protocol cases get --model QV1 and
    // --memory flash added after those.
    c.args.insert(c.args.end(), {"--memory", "none", "--model", "DL6100"});
    if (c.args[0] == "--protocol") c.args.insert(c.args.end(), {"--model", "QV1", "--memory", "flash"});
    Bench b(c.args, c.patient);
    std::string name;
    // The joined arguments name the failing case in the message.
    for (const std::string& a : c.args) name += a + " ";
    EXPECT_EQ(c.op(b), c.status) << name;
  }
}

TEST(Simulator, SilentPeerTimesOutAfterAboutTwoHundredMilliseconds) {
  // The fault is given without a target, and the port keeps its standard time-outs so that their
  // length can be measured.
  Bench b({"--memory", "none", "--fault", "no-reply"}, false);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(b.newer.Ping(), 102);
  long ms = ElapsedMs(start);
  EXPECT_GE(ms, 201);  // 200 ms and 1 ms for the one byte asked for
  EXPECT_LT(ms, 3000) << "a busy machine may add some, never seconds";
}

}  // namespace
}  // namespace lwb
