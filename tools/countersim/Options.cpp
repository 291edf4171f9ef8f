/*
 * Turns argv into an Options value: each flag either sets a field directly or takes the next
 * argument as its value. A later flag overrides an earlier one, except --fault and --live, which
 * add to their lists. Fault specs and clock text are parsed by the helpers here. Anything unknown
 * or malformed goes through Fail with exit code 2, while --help prints the usage and exits with 0.
 */
#include "Options.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "Common.h"

namespace countersim {

namespace {

const char* kUsage =
    "usage: lwb-counter-sim [options]\n"
    "  --protocol new|old        protocol the unit speaks (default: by model)\n"
    "  --model ID                model ID text of the model table (default DL6300, or QV1 with --protocol "
    "old)\n"
    "  --report-model TEXT       send this model ID text instead (a model the program may not know)\n"
    "  --firmware TEXT           firmware text, e.g. V2.25\n"
    "  --serial TEXT --unit-id TEXT\n"
    "  --clock 'YYYY-MM-DD hh:mm:ss'  unit clock at start (default: now)\n"
    "  --dwell MS                the unit's dwell\n"
    "  --working-password TEXT --admin-password TEXT  (passwords on: the unit starts locked)\n"
    "  --locked | --unlocked\n"
    "  --memory flash|nand|none --page-size N --pages N --pages-per-block N --blocks N\n"
    "  --image FILE              raw memory image to serve (lwb-synth --memory)\n"
    "  --status FILE             its 70-byte status record, for the study start (lwb-synth --status)\n"
    "  --scenario FILE           synthesizer scenario to serve\n"
    "  --format tick|fixed|packed --days D --volume V --seed S  synthesized traffic (default: a day)\n"
    "  --live A,B,...            live counters (default: counting up)\n"
    "  --live-rate R             hits per second per channel while counting up\n"
    "  --bootloader              start in the boot loader\n"
    "  --flash-out FILE          where the boot loader writes the flashed image\n"
    "  --voltage CV --raw-voltage N --f-value N --r-value N --firmware-checksum N\n"
    "  --no-rate-check           answer at any line rate after a rate change\n"
    "  --sleep-after MS          older units fall asleep after this idle time (0: never)\n"
    "  --fault KIND[=MS][:CMD][#N][+SKIP]   no-reply, nak, can, esc, bad-checksum, short, delay=MS, drop\n"
    "  --pace                    hold both directions to the line rate (rate / 10 bytes per second)\n"
    "  --verbose                 log requests to stderr\n"
    "  --log FILE                write the request log to FILE\n";

// Cuts the optional suffixes off from the right in the order '+', '#', ':' and '=', and each cut
// finds the first occurrence of its separator. For "delay=250:]V#2+1" this gives skip 1, remaining
// 2, command "]V", delay 250 ms and kind delay.
Fault ParseFault(const std::string& text) {
  Fault f;
  std::string rest = text;
  auto cut = [&](char sep) -> std::optional<std::string> {
    size_t at = rest.find(sep);
    if (at == std::string::npos) return std::nullopt;
    std::string tail = rest.substr(at + 1);
    rest = rest.substr(0, at);
    return tail;
  };
  // atoi turns text that is not a number into 0.
  if (auto s = cut('+')) f.skip = std::atoi(s->c_str());
  if (auto n = cut('#')) f.remaining = std::atoi(n->c_str());
  if (auto c = cut(':')) f.command = *c;
  if (auto ms = cut('=')) f.delayMs = std::atoi(ms->c_str());
  static const std::pair<const char*, FaultKind> kinds[] = {{"no-reply", FaultKind::NoReply},
                                                            {"nak", FaultKind::Nak},
                                                            {"can", FaultKind::Can},
                                                            {"esc", FaultKind::Esc},
                                                            {"bad-checksum", FaultKind::BadChecksum},
                                                            {"short", FaultKind::Short},
                                                            {"delay", FaultKind::Delay},
                                                            {"drop", FaultKind::Drop}};
  // Whatever is left after the cuts must match one of the names exactly.
  for (const auto& [name, kind] : kinds)
    if (rest == name) {
      f.kind = kind;
      return f;
    }
  Fail("unknown fault \"" + text + "\"");
}

std::tm ParseClock(const std::string& text) {
  std::tm t{};
  // The six numbers are read straight into tm fields and then moved to tm's conventions: years
  // counted from 1900 and months from 0.
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                  &t.tm_sec) != 6)
    Fail("bad clock \"" + text + "\"");
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  // -1 lets mktime decide whether daylight saving time applies.
  t.tm_isdst = -1;
  return t;
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument and advances i past it; a flag at the end of the line fails.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(a + " needs a value");
      return argv[++i];
    };
    // Base 0 accepts 0x hex and leading-0 octal, so "0x5A5A" works; text that is not a number
    // gives 0.
    auto number = [&]() { return std::strtoll(value().c_str(), nullptr, 0); };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (a == "--protocol")
      o.protocol = value();
    else if (a == "--model")
      o.modelId = value();
    else if (a == "--report-model")
      o.reportedModelId = value();
    else if (a == "--firmware")
      o.firmware = value();
    else if (a == "--serial")
      o.serial = value();
    else if (a == "--unit-id")
      o.unitId = value();
    else if (a == "--clock")
      o.clock = ParseClock(value());
    else if (a == "--dwell")
      o.dwell = static_cast<int>(number());
    else if (a == "--working-password")
      o.workingPassword = value();
    else if (a == "--admin-password")
      o.adminPassword = value();
    else if (a == "--locked")
      o.locked = true;
    else if (a == "--unlocked")
      o.locked = false;
    else if (a == "--memory")
      o.memory = value();
    else if (a == "--page-size")
      o.pageSize = static_cast<int>(number());
    else if (a == "--pages")
      o.pageCount = static_cast<int>(number());
    else if (a == "--pages-per-block")
      o.pagesPerBlock = static_cast<int>(number());
    else if (a == "--blocks")
      o.blocks = static_cast<int>(number());
    else if (a == "--image")
      o.imagePath = value();
    else if (a == "--status")
      o.statusPath = value();
    else if (a == "--scenario")
      o.scenarioPath = value();
    else if (a == "--format")
      o.format = value();
    else if (a == "--days")
      o.days = std::atof(value().c_str());
    else if (a == "--volume")
      o.volume = std::atof(value().c_str());
    else if (a == "--seed")
      o.seed = static_cast<uint64_t>(number());
    else if (a == "--live") {
      std::string list = value();
      // Splits at commas, and an empty field gives 0: "5,,7" gives 5, 0, 7, and an empty list
      // gives a single 0.
      for (size_t start = 0; start <= list.size();) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        o.live.push_back(static_cast<uint16_t>(std::atoi(list.substr(start, comma - start).c_str())));
        start = comma + 1;
      }
    } else if (a == "--live-rate")
      o.liveRate = std::atof(value().c_str());
    else if (a == "--bootloader")
      o.bootloader = true;
    else if (a == "--flash-out")
      o.flashOut = value();
    else if (a == "--voltage")
      o.voltage = static_cast<int>(number());
    else if (a == "--raw-voltage")
      o.rawVoltage = static_cast<int>(number());
    else if (a == "--f-value")
      o.fValue = static_cast<uint32_t>(number());
    else if (a == "--r-value")
      o.rValue = static_cast<int>(number());
    else if (a == "--firmware-checksum")
      o.firmwareChecksum = static_cast<uint32_t>(number());
    else if (a == "--no-rate-check")
      o.rateCheck = false;
    else if (a == "--sleep-after")
      o.sleepAfterMs = static_cast<int>(number());
    else if (a == "--fault")
      o.faults.push_back(ParseFault(value()));
    else if (a == "--verbose")
      o.verbose = true;
    else if (a == "--log")
      o.logPath = value();
    else if (a == "--pace")
      o.pace = true;
    else
      Fail("unknown option " + a + "\n" + kUsage);
  }
  return o;
}

}  // namespace countersim
