#include "registry/OrvRegUtil.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pattern/NamePattern.h"
#include "platform/Bstr.h"
#include "platform/FailureTrace.h"
#include "platform/Handles.h"
#include "platform/NoThrow.h"
#include "platform/Status.h"
#include "platform/Strings.h"
#include "platform/VariantArray.h"
#include "registry/RegistryData.h"
#include "registry/RegistryKeys.h"
#include "registry/RegistryLimits.h"
#include "registry/RegistryPath.h"
#include "registry/RegistryStatus.h"

namespace calvix::registry {

namespace {

using namespace registry_status;

constexpr DWORD kExpansionBufferSize = 32768;

enum class PathUse {
  AnyForm,
  KeyForm,
  SearchStart,  // the key form, or a root itself
};

// A RegPath as the member uses it. The text is refused (E_INVALIDARG) when it holds a zero
// character or a part longer than the registry calls take, before any of them runs; a path the
// grammar does not admit is the bad-pathname status.
HRESULT ParsePath(BSTR text, PathUse use, RegistryPath& path) {
  std::string converted;
  CALVIX_RETURN_IF_FAILED(ArgumentText(text, converted, kMaxRegistryPathBytes));
  std::optional<RegistryPath> parsed =
      use == PathUse::SearchStart ? ParseSearchStart(converted) : ParseRegistryPath(converted);
  if (!parsed || (use != PathUse::AnyForm && parsed->form != RegistryPathForm::Key)) return kBadPathname;
  if (parsed->keyPath.size() > kMaxKeyPathBytes || parsed->valueName.size() > kMaxValueNameBytes)
    return Fail(E_INVALIDARG);
  path = std::move(*parsed);
  return S_OK;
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
  // A longer source would be expanded cut, or not at all, with success.
  if (text.size() > kMaxExpansionSourceBytes) return kInsufficientBuffer;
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

// What WriteValue and CreateKey store, made before the key is opened: a 32-bit number, a
// text, or nothing the registry has a form for (refused once the key is opened).
struct ValueToStore {
  HRESULT form = kInvalidData;
  DWORD type = REG_NONE;
  DWORD number = 0;
  std::string text;

  HRESULT SetNumber(DWORD value) {
    form = S_OK;
    type = REG_DWORD;
    number = value;
    return S_OK;
  }
  // A text longer than the registry stores is refused at once, before any registry call.
  HRESULT SetText(BSTR value) {
    if (::SysStringLen(value) > kMaxStringDataBytes) return Fail(E_INVALIDARG);
    text = FromAutomationString(value);
    if (text.size() > kMaxStringDataBytes) return Fail(E_INVALIDARG);
    form = S_OK;
    type = REG_SZ;
    return S_OK;
  }
};

// A signed integer keeps its value whatever its width: VBScript passes a small number such as -1
// in 16 bits where JScript passes it in 32, and both store 0xFFFFFFFF.
DWORD FromSigned(std::int32_t value) { return static_cast<DWORD>(value); }

// By-reference variants get no form, like every other type the registry has none for.
HRESULT PrepareValue(const VARIANT& value, ValueToStore& stored) {
  switch (V_VT(&value)) {
    case VT_I1:
      return stored.SetNumber(FromSigned(static_cast<signed char>(V_I1(&value))));
    case VT_UI1:
      return stored.SetNumber(V_UI1(&value));
    case VT_I2:
      return stored.SetNumber(FromSigned(V_I2(&value)));
    case VT_UI2:
      return stored.SetNumber(V_UI2(&value));
    case VT_I4:
      return stored.SetNumber(FromSigned(V_I4(&value)));
    case VT_UI4:
      return stored.SetNumber(V_UI4(&value));
    case VT_BSTR:
      return stored.SetText(V_BSTR(&value));
    default:
      return S_OK;
  }
}

// Strings are stored with their terminating zero; the size counts the ANSI bytes, which in a
// multi-byte code page may exceed the number of characters.
HRESULT StoreValue(HKEY key, const std::string& name, const ValueToStore& value) {
  CALVIX_RETURN_IF_FAILED(value.form);
  const bool isText = value.type == REG_SZ;
  const BYTE* data =
      isText ? reinterpret_cast<const BYTE*>(value.text.c_str()) : reinterpret_cast<const BYTE*>(&value.number);
  const DWORD size = isText ? static_cast<DWORD>(value.text.size() + 1) : sizeof value.number;
  return StatusFromWin32(::RegSetValueExA(key, name.c_str(), 0, value.type, data, size));
}

bool IsOmitted(const VARIANT& argument) {
  return V_VT(&argument) == VT_ERROR && V_ERROR(&argument) == DISP_E_PARAMNOTFOUND;
}

// A script's variable, or an argument a script function passes on, arrives as a reference to
// a variant: the flag inside it is read by the same rule (a reference to a reference is not).
HRESULT ReadFullPathFlag(const VARIANT& passed, bool& fullPath) {
  const bool isReference = V_VT(&passed) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(&passed);
  const VARIANT& argument = isReference ? *V_VARIANTREF(&passed) : passed;
  switch (V_VT(&argument)) {
    case VT_BOOL:
      fullPath = V_BOOL(&argument) == VARIANT_TRUE;
      return S_OK;
    case VT_BOOL | VT_BYREF:
      if (!V_BOOLREF(&argument)) return Fail(E_INVALIDARG);
      fullPath = *V_BOOLREF(&argument) == VARIANT_TRUE;
      return S_OK;
    default:
      fullPath = false;
      return IsOmitted(argument) ? S_OK : E_INVALIDARG;
  }
}

template <class ListNamesOf>
HRESULT ListKeyNames(BSTR regPath, VARIANT* result, ListNamesOf listNames) {
  if (!result) return Fail(E_POINTER);
  return NoThrow([&]() -> HRESULT {
    RegistryPath path;
    CALVIX_RETURN_IF_FAILED(ParsePath(regPath, PathUse::KeyForm, path));
    UniqueHkey key;
    std::vector<std::string> names;
    const LONG error = OpenForReading(path.root, path.keyPath, key);
    if (error != ERROR_SUCCESS) return StatusFromWin32(error);
    CALVIX_RETURN_IF_FAILED(listNames(key.Get(), names));

    VariantArrayBuilder list;
    for (const std::string& name : names) CALVIX_RETURN_IF_FAILED(list.AppendString(name));
    Variant value;
    CALVIX_RETURN_IF_FAILED(list.HandOver(value.Get()));
    return GiveResult(value, result);
  });
}

}  // namespace

STDMETHODIMP COrvRegUtil::ReadValue(BSTR RegPath, VARIANT* Result) {
  if (!Result) return Fail(E_POINTER);
  return NoThrow([&]() -> HRESULT {
    RegistryPath path;
    CALVIX_RETURN_IF_FAILED(ParsePath(RegPath, PathUse::AnyForm, path));
    UniqueHkey key;
    LONG error = OpenForReading(path.root, path.keyPath, key);
    if (error != ERROR_SUCCESS) return StatusFromWin32(error);

    const char* name = path.valueName.c_str();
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
  if (!Result) return Fail(E_POINTER);
  return NoThrow([&]() -> HRESULT {
    bool testFullPath = false;
    CALVIX_RETURN_IF_FAILED(ReadFullPathFlag(FullPath, testFullPath));
    RegistryPath path;
    CALVIX_RETURN_IF_FAILED(ParsePath(RegPath, PathUse::SearchStart, path));

    std::string expression;
    CALVIX_RETURN_IF_FAILED(ArgumentText(RegExpr, expression, kMaxSearchExpressionBytes));
    if (expression.empty()) expression = ".*";
    pattern::NamePattern pattern;  // compiled once for the whole walk
    const pattern::PatternError error = pattern.Compile(std::string_view(expression), true);
    if (error != pattern::PatternError::Success) return FromPatternError(static_cast<int>(error));

    LiveRegistryLister registry;
    std::vector<std::string> found;
    pattern::SearchMatch matches(pattern);  // a failed match fails the call, whatever the walk found
    const std::int32_t walked = SearchRegistryTree(
        path, testFullPath, [&matches](std::string_view text) { return matches(text); }, registry, found);
    const pattern::MatchResult failure = matches.Failure();
    if (failure == pattern::MatchResult::OutOfMemory) return Fail(E_OUTOFMEMORY);
    if (failure == pattern::MatchResult::BudgetExhausted)
      return FromPatternError(static_cast<int>(pattern::PatternError::MatchBudgetExhausted));
    CALVIX_RETURN_IF_FAILED(walked);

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
    RegistryPath path;
    CALVIX_RETURN_IF_FAILED(ParsePath(RegPath, PathUse::AnyForm, path));
    ValueToStore value;
    CALVIX_RETURN_IF_FAILED(PrepareValue(Value, value));
    UniqueHkey key;
    const LONG error = OpenForWriting(path.root, path.keyPath, key);
    if (error != ERROR_SUCCESS) return StatusFromWin32(error);
    return StoreValue(key.Get(), path.valueName, value);
  });
}

STDMETHODIMP COrvRegUtil::CreateKey(BSTR RegPath, VARIANT DefaultValue) {
  return NoThrow([&]() -> HRESULT {
    RegistryPath path;
    CALVIX_RETURN_IF_FAILED(ParsePath(RegPath, PathUse::KeyForm, path));
    const bool omitted = IsOmitted(DefaultValue);
    ValueToStore value;
    if (!omitted) CALVIX_RETURN_IF_FAILED(PrepareValue(DefaultValue, value));
    UniqueHkey key;
    const LONG error = OpenForWriting(path.root, path.keyPath, key);
    if (error != ERROR_SUCCESS) return StatusFromWin32(error);
    if (omitted) return S_OK;
    return StoreValue(key.Get(), std::string(), value);
  });
}

STDMETHODIMP COrvRegUtil::DeleteRegPath(BSTR RegPath) {
  return NoThrow([&]() -> HRESULT {
    RegistryPath path;
    CALVIX_RETURN_IF_FAILED(ParsePath(RegPath, PathUse::AnyForm, path));
    UniqueHkey key;
    if (path.form == RegistryPathForm::Value) {
      const LONG error = OpenForReading(path.root, path.keyPath, key, KEY_SET_VALUE);
      if (error != ERROR_SUCCESS) return StatusFromWin32(error);
      return StatusFromWin32(::RegDeleteValueA(key.Get(), path.valueName.c_str()));
    }
    // The key named is the key tested and deleted: a link is not followed to its target.
    // The key deleted is the key checked, in the view it was found in (the 64-bit view first).
    KeyCounts counts;
    REGSAM view = 0;
    LONG error = OpenForReading(path.root, path.keyPath, key, 0, REG_OPTION_OPEN_LINK, &view);
    if (error == ERROR_SUCCESS) error = QueryKeyCounts(key.Get(), counts);
    if (error != ERROR_SUCCESS) return StatusFromWin32(error);
    // Never recursive: a key with subkeys stays as it is.
    if (counts.subkeys > 0) return kDirNotEmpty;
    key.Reset();
    return StatusFromWin32(DeleteKeyItself(path.root, path.keyPath, view));
  });
}

}  // namespace calvix::registry
