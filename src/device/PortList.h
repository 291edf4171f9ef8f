// The serial ports a counter may be connected to, found once at start-up.
//
// Every port has a number, used wherever the program keeps ports as numbers, and a device path, which
// is what the user sees. Numbers by kind of device (n is the kernel's index, 0 to 98):
//   /dev/ttyUSBn  1 + n     USB serial adapters
//   /dev/ttyACMn  101 + n   USB modems and CDC serial devices
//   /dev/ttyAMAn  201 + n   on-board UARTs of ARM boards
//   /dev/ttySn    301 + n   on-board UARTs (only those with hardware behind them)
// Paths listed in the environment variable LWB_SERIAL_PORTS (separated by ':') follow as 1001, 1002, ...
// in the order given; a path already found above is not listed twice. At most 256 ports are kept.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lwb {

struct PortInfo {
  int number = 0;
  std::string device;  // e.g. /dev/ttyUSB0
};

class PortList {
 public:
  static constexpr size_t kMaxPorts = 256;

  PortList() = default;
  explicit PortList(std::vector<PortInfo> ports);

  // Lists the ports of the machine: `sysClassTty` is the kernel's tty class folder, `devFolder` where
  // the device nodes live, `extra` the value of LWB_SERIAL_PORTS (nullopt: read the environment).
  // Devices that cannot be read are skipped; the list is sorted by number.
  static PortList Enumerate(const std::filesystem::path& sysClassTty = "/sys/class/tty",
                            const std::filesystem::path& devFolder = "/dev",
                            std::optional<std::string> extra = std::nullopt);

  const std::vector<PortInfo>& Ports() const { return ports_; }
  std::vector<int> Numbers() const;
  const PortInfo* Find(int number) const;
  // The text to show for a port number: its device path, or "port " and the number when unknown.
  std::string DisplayName(int number) const;

  // The number for a kernel tty name (ttyUSB0 -> 1, ...), 0 for names this program does not list.
  static int NumberForTtyName(const std::string& name);

 private:
  std::vector<PortInfo> ports_;
};

}  // namespace lwb
