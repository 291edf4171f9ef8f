/*
 * Builds the sorted list of serial ports that PortList keeps. Enumerate walks the kernel's tty
 * class folder and turns each entry name into a port number with NumberForTtyName. It keeps an
 * entry only when it has a device link, and for ttyS entries only when HasHardware also finds a
 * non-zero type. Paths from the extra text or LWB_SERIAL_PORTS come next, numbered from 1001,
 * skipping any whose canonical path was already listed. The constructor sorts by number and
 * truncates, and Numbers, Find and DisplayName all read that sorted list.
 */
#include "device/PortList.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <system_error>

namespace lwb {

namespace fs = std::filesystem;

namespace {

struct Kind {
  const char* prefix;
  int base;
};
// Number is base plus kernel index, and index is at most 98, so the ranges never overlap: ttyUSB 1
// to 99, ttyACM 101 to 199, ttyAMA 201 to 299, ttyS 301 to 399.
constexpr Kind kKinds[] = {{"ttyUSB", 1}, {"ttyACM", 101}, {"ttyAMA", 201}, {"ttyS", 301}};
constexpr int kExtraBase = 1001;
constexpr int kMaxIndex = 98;

// An on-board UART entry exists for every possible port; only those whose type is known have hardware.
bool HasHardware(const fs::path& entry) {
  // The error_code form makes a missing or unreadable entry return false instead of throwing.
  std::error_code ec;
  if (!fs::exists(entry / "device", ec)) return false;
  std::ifstream type(entry / "type");
  if (!type) return true;  // drivers without a type attribute list only real ports
  int value = 0;
  type >> value;
  // A type file that does not parse as a number fails the stream and counts as no hardware.
  return type && value != 0;
}

std::string CanonicalText(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  // Symlinks in the existing part are resolved, so a link to /dev/ttyUSB0 and the node itself give
  // the same text. On error the path is kept as given.
  return ec ? p.string() : c.string();
}

}  // namespace

PortList::PortList(std::vector<PortInfo> ports) : ports_(std::move(ports)) {
  // The sort is stable, so equal numbers keep their found order. Truncating after the sort drops
  // the highest numbers first, which are the extra paths.
  std::stable_sort(ports_.begin(), ports_.end(),
                   [](const PortInfo& a, const PortInfo& b) { return a.number < b.number; });
  if (ports_.size() > kMaxPorts) ports_.resize(kMaxPorts);
}

int PortList::NumberForTtyName(const std::string& name) {
  for (const Kind& kind : kKinds) {
    std::string prefix = kind.prefix;
    // The name must be longer than the prefix, so a bare "ttyUSB" gives 0. The first matching
    // prefix decides: "ttyUSB7" gives digits "7" and 1 + 7 = 8, while "ttyS123" has three digits
    // and gives 0.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string digits = name.substr(prefix.size());
    if (digits.size() > 2 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return 0;
    // Leading zeros are accepted: "ttyACM05" gives 5, then 106.
    int index = std::atoi(digits.c_str());
    if (index > kMaxIndex) return 0;
    return kind.base + index;
  }
  return 0;
}

PortList PortList::Enumerate(const fs::path& sysClassTty, const fs::path& devFolder,
                             std::optional<std::string> extra) {
  std::vector<PortInfo> found;
  std::set<std::string> seen;
  std::error_code ec;
  // A failure to open the folder or to advance ends the loop and keeps what was already found.
  for (fs::directory_iterator it(sysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    int number = NumberForTtyName(name);
    if (number == 0) continue;
    // An entry that cannot be read is skipped; the ones after it are still listed.
    bool onBoardUart = name.compare(0, 4, "ttyS") == 0;
    std::error_code entryEc;
    if (onBoardUart ? !HasHardware(it->path()) : !fs::exists(it->path() / "device", entryEc)) continue;
    fs::path device = devFolder / name;
    found.push_back({number, device.string()});
    // The canonical form of the /dev path is recorded, so an extra path naming the same node is
    // skipped below.
    seen.insert(CanonicalText(device));
  }

  // An extra value that was given, even an empty string, overrides the environment.
  if (!extra) {
    const char* env = std::getenv("LWB_SERIAL_PORTS");
    if (env != nullptr) extra = std::string(env);
  }
  if (extra) {
    int next = kExtraBase;
    size_t start = 0;
    // The loop uses <=, so the piece after the last colon is also handled. For "a::b" the pieces
    // are "a", "" and "b", and after the last piece start becomes size + 1, which ends the loop.
    while (start <= extra->size()) {
      size_t colon = extra->find(':', start);
      if (colon == std::string::npos) colon = extra->size();
      std::string path = extra->substr(start, colon - start);
      start = colon + 1;
      if (path.empty()) continue;
      // Numbers are used only for paths that are added. With ttyUSB0 already found,
      // "/dev/ttyUSB0:/dev/x" gives /dev/x the number 1001.
      if (!seen.insert(CanonicalText(path)).second) continue;
      found.push_back({next++, path});
    }
  }
  return PortList(std::move(found));
}

std::vector<int> PortList::Numbers() const {
  std::vector<int> numbers;
  numbers.reserve(ports_.size());
  for (const PortInfo& p : ports_) numbers.push_back(p.number);
  return numbers;
}

// Returns the first match. The pointer stays valid only as long as ports_ is unchanged.
const PortInfo* PortList::Find(int number) const {
  for (const PortInfo& p : ports_)
    if (p.number == number) return &p;
  return nullptr;
}

std::string PortList::DisplayName(int number) const {
  const PortInfo* p = Find(number);
  return p != nullptr ? p->device : "port " + std::to_string(number);
}

}  // namespace lwb
