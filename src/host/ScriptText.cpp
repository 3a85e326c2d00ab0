/*
 * Loads a whole script file into memory and converts it to wide text. ReadAllBytes fetches the raw
 * bytes, LayoutOfScriptText picks the encoding and the offset behind any mark, and the rest is
 * either copied as UTF-16 or passed to Decode.
 */
#include "host/ScriptText.h"

#include <cstring>
#include <string>
#include <string_view>

#include "host/ScriptFile.h"
#include "platform/Handles.h"
#include "platform/Status.h"

namespace calvix::host {

namespace {

HRESULT ReadAllBytes(const std::wstring& path, std::string* bytes) {
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return StatusFromLastError();
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size)) return StatusFromLastError();
  // The limit also keeps the size within the DWORD that ReadFile takes and the int that Decode
  // uses.
  if (size.QuadPart > 64 * 1024 * 1024) return E_OUTOFMEMORY;  // no script is that large
  bytes->resize(static_cast<std::size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes->empty() && !::ReadFile(file.Get(), bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr))
    return StatusFromLastError();
  // Keeps only what was really read, in case the file shrank after its size was taken.
  bytes->resize(read);
  return S_OK;
}

HRESULT Decode(UINT codePage, std::string_view bytes, std::wstring* text) {
  text->clear();
  // MultiByteToWideChar treats a length of 0 as an error, so an empty script must return here.
  if (bytes.empty()) return S_OK;
  const int count = static_cast<int>(bytes.size());
  const int size = ::MultiByteToWideChar(codePage, 0, bytes.data(), count, nullptr, 0);
  if (size <= 0) return StatusFromLastError();
  text->resize(static_cast<std::size_t>(size));
  ::MultiByteToWideChar(codePage, 0, bytes.data(), count, text->data(), size);
  return S_OK;
}

}  // namespace

HRESULT ReadScriptFile(const std::wstring& path, std::wstring* text) {
  std::string bytes;
  CALVIX_RETURN_IF_FAILED(ReadAllBytes(path, &bytes));
  const ScriptTextLayout layout = LayoutOfScriptText(bytes);
  const std::string_view body = std::string_view(bytes).substr(layout.textOffset);
  switch (layout.encoding) {
    case ScriptEncoding::Utf16:
      // An odd last byte is dropped: 5 bytes give 2 characters.
      text->resize(body.size() / sizeof(wchar_t));
      std::memcpy(text->data(), body.data(), text->size() * sizeof(wchar_t));
      return S_OK;
    case ScriptEncoding::Utf8:
      return Decode(CP_UTF8, body, text);
    case ScriptEncoding::Ansi:
      return Decode(CP_ACP, body, text);
  }
  return E_UNEXPECTED;
}

}  // namespace calvix::host
