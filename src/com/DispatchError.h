#pragma once
// How the failure of a dispatched call reaches its caller with an error record: the record a
// member set travels in the caller's exception record; a failure made from a system error
// that came without one gets the system's message text there.
#include <windows.h>
#include <oaidl.h>

#include <string_view>

namespace calvix::com {

// Hands a failure that did not come from the member to the caller of Invoke, with the class's
// registered ProgID as source: in the caller's exception record when it passed one (Invoke then
// returns DISP_E_EXCEPTION, as for a member's failure), else as the thread's error record
// (Invoke returns the status itself).
HRESULT RaiseDispatchFailure(HRESULT status, REFCLSID clsid, REFIID iid, std::wstring_view description,
                             EXCEPINFO* exception);

// Completes the exception record of a member's failure (Invoke returned DISP_E_EXCEPTION): a
// deferred fill-in is run, and when the member left no record and its status was made from a
// system error, the system's message text becomes the description and the class's ProgID the
// source. The status stays as it is.
void DescribeMemberFailure(EXCEPINFO& exception, REFCLSID clsid);

// For a caller that passed no exception record: what the member's failure left in the one
// Invoke was given becomes the thread's error record. Returns the member's status.
HRESULT HandOverToThread(const EXCEPINFO& exception, REFIID iid);

}  // namespace calvix::com
