#include "spooler/SpoolerText.h"

#include <algorithm>

namespace calvix::spooler {

std::string DriverVersionText(std::uint16_t driverVersion) {
  return std::to_string(driverVersion >> 8) + "." + std::to_string(driverVersion & 0xFF);
}

std::string JoinDependentFiles(const char* list, std::size_t available) {
  std::string joined;
  if (!list) return joined;
  const std::size_t end = std::min(available, kDependentFilesLimit);
  for (std::size_t i = 0; i < end; ++i) {
    if (list[i] != '\0') {
      joined.push_back(list[i]);
      continue;
    }
    // A NUL ends the list when the next byte is NUL too, or when the data ends here.
    if (i + 1 >= available || list[i + 1] == '\0') break;
    joined.push_back(';');
  }
  return joined;
}

}  // namespace calvix::spooler
