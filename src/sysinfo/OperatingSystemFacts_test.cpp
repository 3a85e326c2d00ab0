/*
 * Checks the operating-system facts against fake sources that are filled in by hand. Besides the
 * returned values, several tests look at what the fakes recorded: the number of extended version
 * queries, the registry keys with their access masks, and the buffer sizes offered. That pins down
 * the order of the fallbacks and the number of retries. The recorded lists are cleared between
 * steps where a later check needs only the new calls.
 */
#include "sysinfo/OperatingSystemFacts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sysinfo/SystemFakeSources.h"

namespace calvix::sysinfo {
namespace {

using fakes::FakeEnvironment;
using fakes::FakeLocale;
using fakes::FakeRegistry;
using fakes::FakeVersionSource;

// The service pack text is the same for each record, so a test can see that it was carried
// through.
OsVersionInfo Version(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::uint32_t platform) {
  return {.majorVersion = major,
          .minorVersion = minor,
          .buildNumber = build,
          .platformId = platform,
          .csdVersion = "Service Pack 2"};
}

TEST(OperatingSystemVersion, RefreshReadsTheExtendedRecordOnlyOnNt) {
  FakeVersionSource source;
  source.info = Version(5, 1, 950, kPlatformWin32Nt);
  source.ex = OsVersionInfoEx{.servicePackMajor = 2, .servicePackMinor = 1, .suiteMask = 0x100, .productType = 1};
  const OsVersionRecords nt = RefreshVersion(source);
  EXPECT_EQ(nt.info.csdVersion, "Service Pack 2");
  EXPECT_EQ(nt.ex.servicePackMajor, 2);
  EXPECT_EQ(nt.ex.servicePackMinor, 1);
  EXPECT_EQ(nt.ex.suiteMask, 0x100);
  EXPECT_EQ(nt.ex.productType, 1);

  // The same source still holds the extended record set above, so zeros in the result show that it
  // was not asked for.
  source.info = Version(4, 10, 0x040A03B6, kPlatformWin32Windows);
  const OsVersionRecords windows = RefreshVersion(source);
  // Still 1 from the NT refresh; the 9x refresh added none.
  EXPECT_EQ(source.exQueries, 1);
  EXPECT_EQ(windows.ex.servicePackMajor, 0);
  EXPECT_EQ(windows.ex.suiteMask, 0);
  EXPECT_EQ(windows.ex.productType, 0);

  // With no basic answer the platform is unknown, so the extended query must be skipped too.
  source.info.reset();
  const OsVersionRecords failed = RefreshVersion(source);
  EXPECT_EQ(failed.info.majorVersion, 0u);
  EXPECT_EQ(failed.info.platformId, 0u);
  EXPECT_EQ(failed.ex.servicePackMajor, 0);
  EXPECT_EQ(source.exQueries, 1);
}

TEST(OperatingSystemVersion, BuildNumberAndVersionText) {
  // The expected text doubles as the label of a failed build check.
  struct Case {
    OsVersionInfo info;
    std::int32_t build;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Version(5, 1, 950, kPlatformWin32Nt), 950, "5.1.0950"},
      {Version(6, 1, 7601, kPlatformWin32Nt), 7601, "6.1.7601"},
      {Version(10, 0, 19045, kPlatformWin32Nt), 19045, "10.0.19045"},
      {Version(6, 0, 7, kPlatformWin32Nt), 7, "6.0.0007"},
      // The 9x platform keeps the version in the high word of the build field.
      {Version(4, 10, 0x040A03B6, kPlatformWin32Windows), 950, "4.10.0950"},
      {Version(4, 90, 0x045A0BB8, kPlatformWin32Windows), 3000, "4.90.3000"},
      // Elsewhere the whole field is the build.
      {Version(5, 1, 0x00010002, kPlatformWin32Nt), 0x00010002, "5.1.65538"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildNumberOf(c.info), c.build) << c.text;
    EXPECT_EQ(VersionText(c.info), c.text);
  }
}

TEST(OperatingSystemLocale, LanguageParts) {
  EXPECT_EQ(PrimaryLangIdOf(0x0409), 9);
  EXPECT_EQ(SublangIdOf(0x0409), 1);
  // 0x0C0A splits into its low ten bits, 0x0A, and the remaining high bits, 3.
  EXPECT_EQ(PrimaryLangIdOf(0x0C0A), 0x0A);
  EXPECT_EQ(SublangIdOf(0x0C0A), 3);
  // All bits set shows the widths of the two parts: ten bits give 0x3FF and six give 0x3F.
  EXPECT_EQ(PrimaryLangIdOf(0xFFFF), 0x3FF);
  EXPECT_EQ(SublangIdOf(0xFFFF), 0x3F);
}

TEST(OperatingSystemLocale, IsoCodesOrEmpty) {
  FakeLocale locale;
  locale.items[kLocaleIsoCountryName] = "US";
  locale.items[kLocaleIsoLanguageName] = "en";
  EXPECT_EQ(UserIsoCode(locale, kLocaleIsoCountryName), "US");
  EXPECT_EQ(UserIsoCode(locale, kLocaleIsoLanguageName), "en");
  locale.items.clear();
  EXPECT_EQ(UserIsoCode(locale, kLocaleIsoCountryName), "");
  // Eight characters are offered, the terminator among them.
  locale.items[kLocaleIsoCountryName] = "TOOLONG!";
  // The text has eight characters and needs nine with its terminator, so the query fails and the
  // code comes back empty.
  EXPECT_EQ(UserIsoCode(locale, kLocaleIsoCountryName), "");
}

// Written out again here, as the constants in the implementation are local to its file.
constexpr const char* kNtKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kWindowsKey = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kIeKey = "Software\\Microsoft\\Internet Explorer";

TEST(OperatingSystemName, NtKeyFirstThenWindowsKey) {
  FakeRegistry registry;
  registry.keys = {kNtKey, kWindowsKey};
  registry.texts[FakeRegistry::Slot(kNtKey, "ProductName")] = "Microsoft Windows 7 Professional";
  registry.texts[FakeRegistry::Slot(kWindowsKey, "ProductName")] = "Microsoft Windows 98";
  EXPECT_EQ(ProductName(registry), "Microsoft Windows 7 Professional");
  // The number is the access mask in decimal: 131353 is 0x20119, KEY_READ with the 64-bit view
  // flag, and 131097 is 0x20019, KEY_READ alone. A single entry shows that the Windows key was not
  // touched.
  EXPECT_EQ(registry.reads, std::vector<std::string>{std::string(kNtKey) + "|131353"});

  registry.texts.erase(FakeRegistry::Slot(kNtKey, "ProductName"));
  registry.reads.clear();
  EXPECT_EQ(ProductName(registry), "Microsoft Windows 98");
  // A key that opened but lacks the value is not opened again without the 64-bit view.
  EXPECT_EQ(registry.reads,
            (std::vector<std::string>{std::string(kNtKey) + "|131353", std::string(kWindowsKey) + "|131097"}));

  // Both keys still open but hold no values.
  registry.texts.clear();
  EXPECT_EQ(ProductName(registry), "Unknown");
}

TEST(OperatingSystemName, NtKeyWithoutTheSixtyFourBitView) {
  FakeRegistry registry;
  registry.keys = {kNtKey, kWindowsKey};
  // The fake now opens keys for plain read access only, so the first attempt on the NT key fails
  // and the second succeeds.
  registry.onlyAccess = kKeyRead;
  registry.texts[FakeRegistry::Slot(kNtKey, "ProductName")] = "Microsoft Windows 2000";
  EXPECT_EQ(ProductName(registry), "Microsoft Windows 2000");
  EXPECT_EQ(registry.reads,
            (std::vector<std::string>{std::string(kNtKey) + "|131353", std::string(kNtKey) + "|131097"}));

  // Here no key exists at all, unlike the earlier case of keys without values.
  FakeRegistry none;
  EXPECT_EQ(ProductName(none), "Unknown");
}

TEST(OperatingSystemInternetExplorer, VersionOrUnknown) {
  FakeRegistry registry;
  EXPECT_EQ(InternetExplorerVersion(registry), "Unknown");
  // The key alone is not enough: without its value the answer stays "Unknown".
  registry.keys = {kIeKey};
  EXPECT_EQ(InternetExplorerVersion(registry), "Unknown");
  registry.texts[FakeRegistry::Slot(kIeKey, "Version")] = "9.11.9600.18376";
  EXPECT_EQ(InternetExplorerVersion(registry), "9.11.9600.18376");
}

TEST(OperatingSystemEnvironment, ValuesOfAnyLengthComeWhole) {
  FakeEnvironment environment;
  // The lengths surround the first buffer of 256: 255 fits with its terminator, while 256 is the
  // first that needs a second read.
  for (const std::size_t length : {0u, 1u, 255u, 256u, 257u, 4000u, 32767u}) {
    std::string value(length, 'v');
    // A different last character makes a value that lost its end or was shifted fail the
    // comparison.
    if (length > 0) value.back() = 'z';
    environment.variables["NAME"] = value;
    environment.offered.clear();
    const EnvironmentValue read = ReadEnvironmentVariable(environment, "NAME");
    EXPECT_EQ(read.error, 0u) << length;
    EXPECT_EQ(read.text, value) << length;
    // One read when the first buffer holds it, one more with the size asked for otherwise.
    const std::vector<std::size_t> expected =
        length < 256 ? std::vector<std::size_t>{256} : std::vector<std::size_t>{256, length + 1};
    EXPECT_EQ(environment.offered, expected) << length;
  }
}

TEST(OperatingSystemEnvironment, MissingVariableGivesTheSystemError) {
  FakeEnvironment environment;
  const EnvironmentValue read = ReadEnvironmentVariable(environment, "NO_SUCH_VARIABLE");
  // 203 is ERROR_ENVVAR_NOT_FOUND, passed on unchanged.
  EXPECT_EQ(read.error, 203u);
  EXPECT_EQ(read.text, "");
}

// A value that keeps growing between the reads.
class GrowingEnvironment : public EnvironmentSource {
 public:
  std::uint32_t GetVariable(const std::string&, std::span<char> buffer, std::uint32_t&) override {
    // Twice the offered size means the value never fits, whatever the buffer. The reads offer 256,
    // 512 and so on up to 32768 at the eighth, after which the function gives up.
    return static_cast<std::uint32_t>(buffer.size() * 2);
  }
};

TEST(OperatingSystemEnvironment, ValueThatKeepsGrowingEndsTheReads) {
  GrowingEnvironment environment;
  const EnvironmentValue read = ReadEnvironmentVariable(environment, "NAME");
  // The error comes from the function itself, since this source never sets one.
  EXPECT_EQ(read.error, 122u);  // ERROR_INSUFFICIENT_BUFFER
  EXPECT_EQ(read.text, "");
}

}  // namespace
}  // namespace calvix::sysinfo
