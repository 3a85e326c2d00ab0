// Self-registration of the 32-bit library on a 64-bit system, where the 32-bit regsvr32 runs it:
// the class keys land in the 32-bit programs' view (HKLM\Software\Classes\Wow6432Node), the
// 64-bit view of the redirected keys stays as it was, and unregistration removes exactly what
// registration wrote, in both views. The library is left registered whatever happens.
#include <string>
#include <vector>

#include "server/tests/RegistrationEntries.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

constexpr const char* kClasses64 = "Software\\Classes\\";
constexpr const char* kClasses32 = "Software\\Classes\\Wow6432Node\\";

// The keys below HKLM\Software\Classes, seen through the 64-bit view: with the 32-bit view's own
// copy named through its Wow6432Node path.
RegistrySnapshot BothViews(const std::vector<std::string>& keys) {
  std::vector<std::string> native, redirected;
  for (const std::string& key : keys) {
    native.push_back(kClasses64 + key);
    redirected.push_back(kClasses32 + key);
  }
  RegistrySnapshot snapshot = Snapshot(native, HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
  for (auto& entry : Snapshot(redirected, HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY)) snapshot.insert(entry);
  return snapshot;
}

// The keys Windows keeps apart for 32-bit programs: the class and interface keys.
std::vector<std::string> RedirectedKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> redirected;
  for (const std::string& key : keys)
    if (key.rfind("CLSID\\", 0) == 0 || key.rfind("Interface\\", 0) == 0) redirected.push_back(key);
  return redirected;
}

// The class keys as the 64-bit view names them. (The type library's registration writes its
// interface keys into both views, whichever bitness registers it.)
std::vector<std::string> ClassKeysOf64BitView(const std::vector<std::string>& keys) {
  std::vector<std::string> classes;
  for (const std::string& key : keys)
    if (key.rfind("CLSID\\", 0) == 0) classes.push_back(kClasses64 + key);
  return classes;
}

class RegistrationWow64Test : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_TRUE(library_.Loaded()) << "Calvix.dll is not registered";
    ASSERT_EQ(library_.Register(), S_OK);
    keys_ = LibraryKeys();
    ASSERT_GT(RedirectedKeys(keys_).size(), std::size(kExpectedClasses));  // the classes and the interfaces
  }
  void TearDown() override {
    if (library_.Loaded()) {
      EXPECT_EQ(library_.Register(), S_OK) << "could not register the library again";
    }
    ComTest::TearDown();
  }

  CalvixLibrary library_;
  std::vector<std::string> keys_;
};

TEST_F(RegistrationWow64Test, ClassKeysLandInTheThirtyTwoBitViewOnly) {
  BOOL wow64 = FALSE;
  ASSERT_TRUE(::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64);
  for (const ExpectedClass& entry : kExpectedClasses) {
    UniqueHkey key;
    EXPECT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kClasses64 + ClassKey(entry)).c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                              key.Put()),
              ERROR_FILE_NOT_FOUND)
        << entry.progId;
    EXPECT_EQ(RegistryDefault(HKEY_LOCAL_MACHINE, kClasses32 + ClassKey(entry) + "\\InprocServer32"), library_.Path())
        << entry.progId;
    // What the 32-bit process calls HKEY_CLASSES_ROOT\CLSID is that copy.
    EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, ClassKey(entry) + "\\InprocServer32"), library_.Path());
  }
}

TEST_F(RegistrationWow64Test, UnregistrationRemovesExactlyWhatRegistrationWroteInBothViews) {
  const RegistrySnapshot registered = BothViews(keys_);
  const RegistrySnapshot classes64 = Snapshot(ClassKeysOf64BitView(keys_), HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
  EXPECT_TRUE(classes64.empty()) << classes64.begin()->first;

  ASSERT_EQ(library_.Unregister(), S_OK);
  EXPECT_TRUE(BothViews(keys_).empty()) << BothViews(keys_).begin()->first;

  ASSERT_EQ(library_.Register(), S_OK);
  EXPECT_EQ(BothViews(keys_), registered);
  EXPECT_EQ(Snapshot(ClassKeysOf64BitView(keys_), HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY), classes64);
}

}  // namespace
}  // namespace calvix::test
