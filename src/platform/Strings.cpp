#include "platform/Strings.h"

#include <oleauto.h>

#include <utility>

#include "platform/FailureTrace.h"

namespace calvix {

namespace {
int NarrowLength(const wchar_t* text, int length, UINT codePage) {
  return ::WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
}
int WideLength(const char* text, int length) {
  return ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, length, nullptr, 0);
}

std::string Narrow(std::wstring_view text, UINT codePage) {
  // The converter rejects a length of 0, so empty text is answered before it is called.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  std::string result(static_cast<size_t>(NarrowLength(text.data(), length, codePage)), '\0');
  ::WideCharToMultiByte(codePage, 0, text.data(), length, result.data(), static_cast<int>(result.size()), nullptr,
                        nullptr);
  return result;
}
}  // namespace

std::string FromWide(std::wstring_view text) { return Narrow(text, CP_THREAD_ACP); }

std::string FromAutomationString(BSTR text) {
  if (!text) return {};
  return FromWide(std::wstring_view(text, ::SysStringLen(text)));
}

std::wstring ToWide(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  std::wstring result(static_cast<size_t>(WideLength(text.data(), length)), L'\0');
  ::MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), length, result.data(), static_cast<int>(result.size()));
  return result;
}

HRESULT ArgumentText(BSTR text, std::string& out, std::size_t maxBytes, UINT codePage) {
  out.clear();
  if (!text) return S_OK;
  const std::wstring_view wide(text, ::SysStringLen(text));
  if (wide.find(L'\0') != std::wstring_view::npos) return Fail(E_INVALIDARG);
  // Each character converts to at least one byte: a text longer than the limit in characters
  // is refused before it is converted.
  if (wide.size() > maxBytes) return Fail(E_INVALIDARG);
  std::string converted = Narrow(wide, codePage);
  if (converted.size() > maxBytes) return Fail(E_INVALIDARG);
  out = std::move(converted);
  return S_OK;
}

HRESULT ToAutomationString(std::string_view text, BSTR* out) {
  if (!out) return Fail(E_POINTER);
  *out = nullptr;
  const int length = static_cast<int>(text.size());
  const int wide = text.empty() ? 0 : WideLength(text.data(), length);
  BSTR result = ::SysAllocStringLen(nullptr, static_cast<UINT>(wide));
  if (!result) return Fail(E_OUTOFMEMORY);
  if (wide > 0) ::MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), length, result, wide);
  *out = result;
  return S_OK;
}

}  // namespace calvix
