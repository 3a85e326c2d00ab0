/*
 * Declares the entry points that register and unregister the server.
 */
#pragma once
#include <windows.h>

namespace calvix {

HRESULT RegisterServer();
HRESULT UnregisterServer();

}  // namespace calvix
