/*
 * Finds the root by searching the text alone, with no system call, so the directory need not
 * exist.
 */
#include "sysinfo/DriveRoot.h"

namespace calvix::sysinfo {

std::string MainDriveRoot(std::string_view windowsDirectory) {
  const size_t separator = windowsDirectory.size() < 3 ? std::string_view::npos : windowsDirectory.find('\\', 2);
  return separator == std::string_view::npos ? std::string() : std::string(windowsDirectory.substr(0, separator + 1));
}

}  // namespace calvix::sysinfo
