#pragma once
// Lines to the standard output or error stream: written to a console as UTF-16, to a file
// or pipe in the console's output code page, each with CRLF, unbuffered.
#include <windows.h>

#include <string_view>

namespace calvix::host {

class ConsoleStream {
 public:
  // STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
  explicit ConsoleStream(DWORD standardHandle) : standardHandle_(standardHandle) {}
  // A '\n' inside text also ends a line.
  void WriteLine(std::wstring_view text) const;

 private:
  void Write(std::wstring_view text) const;
  DWORD standardHandle_;
};

}  // namespace calvix::host
