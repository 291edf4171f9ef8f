// The data-file targets: the bytes as a ".lwb" or ".lwk" file, opened with the shipped schemes; a study
// that opens is processed (when its memory is small), saved, opened again and processed again, and
// must give the same vehicles both times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lwb::fuzz {
int FuzzDataFile(const uint8_t* data, size_t size, const std::string& extension);
}
