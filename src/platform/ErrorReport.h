#pragma once
// The error record a member leaves on the calling thread for the script host.
#include <windows.h>
#include <oleauto.h>

#include <source_location>
#include <string>
#include <string_view>

namespace calvix {

// Sets a record with the interface, the class's registered ProgID as source and the
// message as description. Returns status, or DISP_E_EXCEPTION when status is 0.
// A null message gives E_POINTER and sets nothing. The failure is recorded with the caller's place
// (platform/FailureTrace.h).
HRESULT ReportError(REFCLSID clsid, const char* message, REFIID iid, HRESULT status,
                    const std::source_location& where = std::source_location::current());

// The registered ProgID of a class (the versioned one), empty when it has none.
// Throws std::bad_alloc.
std::wstring RegisteredProgId(REFCLSID clsid);

// The system's message text for a status, its closing line break and blanks trimmed; empty when the system
// has none. Throws std::bad_alloc.
std::wstring SystemMessageText(HRESULT status);

// Makes a new record with these fields the calling thread's error record, replacing any earlier
// one; an empty source is left unset. False when no record could be made.
bool SetThreadErrorRecord(REFIID iid, std::wstring_view source, std::wstring_view description);

// A failure abandoned deep inside a member; the member reports it and returns its status.
struct FailureRecord {
  HRESULT status;
  std::string message;
};

}  // namespace calvix
