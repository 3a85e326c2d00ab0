#pragma once
#include <windows.h>

namespace calvix::server {

HRESULT RegisterServer();
HRESULT UnregisterServer();

}  // namespace calvix::server
