/*
 * Runs MainDriveRoot over a table of drive, network, separator-free and too-short paths.
 */
#include "sysinfo/DriveRoot.h"

#include <gtest/gtest.h>

namespace calvix::sysinfo {
namespace {

TEST(MainDriveRoot, CutsAfterFirstSeparatorFromThirdCharacter) {
  const struct {
    const char* directory;
    const char* root;
  } cases[] = {
      {"C:\\WINDOWS", "C:\\"},
      {"D:\\Win\\System", "D:\\"},
      {"\\\\server\\share\\windows", "\\\\server\\"},  // the third character starts the search
      {"C:WINDOWS", ""},
      {"C:", ""},
      {"", ""},
  };
  // The directory is added to the failure message, as one loop checks all the rows.
  for (const auto& c : cases) EXPECT_EQ(MainDriveRoot(c.directory), c.root) << c.directory;
}

}  // namespace
}  // namespace calvix::sysinfo
