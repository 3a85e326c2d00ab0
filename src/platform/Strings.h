#pragma once
// Conversions between automation strings (UTF-16) and internal 8-bit strings in the
// ANSI code page of the calling thread's locale.
#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace calvix {

// Characters the code page cannot represent become its default character; null gives "".
std::string FromAutomationString(BSTR text);
std::string FromWide(std::wstring_view text);
std::wstring ToWide(std::string_view text);

// An argument that the member hands to the system as a name (a path, key, value, section,
// entry, folder) or as an expression. The system reads an 8-bit text only up to its first zero,
// so a text holding a zero character would name something other than what the caller checked:
// such a text is refused, and so is one whose converted form is longer than maxBytes (the
// limit of the call it feeds). Refusals give E_INVALIDARG and leave out empty; null gives "".
// codePage is the one the text is converted to (the thread's ANSI code page unless a caller's
// system calls need another, such as the process-wide CP_ACP).
HRESULT ArgumentText(BSTR text, std::string& out, std::size_t maxBytes = std::numeric_limits<std::size_t>::max(),
                     UINT codePage = CP_THREAD_ACP);

// Converts every byte of text, embedded zeros included. *out receives a new string owned
// by the caller (empty text gives an empty, non-null string). E_POINTER or E_OUTOFMEMORY.
HRESULT ToAutomationString(std::string_view text, BSTR* out);

}  // namespace calvix
