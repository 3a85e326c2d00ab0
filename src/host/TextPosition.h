#pragma once
// Where a reader stands in a text stream, as TextStream.Line and Column tell it: both count
// from 1; each LF read starts the next line at column 1, every other character read (a CR too)
// moves one column on. Portable: no Windows headers.
#include <string_view>

namespace calvix::host {

class TextPosition {
 public:
  void Advance(std::wstring_view consumed) {
    for (wchar_t c : consumed) {
      if (c == L'\n') {
        ++line_;
        column_ = 1;
      } else {
        ++column_;
      }
    }
  }
  long Line() const { return line_; }
  long Column() const { return column_; }

 private:
  long line_ = 1;
  long column_ = 1;
};

}  // namespace calvix::host
