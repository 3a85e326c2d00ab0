#pragma once
// The longest names the administration members hand to the spooler, in bytes of the system's
// ANSI code page, terminator not counted. Longer names are refused before any spooler call:
// the spooler's own conversion of an ANSI name fails past 32,766 characters, and wraps at
// 65,536 so that a longer name opens the printer named by its first characters.
#include <cstddef>
#include <cstdint>

namespace calvix::spooler {

// AddPrinterA's name fields (printer, port, driver, print processor) each fill a buffer of this size.
inline constexpr std::size_t kPrinterFieldBytes = 512;

// The printer name given to OpenPrinterA (RemovePrinter, ClearPrintQueue), the default-printer
// setter (SetDefaultPrinter) and AddPrinterA (AddPrinter): the longest name a printer can be added with.
inline constexpr std::size_t kPrinterNameMaxBytes = kPrinterFieldBytes - 1;
// AddPrinterA's port name (AddPrinter).
inline constexpr std::size_t kPortNameMaxBytes = kPrinterFieldBytes - 1;
// AddPrinterA's driver name (AddPrinter).
inline constexpr std::size_t kDriverNameMaxBytes = kPrinterFieldBytes - 1;
// AddPrinterA's print-processor name (AddPrinter).
inline constexpr std::size_t kPrintProcessorNameMaxBytes = kPrinterFieldBytes - 1;

// The buffer the first enumeration of each kind brings before any snapshot has measured one
// (snapshot builds: EnumPrintersA, EnumJobsA, EnumPrinterDriversA, EnumMonitorsA, EnumPortsA,
// EnumPrintProcessorsA). Large enough for about a thousand printers at level 2, so that even a
// process's first snapshot makes one call per kind; the pages are touched only as filled.
inline constexpr std::uint32_t kFirstEnumerationBytes = 1u << 20;
// The most a remembered or expected size asks for on a first call; a spooler needing more is
// still served by the grown second call.
inline constexpr std::uint32_t kLargestRememberedBytes = 64u << 20;
// What the printers enumeration's first call allows for each printer the registry lists: a
// level-2 record with its texts, device mode and security descriptor, several times what
// records without driver-private device-mode data take (under 500 bytes). Room to spare is
// cheap: pages the spooler leaves untouched cost nothing, and where the buffer is copied to
// the spooler and back, a byte costs far less than the spooler's work for the record it holds.
inline constexpr std::uint32_t kPrinterRecordAllowance = 2048;

}  // namespace calvix::spooler
