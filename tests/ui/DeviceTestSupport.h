// Units and firmware folders for the device-panel tests.
#pragma once

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "device/FirmwareList.h"
#include "platform/Registry.h"
#include "study/DeviceData.h"

namespace lwb::testing {

// A unit as the communication thread leaves it after reading the device information.
inline std::unique_ptr<DeviceData> UnitStudy(int32_t model, uint32_t firmware = 200025) {
  auto unit = std::make_unique<DeviceData>();
  int n = 0;
  const DeviceModelEntry* table = DeviceModelTable(&n);
  for (int i = 0; i < n; ++i)
    if (table[i].Model == model) {
      unit->SetModelFromId(table[i].IdText);
      break;
    }
  unit->Header.ModelNumber = model;
  unit->Header.FirmwareVersion = firmware;
  std::strcpy(unit->Header.SerialNumber, "SIM0000001");
  std::strcpy(unit->Header.UnitId, " Main St ");
  unit->Status.ChannelCount = model == 5 ? 4 : 2;
  unit->Status.ReadTime = 46000.5;  // 9 December 2025, 12:00
  return unit;
}

// Writes one firmware file of `bytes` data bytes 1, 2, 3, ... (sum n(n+1)/2) into
// <folder>/<model folder>/<name>, e.g. "dl_231.hex" for version 2.31.
inline void WriteFirmwareFile(const std::filesystem::path& folder, const std::string& modelName,
                              const std::string& name, int bytes) {
  const std::filesystem::path dir = folder / FirmwareList::FolderKey(modelName);
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / name);
  unsigned sum = static_cast<unsigned>(bytes);
  char buf[16];
  std::snprintf(buf, sizeof buf, ":%02X000000", bytes);
  out << buf;
  for (int i = 1; i <= bytes; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", i);
    out << buf;
    sum += static_cast<unsigned>(i);
  }
  std::snprintf(buf, sizeof buf, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  out << buf << "\r\n:00000001FF\r\n";
}

}  // namespace lwb::testing
