#pragma once
// Conversions between automation strings (UTF-16) and internal 8-bit strings in the
// ANSI code page of the calling thread's locale.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

namespace calvix {

// Characters the code page cannot represent become its default character; null gives "".
std::string FromAutomationString(BSTR text);
std::string FromWide(std::wstring_view text);
std::wstring ToWide(std::string_view text);

// Converts every byte of text, embedded zeros included. *out receives a new string owned
// by the caller (empty text gives an empty, non-null string). E_POINTER or E_OUTOFMEMORY.
HRESULT ToAutomationString(std::string_view text, BSTR* out);

}  // namespace calvix
