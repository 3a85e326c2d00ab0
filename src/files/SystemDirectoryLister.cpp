#include "files/SystemDirectoryLister.h"

#include <windows.h>

#include "files/FileLimits.h"
#include "platform/Handles.h"

namespace calvix::files {

namespace {
// A failed listing that left no error number must still fail the search.
std::uint32_t ErrorOrFailure(DWORD error = ::GetLastError()) { return error != 0 ? error : ERROR_GEN_FAILURE; }
}  // namespace

SystemDirectoryLister::SystemDirectoryLister(const Wow64Facilities& wow64)
    : wow64_(wow64), redirects_(wow64.IsWow64()) {
  if (redirects_) callersRedirection_ = wow64.ThreadRedirection();
}

bool SystemDirectoryLister::AsCallingThread(const std::function<void()>& work) {
  // Without the 32-bit-on-64-bit subsystem every thread sees the same file system.
  if (!redirects_) {
    work();
    return true;
  }
  return callersRedirection_ && wow64_.WithRedirection(*callersRedirection_, work);
}

std::uint32_t SystemDirectoryLister::List(const std::string& directory,
                                          const std::function<void(const DirectoryEntry&)>& onEntry) {
  const std::string pattern = directory + "\\*";
  // A walk can grow a path past what the system reads whole; it then fails as the system does.
  if (pattern.size() > kFilePathMaxBytes) return ERROR_FILENAME_EXCED_RANGE;
  WIN32_FIND_DATAA entry{};
  UniqueFindHandle listing(::FindFirstFileA(pattern.c_str(), &entry));
  if (!listing) return ErrorOrFailure();
  do {
    // The entries "." and ".." come through here as well, so a callback that descends must skip
    // them.
    onEntry(DirectoryEntry{entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
  } while (::FindNextFileA(listing.Get(), &entry));
  // FindNextFileA returns FALSE both at the end and on a failure, and only this number tells them
  // apart. Entries already handed over before a failure are not taken back.
  const DWORD error = ::GetLastError();
  return error == ERROR_NO_MORE_FILES ? 0 : ErrorOrFailure(error);
}

std::optional<DirectoryIdentity> SystemDirectoryLister::Identify(const std::string& directory) {
  const std::string path = directory + "\\";
  if (path.size() > kFilePathMaxBytes) return std::nullopt;
  UniqueHandle opened(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION facts{};
  if (!opened || !::GetFileInformationByHandle(opened.Get(), &facts)) return std::nullopt;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined;
  // high 1 and low 2 give 0x100000002.
  return DirectoryIdentity{facts.dwVolumeSerialNumber,
                           (static_cast<std::uint64_t>(facts.nFileIndexHigh) << 32) | facts.nFileIndexLow};
}

}  // namespace calvix::files
