#pragma once
// The system's directory listing and directory identities, as the file search reads them. Its
// listings keep no state, so several threads may list at once.
#include "files/FileSearch.h"
#include "files/Wow64Facilities.h"

namespace calvix::files {

class SystemDirectoryLister final : public DirectoryLister {
 public:
  // Made on the thread whose view of the file system (its redirection, on a 64-bit system) the
  // listings on other threads take on.
  explicit SystemDirectoryLister(const Wow64Facilities& wow64);

  std::uint32_t List(const std::string& directory, const std::function<void(const DirectoryEntry&)>& onEntry) override;
  // The volume and file number of the directory the path opens, links followed. Reading the
  // attributes needs no right to list, so a link the system refuses to list is identified too.
  // The path is opened as the listing reads it, with a backslash after it: "" and "C:" name the
  // root of a drive there, not its current directory.
  std::optional<DirectoryIdentity> Identify(const std::string& directory) override;
  bool AsCallingThread(const std::function<void()>& work) override;

 private:
  const Wow64Facilities& wow64_;
  bool redirects_ = false;  // the system redirects the file access of this 32-bit process
  std::optional<PVOID> callersRedirection_;
};

}  // namespace calvix::files
