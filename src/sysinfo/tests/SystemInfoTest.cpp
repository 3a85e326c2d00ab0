/*
 * Compares the system-board and operating-system objects, and the SMBIOS source beneath the board
 * facts, with what Windows answers when the test asks it directly. Expected values are therefore
 * read at run time instead of being written down, and the tests hold on differing machines. The
 * object tests create their server by ProgID and mostly call it by name through the test kit; the
 * source tests use the C++ classes directly and need no COM. The environment tests change
 * variables of the test process, which the in-process server shares, and remove them again.
 */
#include <string>
#include <vector>

#include "calvix/Contract.h"
#include "sysinfo/Smbios.h"
#include "sysinfo/SystemBoardFacts.h"
#include "sysinfo/WindowsSmbiosSource.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
using namespace calvix::sysinfo;
namespace {

class SystemInfoTest : public ComTest {};

// Widens byte by byte without a code page, so the result is exact for ASCII text.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// ---- Table sources of this platform -------------------------------------------------------------

TEST(WindowsSmbiosSourceTest, FirmwareTableIsTheSystemsOwn) {
  WindowsSmbiosSource source;
  // This has to come first: the source's function pointers start out null and are filled in here.
  ASSERT_TRUE(source.ResolveSystemEntryPoints(true));
  std::vector<std::uint8_t> expected(0x10000);
  const UINT size = ::GetSystemFirmwareTable(0x52534D42, 0, expected.data(), 0x10000);
  ASSERT_GT(size, 8u);
  // The call returned the number of bytes it wrote; cutting the vector to it makes the comparison
  // below cover the length as well as the content.
  expected.resize(size);
  EXPECT_EQ(source.ReadFirmwareTable(0x10000), expected);
  EXPECT_TRUE(source.ReadFirmwareTable(4).empty()) << "a table larger than the buffer gives nothing";

  const SmBios smbios(source);
  EXPECT_TRUE(smbios.IsFound());
  EXPECT_TRUE(smbios.UsesFirmwareTable());
  // The structure handed back must carry the type that was asked for.
  EXPECT_EQ(smbios.GetStructure(1).Type(), 1);
  EXPECT_EQ(smbios.GetStructure(3).Type(), 3);
}

// The same platform, seen as an NT generation before the firmware-table query.
class OlderNtSource final : public SmbiosSource {
 public:
  std::optional<PlatformVersion> QueryVersion() override { return PlatformVersion{kPlatformWin32Nt, 5}; }
  // Apart from the version, the answers come from the real source, so the older path runs against
  // the actual system calls.
  bool ResolveSystemEntryPoints(bool firmwareTable) override { return real.ResolveSystemEntryPoints(firmwareTable); }
  std::vector<std::uint8_t> ReadFirmwareTable(std::uint32_t capacity) override {
    return real.ReadFirmwareTable(capacity);
  }
  std::optional<std::vector<std::uint8_t>> MapPhysicalMemory(std::uint64_t address, std::uint32_t length) override {
    ++mappings;
    return real.MapPhysicalMemory(address, length);
  }
  std::vector<std::uint8_t> ReadLowMemory(std::uint32_t address, std::uint32_t length) override {
    // Counted so that the test can show this path was not taken.
    ++lowMemoryReads;
    return real.ReadLowMemory(address, length);
  }
  // Public so that the test can also call it directly, past the faked version and the counters.
  WindowsSmbiosSource real;
  int mappings = 0;
  int lowMemoryReads = 0;
};

TEST(WindowsSmbiosSourceTest, PhysicalMemoryPathFailsCleanlyWithoutTheSection) {
  OlderNtSource source;
  ASSERT_TRUE(source.real.ResolveSystemEntryPoints(false)) << "ntdll's section calls are there";
  // This platform has no "\device\physicalmemory": the view is refused, nothing is found.
  EXPECT_FALSE(source.real.MapPhysicalMemory(0xF0000, 0x10000).has_value());
  const SmBios smbios(source);
  EXPECT_FALSE(smbios.IsFound());
  EXPECT_EQ(source.lowMemoryReads, 0) << "memory is never read in place on NT";
  // With no table found, a fact reads as an empty string instead of raising an error.
  for (const BoardFact fact :
       {BoardFact::PcModel, BoardFact::BiosVersion, BoardFact::PcFormFactor, BoardFact::OemString}) {
    EXPECT_EQ(ReadBoardFact(source, fact), "");
  }
}

// ---- System board object ----------------------------------------------------------------------

TEST_F(SystemInfoTest, BoardInterfacesShareOneObjectAndTheirDispatchIds) {
  ComPtr<IDispatch> board = CreateByProgId(L"Vandrel.OrvSystemBoardInfo");
  ASSERT_TRUE(board);
  ComPtr<IOrvSystemBoardInfo> first;
  ComPtr<IOrvSystemBoardInfo2> second;
  ASSERT_HRESULT_SUCCEEDED(board.As(first));
  ASSERT_HRESULT_SUCCEEDED(board.As(second));
  // The casts leave the addresses as they are, so this asks for one pointer serving both
  // interfaces. That is stricter than COM identity, which promises equal pointers just for a query
  // of IUnknown itself.
  EXPECT_EQ(static_cast<IUnknown*>(first.Get()), static_cast<IUnknown*>(second.Get()));

  // The order is the contract: a name's dispatch id is its index plus one, so PcModel is 1 and
  // BoardId is 10. The loop looks each up through both interfaces.
  const wchar_t* names[] = {L"PcModel",  L"PcManufacturer", L"PcSerialNumber", L"PcFormFactor", L"BIOSVersion",
                            L"BIOSDate", L"CPUModel",       L"CPUIdentifier",  L"CPUSpeed",     L"BoardId"};
  for (DISPID id = 1; id <= 10; ++id) {
    EXPECT_EQ(IdOf(first.Get(), names[id - 1]), id) << names[id - 1];
    EXPECT_EQ(IdOf(second.Get(), names[id - 1]), id) << names[id - 1];
  }
  Bstr viaFirst, viaSecond;
  ASSERT_HRESULT_SUCCEEDED(first->get_CPUModel(viaFirst.Put()));
  ASSERT_HRESULT_SUCCEEDED(second->get_CPUModel(viaSecond.Put()));
  EXPECT_EQ(viaFirst.View(), viaSecond.View());
  // A null result pointer must be refused with an error code, not written through.
  EXPECT_EQ(first->get_PcModel(nullptr), E_POINTER);
  EXPECT_EQ(second->get_OEMString(nullptr), E_POINTER);
}

TEST_F(SystemInfoTest, ProcessorFactsAreTheRegistrysOwn) {
  ComPtr<IDispatch> board = CreateByProgId(L"Vandrel.OrvSystemBoardInfo");
  ASSERT_TRUE(board);
  const std::string key = "Hardware\\Description\\System\\CentralProcessor\\0";
  const auto name = RegistryString(HKEY_LOCAL_MACHINE, key, "ProcessorNameString");
  const auto identifier = RegistryString(HKEY_LOCAL_MACHINE, key, "Identifier");
  ASSERT_TRUE(name && identifier);
  DWORD mhz = 0, size = sizeof mhz;
  // The flag makes the call fail for a value of another type, so mhz is a real DWORD once this
  // passes.
  ASSERT_EQ(::RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), "~MHz", RRF_RT_REG_DWORD, nullptr, &mhz, &size),
            ERROR_SUCCESS);
  // The CallResult is a temporary that lives until the end of the statement, long enough for
  // ToText to copy the text; keeping the pointer from Get() for a later line would leave it
  // dangling.
  EXPECT_EQ(ToText(*Call(board.Get(), L"CPUModel").value.Get()), Wide(*name));
  EXPECT_EQ(ToText(*Call(board.Get(), L"CPUIdentifier").value.Get()), Wide(*identifier));
  // The number and its unit are joined without a space: 3600 reads "3600MHz".
  EXPECT_EQ(ToText(*Call(board.Get(), L"CPUSpeed").value.Get()), std::to_wstring(mhz) + L"MHz");
}

// ---- Operating-system object ------------------------------------------------------------------

LONG Number(IDispatch* object, const wchar_t* name) {
  CallResult result = Call(object, name);
  // These are EXPECT checks because ASSERT can't be used in a function that returns a value; after
  // a failure the test is already marked as failed and carries on.
  EXPECT_HRESULT_SUCCEEDED(result.hr) << name;
  EXPECT_EQ(result.value.Type(), VT_I4) << name;
  return V_I4(result.value.Get());
}

std::wstring Text(IDispatch* object, const wchar_t* name) {
  CallResult result = Call(object, name);
  EXPECT_HRESULT_SUCCEEDED(result.hr) << name;
  // The type is checked before the conversion, since ToText would also turn a number into text and
  // hide a wrong type.
  EXPECT_EQ(result.value.Type(), VT_BSTR) << name;
  return ToText(*result.value.Get());
}

TEST_F(SystemInfoTest, VersionFactsAreTheVersionQuerysOwn) {
  ComPtr<IDispatch> os = CreateByProgId(L"Vandrel.OrvOperatingSystem");
  ASSERT_TRUE(os);
  OSVERSIONINFOEXA expected{};
  expected.dwOSVersionInfoSize = sizeof expected;
  // Windows may fit this answer to the running program's manifest. The server is loaded into this
  // process, so both sides get the same answer, whatever the real version is.
  ASSERT_TRUE(::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&expected)));
  EXPECT_EQ(Number(os.Get(), L"MajorVersion"), static_cast<LONG>(expected.dwMajorVersion));
  EXPECT_EQ(Number(os.Get(), L"MinorVersion"), static_cast<LONG>(expected.dwMinorVersion));
  EXPECT_EQ(Number(os.Get(), L"BuildNumber"), static_cast<LONG>(expected.dwBuildNumber));
  EXPECT_EQ(Number(os.Get(), L"PlatformId"), static_cast<LONG>(expected.dwPlatformId));
  EXPECT_EQ(Number(os.Get(), L"ServicePackMajorVersion"), expected.wServicePackMajor);
  EXPECT_EQ(Number(os.Get(), L"ServicePackMinorVersion"), expected.wServicePackMinor);
  EXPECT_EQ(Number(os.Get(), L"SuiteMask"), expected.wSuiteMask);
  EXPECT_EQ(Number(os.Get(), L"ProductType"), expected.wProductType);
  EXPECT_EQ(Text(os.Get(), L"CSDVersion"), Wide(expected.szCSDVersion));
  wchar_t version[64];
  // The build is padded to at least four digits: 4, 0 and 950 give "4.0.0950", while 19045 stays
  // as it is.
  swprintf(version, 64, L"%lu.%lu.%04lu", expected.dwMajorVersion, expected.dwMinorVersion, expected.dwBuildNumber);
  EXPECT_EQ(Text(os.Get(), L"Version"), version);
}

TEST_F(SystemInfoTest, LocaleAndRegistryFacts) {
  ComPtr<IDispatch> os = CreateByProgId(L"Vandrel.OrvOperatingSystem");
  ASSERT_TRUE(os);
  const LANGID lang = ::GetUserDefaultLangID();
  EXPECT_EQ(Number(os.Get(), L"LangId"), lang);
  // The primary language is the low ten bits and the sublanguage the six above them: 0x0409 splits
  // into 9 and 1.
  EXPECT_EQ(Number(os.Get(), L"PrimaryLangId"), PRIMARYLANGID(lang));
  EXPECT_EQ(Number(os.Get(), L"SublangId"), SUBLANGID(lang));
  char country[8] = {}, language[8] = {};
  ASSERT_GT(::GetLocaleInfoA(::GetUserDefaultLCID(), LOCALE_SISO3166CTRYNAME, country, 8), 0);
  ASSERT_GT(::GetLocaleInfoA(::GetUserDefaultLCID(), LOCALE_SISO639LANGNAME, language, 8), 0);
  EXPECT_EQ(Text(os.Get(), L"IsoCountryCode2"), Wide(country));
  EXPECT_EQ(Text(os.Get(), L"Iso639A"), Wide(language));

  const auto product =
      RegistryString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", "ProductName");
  ASSERT_TRUE(product);
  EXPECT_EQ(Text(os.Get(), L"Name"), Wide(*product));
  const auto ie = RegistryString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer", "Version");
  // The browser's version may be absent, and the object then answers "Unknown"; the product name
  // above is required.
  EXPECT_EQ(Text(os.Get(), L"IEVersion"), ie ? Wide(*ie) : L"Unknown");
}

TEST_F(SystemInfoTest, EnvironmentValuesOfAnyLength) {
  ComPtr<IDispatch> os = CreateByProgId(L"Vandrel.OrvOperatingSystem");
  ASSERT_TRUE(os);
  const Bstr name(L"CALVIX_TEST_VALUE");
  // The lengths crowd around 256, where a buffer of that size stops being enough: 255 characters
  // fit with their NUL, 256 do not.
  for (const std::size_t length : {1u, 255u, 256u, 257u, 5000u, 32000u}) {
    std::string value(length, 'x');
    // Distinct ends show a character lost at either side. At length 1 both writes hit the same
    // character, and the value is "Z".
    value.front() = 'A';
    value.back() = 'Z';
    ASSERT_TRUE(::SetEnvironmentVariableA("CALVIX_TEST_VALUE", value.c_str()));
    CallResult result = Call(os.Get(), L"GetEnvironmentVariable", {Str(name)});
    ASSERT_HRESULT_SUCCEEDED(result.hr) << length;
    EXPECT_EQ(ToText(*result.value.Get()), Wide(value)) << length;
  }
  ::SetEnvironmentVariableA("CALVIX_TEST_VALUE", nullptr);
  // Once deleted, the variable must give an error, not an empty string.
  const CallResult missing = Call(os.Get(), L"GetEnvironmentVariable", {Str(name)});
  EXPECT_EQ(missing.hr, static_cast<HRESULT>(0x800700CB));
}

// The query reads a name only up to its first zero and cuts long names: such a name would
// read another variable than the one asked for.
TEST_F(SystemInfoTest, EnvironmentNamesTheQueryCannotTakeAreRefused) {
  ComPtr<IDispatch> os = CreateByProgId(L"Vandrel.OrvOperatingSystem");
  ASSERT_TRUE(os);
  ASSERT_TRUE(::SetEnvironmentVariableA("CALVIX_TEST_VALUE", "set"));
  // This is 65536 characters long and starts with the 17 of the real name. With the name appended
  // below it has 65553, which cut to 16 bits is 17 again: a truncated length would find the
  // variable that is set.
  const std::wstring padded = L"CALVIX_TEST_VALUE" + std::wstring(65536 - 17, L'x');
  // The explicit 19 keeps the embedded zero and the x after it; without a length the string would
  // end at the zero.
  for (const std::wstring& name : {std::wstring(L"CALVIX_TEST_VALUE\0x", 19), std::wstring(32767, L'N'),
                                   padded + L"CALVIX_TEST_VALUE", std::wstring(70000, L'N')}) {
    // Str borrows the string, and the temporary Bstr lasts until this statement ends, so it
    // outlives the call.
    const CallResult result = Call(os.Get(), L"GetEnvironmentVariable", {Str(Bstr(name))});
    EXPECT_EQ(result.hr, E_INVALIDARG) << name.size() << " characters";
  }
  // One character below the refused 32767, the name is accepted and looked up, and fails just
  // because no such variable exists.
  const CallResult longest = Call(os.Get(), L"GetEnvironmentVariable", {Str(Bstr(std::wstring(32766, L'N')))});
  EXPECT_EQ(longest.hr, static_cast<HRESULT>(0x800700CB));
  ::SetEnvironmentVariableA("CALVIX_TEST_VALUE", nullptr);
}

TEST_F(SystemInfoTest, EmptyVariableIsNotMistakenForAnEarlierFailure) {
  ComPtr<IDispatch> object = CreateByProgId(L"Vandrel.OrvOperatingSystem");
  ComPtr<IOrvOperatingSystem> os;
  ASSERT_TRUE(object);
  ASSERT_HRESULT_SUCCEEDED(object.As(os));
  ASSERT_TRUE(::SetEnvironmentVariableA("CALVIX_TEST_EMPTY", ""));
  char probe[4] = "x";
  // The probe starts as "x", so an empty value that was really copied can be told from a call that
  // wrote nothing.
  if (::GetEnvironmentVariableA("CALVIX_TEST_EMPTY", probe, 4) != 0 || probe[0] != '\0')
    GTEST_SKIP() << "this platform does not keep empty variables";
  const Bstr name(L"CALVIX_TEST_EMPTY");
  Bstr value;
  ::SetLastError(ERROR_ACCESS_DENIED);
  // Calling the typed interface leaves no name lookup between the planted access-denied error and
  // the read. The error would surface here if a length of 0 were taken for a failure without
  // clearing it first.
  EXPECT_EQ(os->GetEnvironmentVariable(name.Get(), value.Put()), S_OK);
  EXPECT_EQ(value.View(), L"");
  // By convention a null BSTR also means an empty string, so the pointer is checked separately:
  // the result must be allocated.
  EXPECT_NE(value.Get(), nullptr);
  ::SetEnvironmentVariableA("CALVIX_TEST_EMPTY", nullptr);
  // The variable is gone by now, so the null result pointer is what gets reported, ahead of the
  // missing name.
  EXPECT_EQ(os->GetEnvironmentVariable(name.Get(), nullptr), E_POINTER);
}

}  // namespace
}  // namespace calvix::test
