#pragma once
// The interfaces, class and library identifiers compiled from Calvix.idl.
#include <windows.h>
// Before the generated header, so that members named like spooler functions (SetDefaultPrinter,
// AddPrinter, GetDefaultPrinter, ...) take their A spelling in every file alike.
#include <winspool.h>
#include <ocidl.h>

#include "Calvix_h.h"
