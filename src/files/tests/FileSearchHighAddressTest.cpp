// The file search in a large-address-aware 32-bit process on a 64-bit system, which has 4 GiB of
// address space, as the script host has: with the low 2 GiB taken first, everything the search
// allocates (its listings, its matches, the array and its strings) lies above 2 GiB, and the
// result is the same as below.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "files/tests/AddressSpace.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

constexpr std::uintptr_t kTwoGiB = std::uintptr_t{1} << 31;

bool Above2GiB(const void* p) { return reinterpret_cast<std::uintptr_t>(p) >= kTwoGiB; }

std::string ModuleFolder() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The characteristics of a program's file header.
WORD ImageCharacteristics(const std::string& path) {
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  std::vector<char> head(4096);
  DWORD read = 0;
  ::ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &read, nullptr);
  ::CloseHandle(file);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(head.data());
  if (read < sizeof(IMAGE_DOS_HEADER) || dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 ||
      static_cast<DWORD>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > read)
    return 0;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(head.data() + dos->e_lfanew);
  return nt->Signature == IMAGE_NT_SIGNATURE ? nt->FileHeader.Characteristics : 0;
}

TEST(LargeAddressSpace, TheHostAndThisProgramAreMarkedLargeAddressAware) {
  EXPECT_TRUE(ImageCharacteristics(ModuleFolder() + "..\\..\\host\\calvixhost.exe") & IMAGE_FILE_LARGE_ADDRESS_AWARE);
  char self[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  EXPECT_TRUE(ImageCharacteristics(self) & IMAGE_FILE_LARGE_ADDRESS_AWARE);
}

TEST(LargeAddressSpace, ThisProcessHasAddressesAbove2GiB) {
  SYSTEM_INFO system{};
  ::GetSystemInfo(&system);
  EXPECT_TRUE(Above2GiB(system.lpMaximumApplicationAddress));
  const LowAddressSpaceTaken low;
  void* block = ::CoTaskMemAlloc(100);
  EXPECT_TRUE(Above2GiB(block)) << block;
  ::CoTaskMemFree(block);
}

class FileSearchHighAddressTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    util_ = CreateByProgId(L"Vandrel.OrvFileUtil");
    ASSERT_TRUE(util_);
    ASSERT_HRESULT_SUCCEEDED(util_->QueryInterface(IID_IOrvFileUtil, direct_.PutVoid()));
  }
  void TearDown() override {
    direct_.Reset();
    util_.Reset();
    ComTest::TearDown();
  }
  ComPtr<IDispatch> util_;
  ComPtr<IOrvFileUtil> direct_;
};

// The build makes WideTree next to the file tests: 100 folders of 100 files with names of about
// 100 bytes, 10,000 matches whose result takes about 2.5 MiB. (A result that needs more than
// 2 GiB itself, about 4 million such paths, would take minutes to make on disk.)
TEST_F(FileSearchHighAddressTest, FindsAbove2GiBWhatItFindsBelow) {
  const Bstr root(Wide(ModuleFolder() + "WideTree"));
  const wchar_t* const expressions[] = {L"", L"/[05]$/i", L"^0+9"};
  std::vector<std::vector<std::wstring>> expected;
  for (const wchar_t* expression : expressions) {
    const Bstr searchExpr(expression);
    Variant below;
    ASSERT_EQ(direct_->FindFiles(root.Get(), searchExpr.Get(), VARIANT_TRUE, below.Put()), S_OK) << expression;
    expected.push_back(ArrayTexts(*below.Get()));
    ASSERT_FALSE(expected.back().empty()) << expression;
  }
  std::vector<Variant> above(std::size(expressions));
  {
    const LowAddressSpaceTaken low;
    for (std::size_t i = 0; i < std::size(expressions); ++i) {
      const Bstr searchExpr(expressions[i]);
      ASSERT_EQ(direct_->FindFiles(root.Get(), searchExpr.Get(), VARIANT_TRUE, above[i].Put()), S_OK) << expressions[i];
    }
  }
  for (std::size_t i = 0; i < std::size(expressions); ++i) {
    ASSERT_EQ(V_VT(above[i].Get()), VT_ARRAY | VT_VARIANT);
    SAFEARRAY* array = V_ARRAY(above[i].Get());
    EXPECT_TRUE(Above2GiB(array)) << expressions[i];
    EXPECT_TRUE(Above2GiB(array->pvData)) << expressions[i];
    const auto* slots = static_cast<const VARIANT*>(array->pvData);
    std::size_t low = 0;
    for (ULONG e = 0; e < array->rgsabound[0].cElements; ++e) low += !Above2GiB(V_BSTR(&slots[e]));
    EXPECT_EQ(low, 0u) << expressions[i];
    EXPECT_EQ(ArrayTexts(*above[i].Get()), expected[i]) << expressions[i];
  }
}

}  // namespace
}  // namespace calvix::test
