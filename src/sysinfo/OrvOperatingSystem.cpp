#include "sysinfo/OrvOperatingSystem.h"

#include "platform/FailureTrace.h"
#include "platform/NoThrow.h"
#include "platform/Status.h"
#include "platform/Strings.h"
#include "sysinfo/WindowsSystemSources.h"

namespace calvix::sysinfo {
namespace {

HRESULT LangIdPart(LONG* out, std::int32_t (*part)(std::uint16_t)) {
  if (!out) return Fail(E_POINTER);
  *out = part(WindowsLocaleSource().UserDefaultLangId());
  return S_OK;
}

HRESULT IsoCode(std::uint32_t item, BSTR* out) {
  if (!out) return Fail(E_POINTER);
  return NoThrow([&] {
    WindowsLocaleSource locale;
    return ToAutomationString(UserIsoCode(locale, item), out);
  });
}

HRESULT RegistryText(std::string (*read)(MachineRegistry&), BSTR* out) {
  if (!out) return Fail(E_POINTER);
  return NoThrow([&] {
    WindowsMachineRegistry registry;
    return ToAutomationString(read(registry), out);
  });
}

// Gives the unsplit id the same signature as the two part functions, so LangIdPart can take it.
// Widening from 16 unsigned bits cannot turn negative: 0x0409 becomes 1033.
std::int32_t WholeLangId(std::uint16_t langId) { return langId; }

}  // namespace

// Replaces both records, info and ex, in one assignment, so fields picked afterwards come from the
// same refresh.
void COrvOperatingSystem::Refresh() {
  WindowsVersionSource source;
  version_ = RefreshVersion(source);
}

template <class Pick>
HRESULT COrvOperatingSystem::VersionNumber(LONG* out, Pick pick) {
  if (!out) return Fail(E_POINTER);
  return NoThrow([&] {
    Refresh();
    *out = static_cast<LONG>(pick(version_));
    return S_OK;
  });
}

STDMETHODIMP COrvOperatingSystem::get_MajorVersion(LONG* pVal) {
  return VersionNumber(pVal, [](const OsVersionRecords& v) { return v.info.majorVersion; });
}

STDMETHODIMP COrvOperatingSystem::get_MinorVersion(LONG* pVal) {
  return VersionNumber(pVal, [](const OsVersionRecords& v) { return v.info.minorVersion; });
}

STDMETHODIMP COrvOperatingSystem::get_BuildNumber(LONG* pVal) {
  // The build number goes through BuildNumberOf, unlike the other numbers, which are returned as
  // the record holds them.
  return VersionNumber(pVal, [](const OsVersionRecords& v) { return BuildNumberOf(v.info); });
}

STDMETHODIMP COrvOperatingSystem::get_CSDVersion(BSTR* pVal) {
  if (!pVal) return Fail(E_POINTER);
  return NoThrow([&] {
    Refresh();
    return ToAutomationString(version_.info.csdVersion, pVal);
  });
}

STDMETHODIMP COrvOperatingSystem::get_PlatformId(LONG* pVal) {
  return VersionNumber(pVal, [](const OsVersionRecords& v) { return v.info.platformId; });
}

// The extended record stays zero off the NT platform, so these read 0 there.
STDMETHODIMP COrvOperatingSystem::get_ServicePackMajorVersion(LONG* pVal) {
  return VersionNumber(pVal, [](const OsVersionRecords& v) { return v.ex.servicePackMajor; });
}

STDMETHODIMP COrvOperatingSystem::get_ServicePackMinorVersion(LONG* pVal) {
  return VersionNumber(pVal, [](const OsVersionRecords& v) { return v.ex.servicePackMinor; });
}

STDMETHODIMP COrvOperatingSystem::get_SuiteMask(LONG* pVal) {
  return VersionNumber(pVal, [](const OsVersionRecords& v) { return v.ex.suiteMask; });
}

STDMETHODIMP COrvOperatingSystem::get_ProductType(LONG* pVal) {
  return VersionNumber(pVal, [](const OsVersionRecords& v) { return v.ex.productType; });
}

STDMETHODIMP COrvOperatingSystem::get_LangId(LONG* pVal) { return LangIdPart(pVal, WholeLangId); }
STDMETHODIMP COrvOperatingSystem::get_PrimaryLangId(LONG* pVal) { return LangIdPart(pVal, PrimaryLangIdOf); }
STDMETHODIMP COrvOperatingSystem::get_SublangId(LONG* pVal) { return LangIdPart(pVal, SublangIdOf); }

STDMETHODIMP COrvOperatingSystem::get_IsoCountryCode2(BSTR* pVal) { return IsoCode(kLocaleIsoCountryName, pVal); }
STDMETHODIMP COrvOperatingSystem::get_Iso639A(BSTR* pVal) { return IsoCode(kLocaleIsoLanguageName, pVal); }

STDMETHODIMP COrvOperatingSystem::get_Name(BSTR* pVal) { return RegistryText(ProductName, pVal); }

STDMETHODIMP COrvOperatingSystem::get_Version(BSTR* pVal) {
  if (!pVal) return Fail(E_POINTER);
  return NoThrow([&] {
    Refresh();
    return ToAutomationString(VersionText(version_.info), pVal);
  });
}

STDMETHODIMP COrvOperatingSystem::get_IEVersion(BSTR* pVal) { return RegistryText(InternetExplorerVersion, pVal); }

// The whole value, however long; a variable that does not exist gives 0x800700CB and leaves pVal
// alone.
STDMETHODIMP COrvOperatingSystem::GetEnvironmentVariable(BSTR Name, BSTR* pVal) {
  if (!pVal) return Fail(E_POINTER);
  return NoThrow([&] {
    std::string name;
    CALVIX_RETURN_IF_FAILED(ArgumentText(Name, name, kMaxEnvironmentNameBytes));
    WindowsEnvironment environment;
    const EnvironmentValue value = ReadEnvironmentVariable(environment, name);
    if (value.error != ERROR_SUCCESS) return StatusFromWin32(static_cast<LONG>(value.error));
    return ToAutomationString(value.text, pVal);
  });
}

}  // namespace calvix::sysinfo
