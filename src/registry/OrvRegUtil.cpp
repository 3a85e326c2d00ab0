#include "registry/OrvRegUtil.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "files/NamePattern.h"
#include "platform/Bstr.h"
#include "platform/Handles.h"
#include "platform/NoThrow.h"
#include "platform/Status.h"
#include "platform/Strings.h"
#include "platform/VariantArray.h"
#include "registry/RegistryData.h"
#include "registry/RegistryKeys.h"
#include "registry/RegistryPath.h"
#include "registry/RegistryStatus.h"

namespace calvix {

namespace {

using namespace registry_status;

constexpr DWORD kExpansionBufferSize = 32768;

std::optional<RegistryPath> ParsePath(BSTR text) { return ParseRegistryPath(FromAutomationString(text)); }

std::optional<RegistryPath> ParseKeyPath(BSTR text) {
  std::optional<RegistryPath> path = ParsePath(text);
  if (path && path->form != RegistryPathForm::Key) path.reset();
  return path;
}

// Hands a finished result to an [out] variant, which holds nothing yet.
HRESULT GiveResult(Variant& value, VARIANT* result) {
  *result = *value.Get();
  ::VariantInit(value.Get());
  return S_OK;
}

HRESULT StringVariant(std::string_view text, Variant& value) {
  BSTR s = nullptr;
  CALVIX_RETURN_IF_FAILED(ToAutomationString(text, &s));
  V_VT(value.Get()) = VT_BSTR;
  V_BSTR(value.Get()) = s;
  return S_OK;
}

// A cut expansion would be a wrong text, so one that does not fit the buffer fails. The
// system may cut the text and report success in the count alone (Wine does so when the
// expansion needs exactly the whole buffer), so the last error is checked as well.
HRESULT ExpandedText(std::string_view text, std::string& expanded) {
  const std::string source(text);
  std::vector<char> buffer(kExpansionBufferSize);
  ::SetLastError(ERROR_SUCCESS);
  const DWORD needed = ::ExpandEnvironmentStringsA(source.c_str(), buffer.data(), kExpansionBufferSize);
  const DWORD error = ::GetLastError();
  if (needed == 0) return error != ERROR_SUCCESS ? StatusFromWin32(static_cast<LONG>(error)) : E_FAIL;
  const void* end = std::memchr(buffer.data(), 0, buffer.size());
  if (needed > kExpansionBufferSize || error == ERROR_INSUFFICIENT_BUFFER || !end) return kInsufficientBuffer;
  expanded.assign(buffer.data(), static_cast<size_t>(static_cast<const char*>(end) - buffer.data()));
  return S_OK;
}

HRESULT ConvertValue(DWORD type, RegistryBytes data, Variant& value) {
  switch (type) {
    case REG_SZ:
      return StringVariant(StringValueText(data), value);
    case REG_EXPAND_SZ: {
      std::string expanded;
      CALVIX_RETURN_IF_FAILED(ExpandedText(StringValueText(data), expanded));
      return StringVariant(expanded, value);
    }
    case REG_BINARY: {
      VariantArrayBuilder bytes;
      VARIANT item;
      V_VT(&item) = VT_I4;
      for (std::uint8_t byte : data) {
        V_I4(&item) = byte;
        CALVIX_RETURN_IF_FAILED(bytes.Append(item));
      }
      return bytes.HandOver(value.Get());
    }
    case REG_DWORD:
      V_VT(value.Get()) = VT_UI4;
      V_UI4(value.Get()) = NumberValue(data);
      return S_OK;
    case REG_MULTI_SZ: {
      VariantArrayBuilder strings;
      for (std::string_view entry : MultiStringEntries(data)) CALVIX_RETURN_IF_FAILED(strings.AppendString(entry));
      return strings.HandOver(value.Get());
    }
    default:
      return kInvalidData;
  }
}

LONG SetNumber(HKEY key, const std::string& name, DWORD number) {
  return ::RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

// Strings are stored with their terminating zero; the size counts the ANSI bytes, which in a
// multi-byte code page may exceed the number of characters.
LONG SetString(HKEY key, const std::string& name, const std::string& text) {
  return ::RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

// By-reference variants are refused like every other type the registry has no form for.
HRESULT StoreValue(HKEY key, const std::string& name, const VARIANT& value) {
  switch (V_VT(&value)) {
    case VT_I2:
      return StatusFromWin32(SetNumber(key, name, static_cast<std::uint16_t>(V_I2(&value))));
    case VT_UI2:
      return StatusFromWin32(SetNumber(key, name, V_UI2(&value)));
    case VT_I4:
      return StatusFromWin32(SetNumber(key, name, static_cast<DWORD>(V_I4(&value))));
    case VT_UI4:
      return StatusFromWin32(SetNumber(key, name, V_UI4(&value)));
    case VT_BSTR:
      return StatusFromWin32(SetString(key, name, FromAutomationString(V_BSTR(&value))));
    default:
      return kInvalidData;
  }
}

bool IsOmitted(const VARIANT& argument) {
  return V_VT(&argument) == VT_ERROR && V_ERROR(&argument) == DISP_E_PARAMNOTFOUND;
}

HRESULT ReadFullPathFlag(const VARIANT& argument, bool& fullPath) {
  switch (V_VT(&argument)) {
    case VT_BOOL:
      fullPath = V_BOOL(&argument) == VARIANT_TRUE;
      return S_OK;
    case VT_BOOL | VT_BYREF:
      if (!V_BOOLREF(&argument)) return E_INVALIDARG;
      fullPath = *V_BOOLREF(&argument) == VARIANT_TRUE;
      return S_OK;
    default:
      fullPath = false;
      return IsOmitted(argument) ? S_OK : E_INVALIDARG;
  }
}

template <class ListNamesOf>
HRESULT ListKeyNames(BSTR regPath, VARIANT* result, ListNamesOf listNames) {
  if (!result) return E_POINTER;
  return NoThrow([&]() -> HRESULT {
    const std::optional<RegistryPath> path = ParseKeyPath(regPath);
    if (!path) return kBadPathname;
    UniqueHkey key;
    KeyCounts counts;
    std::vector<std::string> names;
    LONG error = OpenForReading(path->root, path->keyPath, key);
    if (error == ERROR_SUCCESS) error = QueryKeyCounts(key.Get(), counts);
    if (error == ERROR_SUCCESS) error = listNames(key.Get(), counts, names);
    if (error != ERROR_SUCCESS) return StatusFromWin32(error);

    VariantArrayBuilder list;
    for (const std::string& name : names) CALVIX_RETURN_IF_FAILED(list.AppendString(name));
    Variant value;
    CALVIX_RETURN_IF_FAILED(list.HandOver(value.Get()));
    return GiveResult(value, result);
  });
}

}  // namespace

STDMETHODIMP COrvRegUtil::ReadValue(BSTR RegPath, VARIANT* Result) {
  if (!Result) return E_POINTER;
  return NoThrow([&]() -> HRESULT {
    const std::optional<RegistryPath> path = ParsePath(RegPath);
    if (!path) return kBadPathname;
    UniqueHkey key;
    LONG error = OpenForReading(path->root, path->keyPath, key);
    if (error != ERROR_SUCCESS) return StatusFromWin32(error);

    const char* name = path->valueName.c_str();
    DWORD size = 0;
    error = ::RegQueryValueExA(key.Get(), name, nullptr, nullptr, nullptr, &size);
    if (error != ERROR_SUCCESS) return StatusFromWin32(error);
    std::vector<std::uint8_t> data(size > 0 ? size : 1);
    DWORD type = REG_NONE;
    DWORD read = size;
    error = ::RegQueryValueExA(key.Get(), name, nullptr, &type, data.data(), &read);
    if (error != ERROR_SUCCESS) return StatusFromWin32(error);
    data.resize(read < size ? read : size);  // never more than was asked for

    Variant value;
    CALVIX_RETURN_IF_FAILED(ConvertValue(type, data, value));
    return GiveResult(value, Result);
  });
}

STDMETHODIMP COrvRegUtil::EnumValueNames(BSTR RegPath, VARIANT* Result) {
  return ListKeyNames(RegPath, Result, ListValueNames);
}

STDMETHODIMP COrvRegUtil::EnumSubKeys(BSTR RegPath, VARIANT* Result) {
  return ListKeyNames(RegPath, Result, ListSubkeyNames);
}

STDMETHODIMP COrvRegUtil::SearchSubKeysAndNames(BSTR RegPath, BSTR RegExpr, VARIANT FullPath, VARIANT* Result) {
  if (!Result) return E_POINTER;
  return NoThrow([&]() -> HRESULT {
    bool testFullPath = false;
    CALVIX_RETURN_IF_FAILED(ReadFullPathFlag(FullPath, testFullPath));
    const std::optional<RegistryPath> path = ParseKeyPath(RegPath);
    if (!path) return kBadPathname;

    std::string expression = FromAutomationString(RegExpr);
    if (expression.empty()) expression = ".*";
    NamePattern pattern;  // compiled once for the whole walk
    const PatternError error = pattern.Compile(std::string_view(expression), true);
    if (error != PatternError::Success) return FromPatternError(static_cast<int>(error));

    LiveRegistryLister registry;
    std::vector<std::string> found;
    const NameTest matches = [&pattern](std::string_view text) { return pattern.Matches(text); };
    CALVIX_RETURN_IF_FAILED(SearchRegistryTree(*path, testFullPath, matches, registry, found));

    VariantArrayBuilder list;
    for (const std::string& entry : found) CALVIX_RETURN_IF_FAILED(list.AppendString(entry));
    found.clear();
    Variant value;
    CALVIX_RETURN_IF_FAILED(list.HandOver(value.Get()));
    return GiveResult(value, Result);
  });
}

STDMETHODIMP COrvRegUtil::WriteValue(BSTR RegPath, VARIANT Value) {
  return NoThrow([&]() -> HRESULT {
    const std::optional<RegistryPath> path = ParsePath(RegPath);
    if (!path) return kBadPathname;
    UniqueHkey key;
    const LONG error = OpenForWriting(path->root, path->keyPath, key);
    if (error != ERROR_SUCCESS) return StatusFromWin32(error);
    return StoreValue(key.Get(), path->valueName, Value);
  });
}

STDMETHODIMP COrvRegUtil::CreateKey(BSTR RegPath, VARIANT DefaultValue) {
  return NoThrow([&]() -> HRESULT {
    const std::optional<RegistryPath> path = ParseKeyPath(RegPath);
    if (!path) return kBadPathname;
    UniqueHkey key;
    const LONG error = OpenForWriting(path->root, path->keyPath, key);
    if (error != ERROR_SUCCESS) return StatusFromWin32(error);
    if (IsOmitted(DefaultValue)) return S_OK;
    return StoreValue(key.Get(), std::string(), DefaultValue);
  });
}

STDMETHODIMP COrvRegUtil::DeleteRegPath(BSTR RegPath) {
  return NoThrow([&]() -> HRESULT {
    const std::optional<RegistryPath> path = ParsePath(RegPath);
    if (!path) return kBadPathname;
    UniqueHkey key;
    if (path->form == RegistryPathForm::Value) {
      const LONG error = OpenForReading(path->root, path->keyPath, key, KEY_SET_VALUE);
      if (error != ERROR_SUCCESS) return StatusFromWin32(error);
      return StatusFromWin32(::RegDeleteValueA(key.Get(), path->valueName.c_str()));
    }
    KeyCounts counts;
    LONG error = OpenForReading(path->root, path->keyPath, key);
    if (error == ERROR_SUCCESS) error = QueryKeyCounts(key.Get(), counts);
    if (error != ERROR_SUCCESS) return StatusFromWin32(error);
    // Never recursive: a key with subkeys stays as it is.
    if (counts.subkeys > 0) return kDirNotEmpty;
    key.Reset();
    return StatusFromWin32(::RegDeleteKeyA(RootKey(path->root), path->keyPath.c_str()));
  });
}

}  // namespace calvix
