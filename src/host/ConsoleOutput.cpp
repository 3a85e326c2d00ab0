#include "host/ConsoleOutput.h"

#include <string>

namespace calvix::host {

void ConsoleStream::WriteLine(std::wstring_view text) const {
  std::wstring lines;
  lines.reserve(text.size() + 2);
  for (wchar_t c : text) {
    if (c == L'\n' && (lines.empty() || lines.back() != L'\r')) lines += L'\r';
    lines += c;
  }
  lines += L"\r\n";
  Write(lines);
}

void ConsoleStream::Write(std::wstring_view text) const {
  const HANDLE stream = ::GetStdHandle(standardHandle_);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0, written = 0;
  if (::GetConsoleMode(stream, &mode)) {
    ::WriteConsoleW(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  UINT codePage = ::GetConsoleOutputCP();
  if (codePage == 0) codePage = ::GetOEMCP();  // no console at all
  const int wide = static_cast<int>(text.size());
  const int size = ::WideCharToMultiByte(codePage, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(codePage, 0, text.data(), wide, bytes.data(), size, nullptr, nullptr);
  ::WriteFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace calvix::host
