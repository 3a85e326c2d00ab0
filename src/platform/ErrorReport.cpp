/*
 * Builds the error record that a failing member leaves on its thread. ReportError gathers two
 * texts, the widened message and the class's ProgID, traces the failure, and passes both to
 * SetThreadErrorRecord, whose result it ignores, so the caller gets its status even when no record
 * could be made. SystemMessageText takes no part in that path.
 */
#include "platform/AutomationOwners.h"
#include "platform/ErrorReport.h"

#include <oleauto.h>

#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/FailureTrace.h"
#include "platform/Strings.h"

namespace calvix {

std::wstring RegisteredProgId(REFCLSID clsid) {
  UniqueCoTaskMem<OLECHAR> progId;
  if (FAILED(::ProgIDFromCLSID(clsid, progId.Put())) || !progId.Get()) return std::wstring();
  return std::wstring(progId.Get());
}

std::wstring SystemMessageText(HRESULT status) {
  // The system allocates the buffer with LocalAlloc and stores its address through the cast
  // pointer. Inserts such as %1 stay as they are, because no arguments are supplied.
  UniqueLocalMem<wchar_t> text;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(text.Put()), 0, nullptr);
  if (length == 0 || !text) return std::wstring();
  std::wstring message(text.Get(), length);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  return message;
}

bool SetThreadErrorRecord(REFIID iid, std::wstring_view source, std::wstring_view description) {
  ComPtr<ICreateErrorInfo> record;
  if (FAILED(::CreateErrorInfo(record.Put()))) return false;
  // The record copies the texts it is given, which must end in a zero.
  const Bstr sourceText(source), descriptionText(description);
  if (!descriptionText.Get() || (!source.empty() && !sourceText.Get())) return false;
  record->SetGUID(iid);
  if (!source.empty()) record->SetSource(sourceText.Get());
  record->SetDescription(descriptionText.Get());
  ComPtr<IErrorInfo> info;
  return SUCCEEDED(record.As(info)) && SUCCEEDED(::SetErrorInfo(0, info.Get()));
}

HRESULT ReportError(REFCLSID clsid, const char* message, REFIID iid, HRESULT status,
                    const std::source_location& where) {
  if (!message) return RecordFailure(E_POINTER, where);
  std::wstring description;
  std::wstring source;
  // Both texts are built before anything is set, so running out of memory here leaves the thread's
  // earlier record untouched.
  try {
    description = ToWide(message);
    source = RegisteredProgId(clsid);
  } catch (const std::bad_alloc&) {
    return RecordFailure(E_OUTOFMEMORY, where);
  }
  // Only 0 is replaced: S_FALSE is returned as it is and, not being a failure, is not traced.
  const HRESULT result = status == S_OK ? DISP_E_EXCEPTION : status;
  if (FAILED(result)) RecordFailure(result, where);
  SetThreadErrorRecord(iid, source, description);
  return result;
}

}  // namespace calvix
