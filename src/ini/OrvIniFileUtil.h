#pragma once
// Classic sectioned configuration files read and written through the profile functions,
// and moved into an XML document and back. No state is kept: every call names its file.
#include "calvix/Contract.h"
#include "gate/GatedDispatch.h"
#include "com/ComObject.h"
#include "com/SupportErrorInfo.h"

namespace calvix::ini {

class COrvIniFileUtil : public com::ObjectRoot<>,
                        public gate::ICalvixObjDispatchImpl<IOrvIniFileUtil>,
                        public com::SupportErrorInfoImpl<IOrvIniFileUtil> {
 public:
  using Interfaces = com::InterfaceMap<com::Dual<IOrvIniFileUtil>, com::Also<ISupportErrorInfo>>;

  // <windows.h> renames GetProfileString, GetProfileInt and WriteProfileString to their A forms.
  STDMETHODIMP EnumSections(BSTR FilePath, VARIANT* Result) override;
  STDMETHODIMP EnumNames(BSTR FilePath, BSTR SectionName, VARIANT* Result) override;
  STDMETHODIMP GetProfileString(BSTR FilePath, BSTR SectionName, BSTR KeyName, VARIANT* Result) override;
  STDMETHODIMP GetProfileInt(BSTR FilePath, BSTR SectionName, BSTR KeyName, VARIANT* Result) override;
  STDMETHODIMP GetXmlFromIni(BSTR FilePath, IDispatch** Result) override;
  STDMETHODIMP WriteProfileString(BSTR FilePath, BSTR SectionName, BSTR KeyName, BSTR Value) override;
  STDMETHODIMP WriteIniFromXml(IDispatch* XmlDoc) override;
};

}  // namespace calvix::ini
