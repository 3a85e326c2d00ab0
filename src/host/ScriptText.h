#pragma once
// Reads a script file as text: UTF-16 or UTF-8 with a byte-order mark, else the ANSI code page.
#include <windows.h>

#include <string>

namespace calvix::host {

HRESULT ReadScriptFile(const std::wstring& path, std::wstring* text);

}  // namespace calvix::host
