#include "spooler/SpoolerCollections.h"

#include "platform/FailureTrace.h"
#include "platform/Strings.h"

namespace calvix::spooler {

STDMETHODIMP COrvPProcessorsCollection::get__NewEnum(IUnknown** pVal) {
  if (!pVal) return Fail(E_POINTER);
  *pVal = nullptr;
  // The enumerator walks the live list, so it keeps the collection itself alive.
  ComPtr<IUnknown> self(static_cast<IOrvPProcessorsCollection*>(this));
  return EntryEnumerator<Bstr>::Make(com::KeepAlive(self), &names_, 0, pVal);
}

STDMETHODIMP COrvPProcessorsCollection::get_Item(LONG Index, BSTR* pVal) {
  if (!pVal) return Fail(E_POINTER);
  std::size_t position = 0;
  CALVIX_RETURN_IF_FAILED(EntryPosition(Index, names_.size(), position));
  const Bstr& name = names_[position];
  BSTR copy = ::SysAllocStringLen(name.Get(), name.Length());
  if (!copy) return Fail(E_OUTOFMEMORY);
  *pVal = copy;
  return S_OK;
}

STDMETHODIMP COrvPProcessorsCollection::get_Count(LONG* pVal) {
  if (!pVal) return Fail(E_POINTER);
  *pVal = static_cast<LONG>(names_.size());
  return S_OK;
}

HRESULT COrvPProcessorsCollection::AddProcessorName(const std::string& name) {
  Bstr text;
  CALVIX_RETURN_IF_FAILED(ToAutomationString(name, text.Put()));
  return NoThrow([&] {
    names_.push_back(std::move(text));
    return S_OK;
  });
}

}  // namespace calvix::spooler
