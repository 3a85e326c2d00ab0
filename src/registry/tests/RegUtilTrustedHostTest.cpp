// The extended members of the registry utility object as a trusted native host calls them
// through IDispatch once it has unlocked the process, with the arguments a script would pass.
#include <memory>

#include "gate/tests/GateTestHost.h"
#include "registry/tests/RegTestSupport.h"

namespace calvix::test {
namespace {

// These are Win32 error codes wrapped as HRESULTs: 0x8007 in the high half, the code in the low
// half. So 0x0D is 13 (ERROR_INVALID_DATA), 0x91 is 145 (ERROR_DIR_NOT_EMPTY) and 0xA1 is 161
// (ERROR_BAD_PATHNAME).
constexpr HRESULT kInvalidData = static_cast<HRESULT>(0x8007000Du);
constexpr HRESULT kDirNotEmpty = static_cast<HRESULT>(0x80070091u);
constexpr HRESULT kBadPathname = static_cast<HRESULT>(0x800700A1u);

// The unlock lasts while the library stays loaded: keep it loaded for the whole program.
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
// The initializer runs before main, so the environment is registered before the tests start.
// GoogleTest owns and deletes the object; the pointer exists only to give the call somewhere to
// run.
const auto* const g_keepLoaded = ::testing::AddGlobalTestEnvironment(new KeepLibraryLoaded);

// Stores a number only for VT_I2 and VT_R8, so add a branch before passing another type. Neither
// type owns memory, so the result needs no VariantClear.
VARIANT Typed(VARTYPE type, double number) {
  VARIANT v;
  ::VariantInit(&v);
  V_VT(&v) = type;
  if (type == VT_I2) V_I2(&v) = static_cast<SHORT>(number);
  if (type == VT_R8) V_R8(&v) = number;
  return v;
}

class RegUtilTrustedHostTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_TRUE(scratch_.Valid());
    ComPtr<ICalvixObjClassFactory> factory = GatedClassObject(L"Vandrel.OrvRegUtil");
    ASSERT_TRUE(factory);
    // The answer is worked out from the pad of this same factory, so the pad must be taken before
    // the create call that presents the answer.
    Bstr answer = AnswerText(RightAnswer(TakePad(factory.Get())));
    util_ = CreateWithAnswer(factory.Get(), answer.Get());
    ASSERT_TRUE(util_);
  }
  void TearDown() override {
    // Released here because the fixture's members are destroyed only after ComTest::TearDown has
    // run.
    util_.Reset();
    ComTest::TearDown();
  }

  // Takes the path plus at most one further argument. A braced argument list has a fixed length,
  // so each count needs its own case.
  HRESULT Invoke(const wchar_t* member, const std::wstring& path, std::initializer_list<VARIANT> more = {}) {
    Bstr text(path);
    std::vector<VARIANT> args{Str(text)};
    args.insert(args.end(), more.begin(), more.end());
    switch (args.size()) {
      case 1: return Call(util_.Get(), member, {args[0]}, DISPATCH_METHOD).hr;
      default: return Call(util_.Get(), member, {args[0], args[1]}, DISPATCH_METHOD).hr;
    }
  }

  ScratchKey scratch_{L"RegUtilTrustedHost"};
  ComPtr<IDispatch> util_;
};

TEST_F(RegUtilTrustedHostTest, WritesWhatAScriptPasses) {
  // A script's 5 is a 16-bit integer, its 5.5 a double; a variable arrives by reference.
  EXPECT_HRESULT_SUCCEEDED(Invoke(L"WriteValue", scratch_.Path(L"\\Five"), {Typed(VT_I2, 5)}));
  const ScratchKey::Stored five = scratch_.Read(L"", L"Five");
  EXPECT_EQ(five.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(five.data, (std::vector<BYTE>{5, 0, 0, 0}));

  EXPECT_EQ(Invoke(L"WriteValue", scratch_.Path(L"\\Float"), {Typed(VT_R8, 5.5)}), kInvalidData);
  VARIANT variable = Typed(VT_I2, 7);
  VARIANT byReference;
  V_VT(&byReference) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&byReference) = &variable;
  // The variable holds a 16-bit 7, the same type as the 5 accepted above, so it is the reference
  // that gets refused.
  EXPECT_EQ(Invoke(L"WriteValue", scratch_.Path(L"\\Variable"), {byReference}), kInvalidData);
  // A refused write must also leave no value behind.
  EXPECT_EQ(scratch_.Read(L"", L"Float").error, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(scratch_.Read(L"", L"Variable").error, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegUtilTrustedHostTest, CreatesAndDeletesKeys) {
  Bstr text(L"default");
  EXPECT_HRESULT_SUCCEEDED(Invoke(L"CreateKey", scratch_.Path(L"\\A\\B\\")));  // DefaultValue omitted
  EXPECT_TRUE(scratch_.HasKey(L"A\\B"));
  EXPECT_EQ(scratch_.Read(L"A\\B", L"").error, ERROR_FILE_NOT_FOUND);
  // Creating a key that exists succeeds: it sets the default value and keeps the subkey B.
  EXPECT_HRESULT_SUCCEEDED(Invoke(L"CreateKey", scratch_.Path(L"\\A\\"), {Str(text)}));
  EXPECT_EQ(scratch_.ReadText(L"A", L""), L"default");
  EXPECT_TRUE(scratch_.HasKey(L"A\\B"));
  // Without the trailing backslash the path names a value, not a key, and is refused even though A
  // exists.
  EXPECT_EQ(Invoke(L"CreateKey", scratch_.Path(L"\\A")), kBadPathname);

  EXPECT_EQ(Invoke(L"DeleteRegPath", scratch_.Path(L"\\A\\")), kDirNotEmpty);
  EXPECT_TRUE(scratch_.HasKey(L"A\\B"));
  // Children go first. A still holds its default value when it is deleted next, so only subkeys
  // make a key count as not empty.
  EXPECT_HRESULT_SUCCEEDED(Invoke(L"DeleteRegPath", scratch_.Path(L"\\A\\B\\")));
  EXPECT_HRESULT_SUCCEEDED(Invoke(L"DeleteRegPath", scratch_.Path(L"\\A\\")));
  EXPECT_FALSE(scratch_.HasKey(L"A"));
}

}  // namespace
}  // namespace calvix::test
