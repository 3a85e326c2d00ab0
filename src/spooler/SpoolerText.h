#pragma once
// Texts the spooler records become in a snapshot. Portable: no platform headers.
#include <cstddef>
#include <cstdint>
#include <string>

namespace calvix::spooler {

// A device mode's driver-version word as "major.minor": high byte, then low byte.
std::string DriverVersionText(std::uint16_t driverVersion);

// A driver's dependent files, a list of NUL-terminated names ended by an empty name, as one
// text with the names joined by ";". At most kDependentFilesLimit bytes of the list are read,
// and never more than `available`, the bytes that lie between the list and the end of the
// record's buffer, so a list without its final empty name cannot lead the reading astray.
inline constexpr std::size_t kDependentFilesLimit = 4095;
std::string JoinDependentFiles(const char* list, std::size_t available);

}  // namespace calvix::spooler
