// The 32-bit and the 64-bit build registered side by side on a 64-bit system, each by its own
// regsvr32, in every order of registering and unregistering: after each step both registry views
// hold exactly what the builds still registered write. The reference for one build is what its
// registration alone writes; for both, the two together, the shared keys as the build registered
// last wrote them. Both builds are left registered, the 64-bit one last, as the prefix had them.
#include <optional>
#include <string>
#include <vector>

#include "server/tests/RegistrationEntries.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

class RegistrationBothBuildsTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    const auto x86 = RegisteredPath(Build::X86);
    const auto x64 = RegisteredPath(Build::X64);
    ASSERT_TRUE(x86 && x64) << "both builds must be registered";
    dlls_[0] = *x86;
    dlls_[1] = *x64;
    for (const std::string& key : LibraryKeys()) keys_.push_back("Software\\Classes\\" + key);
    ASSERT_GT(keys_.size(), std::size(kExpectedClasses) * 3);
  }
  void TearDown() override {
    EXPECT_EQ(RunRegsvr32(Build::X86, dlls_[0], false), 0);
    EXPECT_EQ(RunRegsvr32(Build::X64, dlls_[1], false), 0);
    ComTest::TearDown();
  }

  const std::string& Dll(Build build) const { return dlls_[build == Build::X86 ? 0 : 1]; }
  void Register(Build build) { ASSERT_EQ(RunRegsvr32(build, Dll(build), false), 0) << NameOf(build); }
  void Unregister(Build build) { ASSERT_EQ(RunRegsvr32(build, Dll(build), true), 0) << NameOf(build); }

  // The library's keys in both views, each entry marked with the view it was read through.
  RegistrySnapshot BothViews() const {
    RegistrySnapshot both;
    for (const Build view : {Build::X86, Build::X64}) {
      for (auto& [name, data] : Snapshot(keys_, HKEY_LOCAL_MACHINE, ViewOf(view)))
        both[NameOf(view) + (":" + name)] = data;
    }
    return both;
  }

  // What registering each build alone writes, from a registry without either.
  void TakeReferences() {
    Unregister(Build::X64);
    Unregister(Build::X86);
    ASSERT_EQ(BothViews(), RegistrySnapshot{});
    for (const Build build : {Build::X86, Build::X64}) {
      Register(build);
      alone_[build == Build::X86 ? 0 : 1] = BothViews();
      Unregister(build);
      ASSERT_EQ(BothViews(), RegistrySnapshot{}) << NameOf(build);
    }
  }
  const RegistrySnapshot& Alone(Build build) const { return alone_[build == Build::X86 ? 0 : 1]; }
  // Both registered, last the one given: its writes of the shared keys are the ones that show.
  RegistrySnapshot Together(Build last) const {
    RegistrySnapshot together = Alone(last);
    const RegistrySnapshot& first = Alone(last == Build::X86 ? Build::X64 : Build::X86);
    together.insert(first.begin(), first.end());
    return together;
  }

  // Registers first and second, then unregisters removedFirst and the other one.
  void RunOrder(Build first, Build second, Build removedFirst) {
    const Build remaining = removedFirst == Build::X86 ? Build::X64 : Build::X86;
    SCOPED_TRACE(testing::Message() << "register " << NameOf(first) << ", " << NameOf(second) << "; unregister "
                                    << NameOf(removedFirst) << ", " << NameOf(remaining));
    Register(first);
    EXPECT_EQ(BothViews(), Alone(first));
    Register(second);
    EXPECT_EQ(BothViews(), Together(second));
    Unregister(removedFirst);
    EXPECT_EQ(BothViews(), Alone(remaining));
    Unregister(remaining);
    EXPECT_EQ(BothViews(), RegistrySnapshot{});
  }

  std::string dlls_[2];
  std::vector<std::string> keys_;
  RegistrySnapshot alone_[2];
};

TEST_F(RegistrationBothBuildsTest, EachBuildAloneWritesItsClassKeysInItsOwnViewOnly) {
  TakeReferences();
  for (const Build build : {Build::X86, Build::X64}) {
    SCOPED_TRACE(NameOf(build));
    const Build other = build == Build::X86 ? Build::X64 : Build::X86;
    const std::string inprocServer = "Software\\Classes\\" + ClassKey(kExpectedClasses[0]) + "\\InprocServer32|";
    EXPECT_EQ(Alone(build).at(NameOf(build) + (":" + inprocServer)), "1:" + Dll(build) + std::string(1, '\0'));
    EXPECT_EQ(Alone(build).count(NameOf(other) + (":" + inprocServer)), 0u);
    const std::string library = "Software\\Classes\\" + TypeLibKey() + "\\1.0\\0\\";
    for (const Build view : {Build::X86, Build::X64}) {
      EXPECT_EQ(Alone(build).count(NameOf(view) + (":" + library) + (build == Build::X86 ? "win32|" : "win64|")), 1u);
      EXPECT_EQ(Alone(build).count(NameOf(view) + (":" + library) + (build == Build::X86 ? "win64\\" : "win32\\")), 0u);
    }
  }
}

TEST_F(RegistrationBothBuildsTest, EveryOrderLeavesExactlyWhatTheRemainingBuildsWrite) {
  TakeReferences();
  RunOrder(Build::X86, Build::X64, Build::X86);
  RunOrder(Build::X86, Build::X64, Build::X64);
  RunOrder(Build::X64, Build::X86, Build::X64);
  RunOrder(Build::X64, Build::X86, Build::X86);
}

}  // namespace
}  // namespace calvix::test
