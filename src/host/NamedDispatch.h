#pragma once
// IDispatch without type information: names are looked up in a fixed table, as scripts
// look them up (in any case), and Invoke hands the arguments over in the script's order.
#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/Bstr.h"

namespace calvix::host {

struct DispatchMember {
  const wchar_t* name;
  DISPID id;
};

// The arguments of one call in the order the script wrote them, references followed.
class DispatchArguments {
 public:
  explicit DispatchArguments(const DISPPARAMS* params) : params_(params) {}
  std::size_t Count() const { return params_ ? params_->cArgs : 0; }
  // Null past the end.
  const VARIANT* At(std::size_t index) const;
  // Absent or passed as a missing optional argument.
  bool IsMissing(std::size_t index) const;
  const DISPPARAMS* Raw() const { return params_; }

 private:
  const DISPPARAMS* params_;
};

// The argument as a number, a text or an object; the conversion's failure when it cannot be one.
HRESULT ArgumentAsLong(const VARIANT& value, LONG* out);
HRESULT ArgumentAsText(const VARIANT& value, Bstr* out);
HRESULT ArgumentAsObject(const VARIANT& value, IUnknown** out);

// Fills the exception for the script and returns DISP_E_EXCEPTION, or status alone when the
// caller gave no exception to fill.
HRESULT RaiseScriptException(EXCEPINFO* exception, HRESULT status, std::wstring_view description);

// An IDispatch without type information: the host's objects answer names from their own tables.
class UntypedDispatch : public IDispatch {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;

 protected:
  virtual ~UntypedDispatch() = default;
};

class NamedDispatch : public UntypedDispatch {
 public:
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argumentError) override;

 protected:
  virtual ~NamedDispatch() = default;
  virtual std::span<const DispatchMember> Members() const = 0;
  // Gets and method calls. result may be null.
  virtual HRESULT InvokeMember(DISPID id, const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) = 0;
  // An assignment to a member (value with references followed); members are read-only unless
  // the object says otherwise.
  virtual HRESULT PutMember(DISPID, const VARIANT&, EXCEPINFO*) { return DISP_E_MEMBERNOTFOUND; }
};

}  // namespace calvix::host
