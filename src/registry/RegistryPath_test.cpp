/*
 * Pins down the path grammar with tables of accepted and refused texts, without touching a
 * registry. Accepted texts are checked field by field, since callers use the pieces separately,
 * and refused ones need only come back empty. The search variant is tested for its one addition, a
 * root on its own, and for agreeing with the ordinary parser elsewhere. The last test ties the
 * root names to their numeric handles.
 */
#include "registry/RegistryPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calvix::registry {
namespace {

// One input and the fields expected from it. Rows are filled by position and five members are
// strings, so two swapped columns still compile and show up only as failed comparisons.
struct PathCase {
  std::string text;
  RegistryRoot root;
  RegistryPathForm form;
  std::string rootName;
  std::string pathText;
  std::string keyPath;
  std::string valueName;
};

constexpr auto Key = RegistryPathForm::Key;
constexpr auto Value = RegistryPathForm::Value;

// The row with a doubled backslash inside shows the arithmetic: in HKCU\a\\b\v the first separator
// is at 4 and the last at 9, so the key path is the 4 characters from position 5, both inner
// backslashes included.
TEST(RegistryPathTest, SplitsRootKeyAndValue) {
  const std::vector<PathCase> cases = {
      // Key form: the value name stays empty (the default value).
      {"HKLM\\Software\\Foo\\", RegistryRoot::LocalMachine, Key, "HKLM", "HKLM\\Software\\Foo", "Software\\Foo", ""},
      {"HKCU\\Software\\", RegistryRoot::CurrentUser, Key, "HKCU", "HKCU\\Software", "Software", ""},
      // Value form: the last "\" separates the value name.
      {"HKLM\\Bar", RegistryRoot::LocalMachine, Value, "HKLM", "HKLM\\Bar", "", "Bar"},
      {"HKCU\\Software\\A\\B\\Name", RegistryRoot::CurrentUser, Value, "HKCU", "HKCU\\Software\\A\\B\\Name",
       "Software\\A\\B", "Name"},
      {"HKCU\\Software\\A\\", RegistryRoot::CurrentUser, Key, "HKCU", "HKCU\\Software\\A", "Software\\A", ""},
      // Every accepted spelling of every root.
      {"HKEY_CLASSES_ROOT\\.txt\\", RegistryRoot::ClassesRoot, Key, "HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT\\.txt",
       ".txt", ""},
      {"HKCR\\.txt\\", RegistryRoot::ClassesRoot, Key, "HKCR", "HKCR\\.txt", ".txt", ""},
      {"HKEY_CURRENT_USER\\X", RegistryRoot::CurrentUser, Value, "HKEY_CURRENT_USER", "HKEY_CURRENT_USER\\X", "", "X"},
      {"HKEY_LOCAL_MACHINE\\S\\V", RegistryRoot::LocalMachine, Value, "HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE\\S\\V",
       "S", "V"},
      {"HKEY_USERS\\.DEFAULT\\", RegistryRoot::Users, Key, "HKEY_USERS", "HKEY_USERS\\.DEFAULT", ".DEFAULT", ""},
      {"HKEY_CURRENT_CONFIG\\System\\", RegistryRoot::CurrentConfig, Key, "HKEY_CURRENT_CONFIG",
       "HKEY_CURRENT_CONFIG\\System", "System", ""},
      // The key path goes to the registry as written: no normalisation.
      {"HKCU\\a\\\\b\\v", RegistryRoot::CurrentUser, Value, "HKCU", "HKCU\\a\\\\b\\v", "a\\\\b", "v"},
      {"HKCU\\Software\\My Key\\", RegistryRoot::CurrentUser, Key, "HKCU", "HKCU\\Software\\My Key", "Software\\My Key",
       ""},
      // Only the final backslash is dropped: a doubled one leaves one in the key path.
      {"HKCU\\Software\\A\\\\", RegistryRoot::CurrentUser, Key, "HKCU", "HKCU\\Software\\A\\", "Software\\A\\", ""},
      // Bytes of a multi-byte code page pass through untouched (Shift-JIS lead bytes here).
      {"HKCU\\\x93\xfa\\\x96\x7b", RegistryRoot::CurrentUser, Value, "HKCU", "HKCU\\\x93\xfa\\\x96\x7b", "\x93\xfa",
       "\x96\x7b"},
  };
  for (const PathCase& c : cases) {
    // All rows share the same checks, so the trace tells which text failed.
    SCOPED_TRACE(c.text);
    const std::optional<RegistryPath> path = ParseRegistryPath(c.text);
    // This must stop the test, because the lines below dereference the result; the field checks
    // after it go on, so one run reports every wrong field of a row.
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->root, c.root);
    EXPECT_EQ(path->form, c.form);
    EXPECT_EQ(path->rootName, c.rootName);
    EXPECT_EQ(path->pathText, c.pathText);
    EXPECT_EQ(path->keyPath, c.keyPath);
    EXPECT_EQ(path->valueName, c.valueName);
  }
}

// The texts fail for different reasons. "HKLM" has no separator, and "HKLM\" has none once its
// final backslash is dropped. "\Software\x" has an empty root name, and in "HKLM \Software\" the
// space counts as part of the name. The others name a root in a spelling or case that the table
// does not list.
TEST(RegistryPathTest, RefusesUnknownRootsAndTheRootAlone) {
  const std::vector<std::string> refused = {
      "",
      "\\",
      "HKLM",
      "HKLM\\",
      "HKEY_CURRENT_USER\\",
      "hklm\\Software\\x",
      "Hkcu\\Software\\",
      "HKU\\.DEFAULT\\",
      "HKCC\\System\\",
      "HKEY_PERFORMANCE_DATA\\x",
      "HKEY_DYN_DATA\\x\\",
      "HKLM \\Software\\",
      "\\Software\\x",
      "Software\\Microsoft\\",
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseRegistryPath(text).has_value());
  }
}

// A search may start at a root itself; everything else reads as the other members read it.
TEST(RegistryPathTest, SearchStartAdmitsARootItself) {
  // ParseRegistryPath refuses this same text. The path text comes back without its backslash
  // because the search adds one before each name it appends.
  const std::optional<RegistryPath> root = ParseSearchStart("HKEY_CURRENT_USER\\");
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->root, RegistryRoot::CurrentUser);
  EXPECT_EQ(root->form, RegistryPathForm::Key);
  EXPECT_EQ(root->rootName, "HKEY_CURRENT_USER");
  EXPECT_EQ(root->pathText, "HKEY_CURRENT_USER");
  EXPECT_EQ(root->keyPath, "");
  EXPECT_EQ(root->valueName, "");

  // Without its final backslash this is "HKLM\Software", which is no root name, so the ordinary
  // parser takes over and must give its usual result.
  const std::optional<RegistryPath> key = ParseSearchStart("HKLM\\Software\\");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->keyPath, "Software");
  EXPECT_EQ(key->pathText, "HKLM\\Software");
  // A root still needs its backslash to be a search start, and the root names are as strict here
  // as in ParseRegistryPath.
  for (const char* text : {"HKLM", "hklm\\", "HKU\\", "\\", ""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseSearchStart(text).has_value());
  }
}

// The numbers are written out rather than taken from the enumeration, so a changed enumerator
// fails here. They are not consecutive: 0x80000004 is skipped, so a root's handle cannot be worked
// out from its place in the list.
TEST(RegistryPathTest, RootValuesAreThePredefinedHandles) {
  EXPECT_EQ(static_cast<std::uint32_t>(*RootFromName("HKCR")), 0x80000000u);
  EXPECT_EQ(static_cast<std::uint32_t>(*RootFromName("HKCU")), 0x80000001u);
  EXPECT_EQ(static_cast<std::uint32_t>(*RootFromName("HKLM")), 0x80000002u);
  EXPECT_EQ(static_cast<std::uint32_t>(*RootFromName("HKEY_USERS")), 0x80000003u);
  EXPECT_EQ(static_cast<std::uint32_t>(*RootFromName("HKEY_CURRENT_CONFIG")), 0x80000005u);
}

}  // namespace
}  // namespace calvix::registry
