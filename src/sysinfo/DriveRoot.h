#pragma once
#include <string>
#include <string_view>

namespace calvix::sysinfo {

// The root of a Windows directory path: up to and including the first "\" at or after
// its third character ("C:\WINDOWS" gives "C:\"); "" when there is none.
std::string MainDriveRoot(std::string_view windowsDirectory);

}  // namespace calvix::sysinfo
