#pragma once
// The system's directory listing and directory identities, as the file search reads them. Its
// members keep no state, so several threads may list at once.
#include "files/FileSearch.h"

namespace calvix::files {

class SystemDirectoryLister final : public DirectoryLister {
 public:
  std::uint32_t List(const std::string& directory, const std::function<void(const DirectoryEntry&)>& onEntry) override;
  // The volume and file number of the directory the path opens, links followed. Reading the
  // attributes needs no right to list, so a link the system refuses to list is identified too.
  // The path is opened as the listing reads it, with a backslash after it: "" and "C:" name the
  // root of a drive there, not its current directory.
  std::optional<DirectoryIdentity> Identify(const std::string& directory) override;
};

}  // namespace calvix::files
