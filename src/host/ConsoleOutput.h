#pragma once
// Lines to the standard output or error stream: written to a console as UTF-16, to a file
// or pipe in the console's output code page, each with CRLF, unbuffered.
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "host/TextPosition.h"

namespace calvix::host {

class ConsoleStream {
 public:
  // STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
  explicit ConsoleStream(DWORD standardHandle) : standardHandle_(standardHandle) {}
  // A '\n' inside text also ends a line.
  void WriteLine(std::wstring_view text) const;
  // Text as it is, each '\n' written as CRLF.
  void WriteText(std::wstring_view text) const;

 private:
  void Write(std::wstring_view text) const;
  DWORD standardHandle_;
};

// The standard input, read on demand: from a console as UTF-16, from a file or pipe in the
// console's input code page. Lines end at LF; a CR before it is dropped.
class ConsoleInput {
 public:
  // False at the end of the input.
  bool ReadLine(std::wstring& line);
  std::wstring ReadAll();
  // Up to count characters (fewer at the end of the input).
  std::wstring Read(std::size_t count);
  bool AtEnd();
  bool AtEndOfLine();
  // Where the next character read stands.
  const TextPosition& Position() const { return position_; }

 private:
  // Reads more into the buffer; false at the end of the input.
  bool Fill();
  // Takes count characters from the buffer (what is there of them).
  std::wstring Take(std::size_t count);
  TextPosition position_;
  std::wstring buffer_;
  std::size_t next_ = 0;
  bool ended_ = false;
};

}  // namespace calvix::host
