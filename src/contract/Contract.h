#pragma once
// The interfaces, class and library identifiers compiled from Calvix.idl.
#include <windows.h>
#include <ocidl.h>

#include "Calvix_h.h"
