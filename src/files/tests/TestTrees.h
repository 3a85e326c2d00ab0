/*
 * Empties a directory depth first and removes it last, because RemoveDirectoryA takes only an
 * empty directory; a subdirectory is handled by the same function calling itself.
 */
#pragma once
// Removing the trees the file tests build, read-only files included.
#include <windows.h>

#include <string>

namespace calvix::test {

inline void RemoveTree(const std::string& directory) {
  WIN32_FIND_DATAA entry;
  HANDLE listing = ::FindFirstFileA((directory + "\\*").c_str(), &entry);
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = entry.cFileName;
      // Without this skip the recursion would enter the same directory again or climb into its
      // parent.
      if (name == "." || name == "..") continue;
      const std::string path = directory + "\\" + name;
      ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        ::DeleteFileA(path.c_str());
    } while (::FindNextFileA(listing, &entry));
    ::FindClose(listing);
  }
  ::RemoveDirectoryA(directory.c_str());
}

}  // namespace calvix::test
