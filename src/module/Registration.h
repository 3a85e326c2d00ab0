#pragma once
#include <windows.h>

#include <string>

namespace calvix {

HRESULT RegisterServer();
HRESULT UnregisterServer();

// The module's own file path; fails when it cannot be read or fills the whole buffer.
HRESULT ModulePath(std::string& path);

}  // namespace calvix
