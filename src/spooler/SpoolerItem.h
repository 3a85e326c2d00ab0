#pragma once
// What the five spooler record objects share: read-only fields, filled once at creation,
// read through getters that never consult the spooler.
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <string>
#include <utility>

#include "calvix/Contract.h"
#include "com/DispatchImpl.h"
#include "com/ComObject.h"
#include "com/ObjectWithSite.h"
#include "platform/ComPtr.h"
#include "platform/FailureTrace.h"

namespace calvix::spooler {

// A record's text as stored: the spooler's null becomes the empty string.
inline std::string RecordText(const char* text) { return text ? std::string(text) : std::string(); }

// A text field as a new automation string; the result is left untouched on failure.
HRESULT ReadTextField(const std::string& field, BSTR* out);

// A number field: the record's unsigned bits as a signed automation integer.
inline HRESULT ReadNumberField(std::uint32_t field, LONG* out) {
  if (!out) return Fail(E_POINTER);
  *out = static_cast<LONG>(field);
  return S_OK;
}

// The dispatch, site and lifetime shape of every record object. Fields is the record's
// content; a default-constructed Fields is the blank item made through a ProgID.
template <class Fields, class Interface, class Described = Interface>
class SpoolerItem : public com::FreeThreadedRoot,
                    public com::DispatchImpl<Interface, Described>,
                    public com::ObjectWithSiteImpl {
 public:
  using Interfaces = com::InterfaceMap<com::Dual<Described>, com::Also<IObjectWithSite>>;

  explicit SpoolerItem(Fields fields = {}) : fields_(std::move(fields)) {}

 protected:
  const Fields& ItemFields() const { return fields_; }

 private:
  const Fields fields_;
};

// Makes an item of class T holding fields; out receives its one reference.
template <class T, class Described, class Fields>
HRESULT CreateSpoolerItem(Fields fields, ComPtr<Described>& out) {
  out.Reset();
  ComPtr<com::ComObject<T>> object;
  const HRESULT hr = com::MakeObject<T>(object, std::move(fields));
  if (FAILED(hr)) return hr;
  out = ComPtr<Described>(static_cast<Described*>(object.Get()));
  return S_OK;
}

}  // namespace calvix::spooler
