// The simulator's command line: the unit it plays and the faults it injects.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace countersim {

enum class FaultKind { NoReply, Nak, Can, Esc, BadChecksum, Short, Delay, Drop };

struct Fault {
  FaultKind kind = FaultKind::NoReply;
  std::string command = "*";  // "]V", "@R", ">S", or "*" for every request
  int remaining = -1;         // how many more requests it hits; -1 every one
  int skip = 0;               // requests it lets pass first
  int delayMs = 0;
};

struct Options {
  std::string protocol;  // new, old; empty: by model
  std::string modelId;
  std::string reportedModelId;  // the model ID text sent instead of modelId's (empty: modelId)
  std::string firmware;
  std::string serial = "SIM0000001";
  std::string unitId = "SIMULATED UNIT";
  std::optional<std::tm> clock;  // the unit's clock at start; default the computer's local time
  int dwell = 0;
  std::string workingPassword, adminPassword;
  std::optional<bool> locked;
  std::string memory;  // flash, nand, none; empty: by protocol
  int pageSize = 0, pageCount = 0, pagesPerBlock = 0, blocks = 0;
  std::string imagePath, scenarioPath, statusPath;
  std::string format;  // tick, fixed, packed; empty: by model
  double days = 1, volume = 3000;
  uint64_t seed = 1;
  std::vector<uint16_t> live;
  double liveRate = 2.0;  // hits per second on every channel while nothing is given
  bool bootloader = false;
  std::string flashOut;
  int voltage = 1275;  // hundredths of a volt
  int rawVoltage = 180;
  uint32_t fValue = 0x01020304;
  int rValue = 7;
  uint32_t firmwareChecksum = 0x5A5A;
  bool rateCheck = true;
  int sleepAfterMs = 30000;
  bool verbose = false;
  std::string logPath;  // the request log goes here (as with --verbose) when set
  // Hold both directions to the line rate in effect (rate / 10 bytes per second), as a serial line would.
  bool pace = false;
  std::vector<Fault> faults;
};

// Reads the command line; prints the usage and exits on --help, fails on anything it does not know.
Options ParseOptions(int argc, char** argv);

}  // namespace countersim
