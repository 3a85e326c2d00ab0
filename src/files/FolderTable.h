#pragma once
// The fixed table of folder names a script may ask for, and how each is resolved.
#include <string_view>

namespace calvix::files {

enum class FolderSource {
  Shell,               // the shell's folder number
  ProgramFiles,        // "ProgramW6432" on a 64-bit system, the shell folder otherwise
  ProgramFilesCommon,  // "CommonProgramW6432" on a 64-bit system, the shell folder otherwise
  SystemDirectory,
  SystemWow64Directory,
  WindowsDirectory,
  TempPath,
};

struct SpecialFolder {
  std::string_view name;
  FolderSource source;
  int shellFolder;  // for Shell, ProgramFiles and ProgramFilesCommon
};

// Names compare without regard to the case of ASCII letters; null for a name not in the table.
const SpecialFolder* FindSpecialFolder(std::string_view name);

// Every name of the table, for tests.
std::size_t SpecialFolderCount();
const SpecialFolder& SpecialFolderAt(std::size_t index);

}  // namespace calvix::files
