// The administration members against the private prefix's real spooler, called by name
// as a script host calls them, in a process that a native host has unlocked.
#include <windows.h>
#include <winspool.h>

#include <memory>
#include <optional>
#include <string>

#include "testkit/GateTestHost.h"
#include "platform/Handles.h"

namespace calvix::test {
namespace {

// The unlock lasts only while the library stays loaded: the program keeps it loaded.
class KeepLibraryLoaded : public ::testing::Environment {
 public:
  void SetUp() override {
    library_ = std::make_unique<CalvixLibrary>();
    ASSERT_TRUE(library_->Loaded());
  }
  void TearDown() override { library_.reset(); }

 private:
  std::unique_ptr<CalvixLibrary> library_;
};
const auto* const g_keepLoaded = ::testing::AddGlobalTestEnvironment(new KeepLibraryLoaded);

constexpr char kAdded[] = "Calvix Admin Test";
constexpr wchar_t kAddedW[] = L"Calvix Admin Test";
constexpr char kRaw[] = "Calvix Admin Test Object";
constexpr wchar_t kRawW[] = L"Calvix Admin Test Object";
constexpr char kUnknownPort[] = "Calvix Admin Test Unknown Port";
constexpr wchar_t kUnknownPortW[] = L"Calvix Admin Test Unknown Port";

std::optional<std::string> SystemDefaultPrinter() {
  char name[512] = {};
  DWORD size = sizeof name;
  if (!::GetDefaultPrinterA(name, &size)) return std::nullopt;
  return std::string(name);
}

// Wine opens a printer that has no data type only when the open names one.
bool DeleteNatively(const char* name) {
  HANDLE printer = nullptr;
  char datatype[] = "RAW";
  PRINTER_DEFAULTSA defaults{datatype, nullptr, PRINTER_ALL_ACCESS};
  if (!::OpenPrinterA(const_cast<char*>(name), &printer, &defaults)) return false;
  const bool deleted = ::DeletePrinter(printer) != FALSE;
  ::ClosePrinter(printer);
  return deleted;
}

// Wine opens no printer without a data type, so it cannot delete one either: such a printer
// leaves the prefix through the registry entries in which Wine's spooler keeps it.
void RemoveFromPrefix(const char* name) {
  if (DeleteNatively(name)) return;
  ::RegDeleteTreeA(HKEY_LOCAL_MACHINE,
                   (std::string("System\\CurrentControlSet\\Control\\Print\\Printers\\") + name).c_str());
  for (const char* list : {"Devices", "PrinterPorts"}) {
    UniqueHkey key;
    const std::string path = std::string("Software\\Microsoft\\Windows NT\\CurrentVersion\\") + list;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, key.Put()) == ERROR_SUCCESS)
      ::RegDeleteValueA(key.Get(), name);
  }
}

// A printer that can be opened afterwards (Wine opens none without a data type).
bool AddNatively(const char* name) {
  char port[] = "FILE:", driver[] = "Calvix Test PostScript", processor[] = "winprint", datatype[] = "RAW";
  PRINTER_INFO_2A info{};
  info.pPrinterName = const_cast<char*>(name);
  info.pPortName = port;
  info.pDriverName = driver;
  info.pPrintProcessor = processor;
  info.pDatatype = datatype;
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE printer = ::AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (printer) ::ClosePrinter(printer);
  return printer != nullptr;
}

class SpoolerAdminTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    before_ = SystemDefaultPrinter();
    for (const char* name : {kAdded, kRaw, kUnknownPort, "Calvix No Such Printer"}) RemoveFromPrefix(name);
    ComPtr<ICalvixObjClassFactory> factory = GatedClassObject(L"Vandrel.OrvSpoolerEnum");
    ASSERT_TRUE(factory);
    const Bstr answer = AnswerText(RightAnswer(TakePad(factory.Get())));
    spooler = CreateWithAnswer(factory.Get(), answer.Get());
    ASSERT_TRUE(spooler);
  }
  void TearDown() override {
    spooler.Reset();
    for (const char* name : {kAdded, kRaw, kUnknownPort}) RemoveFromPrefix(name);
    RestoreDefault();
    ComTest::TearDown();
  }
  // Later tests read the default printer: leave it as it was found.
  void RestoreDefault() {
    if (before_) {
      ::SetDefaultPrinterA(before_->c_str());
    } else {
      UniqueHkey windows;
      if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", 0,
                          KEY_SET_VALUE, windows.Put()) == ERROR_SUCCESS)
        ::RegDeleteValueA(windows.Get(), "Device");
    }
  }

  ComPtr<IDispatch> Snapshot() {
    CallResult taken = Call(spooler.Get(), L"GetSnapshot");
    EXPECT_EQ(taken.hr, S_OK);
    return taken.value.Type() == VT_DISPATCH ? ComPtr<IDispatch>(V_DISPATCH(taken.value.Get())) : nullptr;
  }
  // The snapshot's printer of that name; null when it has none.
  ComPtr<IDispatch> ListedPrinter(const wchar_t* name) {
    ComPtr<IDispatch> snapshot = Snapshot();
    if (!snapshot) return {};
    CallResult printers = Call(snapshot.Get(), L"Printers");
    if (printers.value.Type() != VT_DISPATCH) return {};
    Bstr wanted(name);
    CallResult found = Call(V_DISPATCH(printers.value.Get()), L"Find", {Str(wanted)});
    if (found.value.Type() != VT_DISPATCH) return {};
    ComPtr<IDispatch> printer(V_DISPATCH(found.value.Get()));
    return NameOf(printer.Get()) == name ? printer : nullptr;  // Find gives a blank printer otherwise
  }
  std::wstring NameOf(IDispatch* printer) {
    CallResult name = Call(printer, L"PrinterName");
    return name.value.Type() == VT_BSTR ? ToText(*name.value.Get()) : L"?";
  }
  std::wstring SnapshotDefault() {
    ComPtr<IDispatch> snapshot = Snapshot();
    CallResult printer = Call(snapshot.Get(), L"GetDefaultPrinter");
    return printer.value.Type() == VT_DISPATCH ? NameOf(V_DISPATCH(printer.value.Get())) : L"?";
  }

  ComPtr<IDispatch> spooler;

 private:
  std::optional<std::string> before_;
};

TEST_F(SpoolerAdminTest, AnAddedPrinterIsListedWithTheGivenPortAndDriver) {
  Bstr name(kAddedW), port(L"FILE:"), driver(L"Calvix Test PostScript"), processor(L"winprint");
  ASSERT_EQ(Call(spooler.Get(), L"AddPrinter", {Str(name), Str(port), Str(driver), Str(processor)}).hr, S_OK);
  ComPtr<IDispatch> added = ListedPrinter(kAddedW);
  ASSERT_TRUE(added);
  EXPECT_EQ(ToText(*Call(added.Get(), L"PortName").value.Get()), L"FILE:");
  EXPECT_EQ(ToText(*Call(added.Get(), L"DriverName").value.Get()), L"Calvix Test PostScript");
  // The new printer has no data type, and Wine opens no such printer without one: removal
  // takes the row of a printer that cannot be opened.
  EXPECT_EQ(Call(spooler.Get(), L"RemovePrinter", {Str(name)}).hr, E_FAIL);
  EXPECT_TRUE(ListedPrinter(kAddedW));
}

TEST_F(SpoolerAdminTest, APrinterIsMadeTheDefaultClearedAndRemoved) {
  ASSERT_TRUE(AddNatively(kRaw));
  Bstr name(kRawW);
  EXPECT_EQ(Call(spooler.Get(), L"SetDefaultPrinter", {Str(name)}).hr, S_OK);
  EXPECT_EQ(SnapshotDefault(), kRawW);
  EXPECT_EQ(SystemDefaultPrinter(), std::optional<std::string>(kRaw));

  EXPECT_EQ(Call(spooler.Get(), L"ClearPrintQueue", {Str(name)}).hr, S_OK);
  EXPECT_TRUE(ListedPrinter(kRawW));

  EXPECT_EQ(Call(spooler.Get(), L"RemovePrinter", {Str(name)}).hr, S_OK);
  EXPECT_FALSE(ListedPrinter(kRawW));
}

TEST_F(SpoolerAdminTest, APrinterObjectFromASnapshotNamesItsPrinter) {
  ASSERT_TRUE(AddNatively(kRaw));
  ComPtr<IDispatch> printer = ListedPrinter(kRawW);
  ASSERT_TRUE(printer);
  VARIANT object;
  V_VT(&object) = VT_DISPATCH;
  V_DISPATCH(&object) = printer.Get();
  EXPECT_EQ(Call(spooler.Get(), L"SetDefaultPrinter", {object}).hr, S_OK);
  EXPECT_EQ(SystemDefaultPrinter(), std::optional<std::string>(kRaw));
  EXPECT_EQ(Call(spooler.Get(), L"ClearPrintQueue", {object}).hr, S_OK);
  EXPECT_EQ(Call(spooler.Get(), L"RemovePrinter", {object}).hr, S_OK);
  EXPECT_FALSE(ListedPrinter(kRawW));
}

TEST_F(SpoolerAdminTest, ArgumentsThatNameNoPrinterGiveEachMembersOwnStatusAndChangeNothing) {
  ASSERT_TRUE(AddNatively(kRaw));
  const std::optional<std::string> defaultBefore = SystemDefaultPrinter();
  Bstr raw(kRawW), missing(L"Calvix No Such Printer");
  BSTR referenced = raw.Get();
  VARIANT byReference;
  V_VT(&byReference) = VT_BSTR | VT_BYREF;
  V_BSTRREF(&byReference) = &referenced;
  VARIANT noObject;
  V_VT(&noObject) = VT_DISPATCH;
  V_DISPATCH(&noObject) = nullptr;
  ComPtr<IDispatch> job = CreateByProgId(L"Vandrel.OrvPJobRead");
  VARIANT notAPrinter;
  V_VT(&notAPrinter) = VT_DISPATCH;
  V_DISPATCH(&notAPrinter) = job.Get();

  struct Case {
    const char* label;
    VARIANT argument;
    HRESULT setDefault, remove, clear;
  };
  const Case cases[] = {
      {"number", I4(1), E_INVALIDARG, E_FAIL, S_OK},
      {"string by reference", byReference, E_INVALIDARG, E_FAIL, S_OK},
      {"no object", noObject, E_INVALIDARG, E_FAIL, S_OK},
      {"object that is no printer", notAPrinter, E_NOINTERFACE, E_FAIL, S_OK},
      {"unknown printer", Str(missing), S_OK, E_FAIL, S_OK},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(spooler.Get(), L"RemovePrinter", {c.argument}).hr, c.remove) << c.label;
    EXPECT_EQ(Call(spooler.Get(), L"ClearPrintQueue", {c.argument}).hr, c.clear) << c.label;
    if (c.setDefault != S_OK) {
      EXPECT_EQ(Call(spooler.Get(), L"SetDefaultPrinter", {c.argument}).hr, c.setDefault) << c.label;
    }
  }
  EXPECT_TRUE(ListedPrinter(kRawW));
  EXPECT_EQ(SystemDefaultPrinter(), defaultBefore);
  EXPECT_EQ(Call(spooler.Get(), L"SetDefaultPrinter", {Str(missing)}).hr, S_OK);

  // AddPrinter: a refusal by the spooler is not reported; a name too long is. (Wine's
  // spooler does not check the port, so an unknown port is no refusal there.)
  Bstr driver(L"Calvix Test PostScript"), processor(L"winprint"), file(L"FILE:");
  Bstr noDriver(L"Calvix No Such Driver"), unknownPort(kUnknownPortW), noPort(L"NOPORT:");
  EXPECT_EQ(Call(spooler.Get(), L"AddPrinter", {Str(missing), Str(file), Str(noDriver), Str(processor)}).hr, S_OK);
  EXPECT_FALSE(ListedPrinter(L"Calvix No Such Printer"));
  EXPECT_EQ(Call(spooler.Get(), L"AddPrinter", {Str(unknownPort), Str(noPort), Str(driver), Str(processor)}).hr, S_OK);
  Bstr tooLong{std::wstring(512, L'x')};
  EXPECT_EQ(Call(spooler.Get(), L"AddPrinter", {Str(tooLong), Str(file), Str(driver), Str(processor)}).hr,
            E_INVALIDARG);
}

}  // namespace
}  // namespace calvix::test
