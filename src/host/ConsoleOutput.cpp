#include "host/ConsoleOutput.h"

#include <string>

namespace calvix::host {

namespace {

std::wstring WithCrLf(std::wstring_view text) {
  std::wstring lines;
  lines.reserve(text.size() + 2);
  for (wchar_t c : text) {
    // A CR already in front is not doubled: "a\nb" and "a\r\nb" both become "a\r\nb".
    if (c == L'\n' && (lines.empty() || lines.back() != L'\r')) lines += L'\r';
    lines += c;
  }
  return lines;
}

}  // namespace

void ConsoleStream::WriteLine(std::wstring_view text) const { Write(WithCrLf(text) + L"\r\n"); }

void ConsoleStream::WriteText(std::wstring_view text) const { Write(WithCrLf(text)); }

bool ConsoleInput::Fill() {
  if (ended_) return false;
  // Drops the characters already handed out and moves next_ back to 0 with them, so callers must
  // read next_ afresh after Fill.
  if (next_ > 0) {
    buffer_.erase(0, next_);
    next_ = 0;
  }
  const HANDLE stream = ::GetStdHandle(STD_INPUT_HANDLE);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) {
    ended_ = true;
    return false;
  }
  DWORD mode = 0, read = 0;
  if (::GetConsoleMode(stream, &mode)) {
    wchar_t chunk[1024];
    if (!::ReadConsoleW(stream, chunk, 1024, &read, nullptr) || read == 0) {
      ended_ = true;
      return false;
    }
    buffer_.append(chunk, read);
    return true;
  }
  // Whole lines at a time where possible: a multi-byte character never holds a LF byte, so
  // decoding up to a LF never splits one.
  std::string bytes;
  char c = 0;
  while (::ReadFile(stream, &c, 1, &read, nullptr) && read == 1) {
    bytes += c;
    if (c == '\n') break;
  }
  // A last line without LF still counts as input; the end is reported by the next call, which gets
  // no byte.
  if (bytes.empty()) {
    ended_ = true;
    return false;
  }
  UINT codePage = ::GetConsoleCP();
  if (codePage == 0) codePage = ::GetOEMCP();
  const int size = ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (size > 0) {
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
    buffer_ += text;
  }
  return true;
}

std::wstring ConsoleInput::Take(std::size_t count) {
  std::wstring part = buffer_.substr(next_, count);
  next_ += part.size();
  position_.Advance(part);
  return part;
}

bool ConsoleInput::ReadLine(std::wstring& line) {
  line.clear();
  for (;;) {
    const std::size_t end = buffer_.find(L'\n', next_);
    if (end != std::wstring::npos) {
      line = Take(end + 1 - next_);
      line.pop_back();
      break;
    }
    if (!Fill()) {
      if (next_ >= buffer_.size()) return false;
      line = Take(buffer_.size() - next_);
      break;
    }
  }
  if (!line.empty() && line.back() == L'\r') line.pop_back();
  return true;
}

std::wstring ConsoleInput::ReadAll() {
  while (Fill()) {}
  return Take(buffer_.size() - next_);
}

std::wstring ConsoleInput::Read(std::size_t count) {
  while (buffer_.size() - next_ < count && Fill()) {}
  return Take(count);
}

// Reads only when nothing is unread, so on a console or pipe this can wait for input.
bool ConsoleInput::AtEnd() { return next_ >= buffer_.size() && !Fill(); }

bool ConsoleInput::AtEndOfLine() {
  if (AtEnd()) return true;
  return buffer_[next_] == L'\n' || buffer_[next_] == L'\r';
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
  // The first call only measures. With an explicit length no terminator is counted, so none
  // reaches the file.
  const int size = ::WideCharToMultiByte(codePage, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(codePage, 0, text.data(), wide, bytes.data(), size, nullptr, nullptr);
  ::WriteFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace calvix::host
