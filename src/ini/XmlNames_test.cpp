#include "ini/XmlNames.h"

#include <gtest/gtest.h>

#include <string>

namespace calvix::ini {
namespace {

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

TEST(XmlNames, ElementNamesFollowTheNameRulesWithoutColons) {
  struct Case {
    std::u16string name;
    bool element;
  };
  const Case cases[] = {
      {u"App", true},          {u"_x", true},       {u"a-b.c_9", true}, {u"\u00e9t\u00e9", true}, {u"a\u00b7", true},
      {u"\u0410\u0411", true}, {u"", false},        {u"386Enh", false}, {u"My Section", false},   {u"-a", false},
      {u".a", false},          {u"\u00b7a", false}, {u"a:b", false},    {u"x]y", false},          {u"a\u00d7b", false},
      {u"\u00aa", false},      {u"a\tb", false},    {u"\xd800", false}, {u"a\xdc00", false},      {u"a\uffff", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsXmlElementName(c.name), c.element) << Narrow(c.name);
}

TEST(XmlNames, NamesAreEncodedOnlyWhereTheyMustBe) {
  struct Case {
    std::u16string name;
    std::u16string element;
  };
  const Case cases[] = {
      {u"App", u"App"},  // an element name stays as it is
      {u"Desktop", u"Desktop"},
      {u"\u00e9t\u00e9", u"\u00e9t\u00e9"},
      {u"a_xZZZZ_", u"a_xZZZZ_"},    // not an escape: no hexadecimal digits
      {u"a_x12345", u"a_x12345"},    // no closing "_": not an escape either
      {u"386Enh", u"_x0033_86Enh"},  // only the first character must not be a digit
      {u"My Section", u"My_x0020_Section"},
      {u"x]y", u"x_x005D_y"},
      {u"a:b", u"a_x003A_b"},
      {u"-", u"_x002D_"},
      {u"a_x0041_", u"a_x005F_x0041_"},  // a literal escape is escaped itself
      {u"a_x004a_", u"a_x005F_x004a_"},  // of either case
      {u"_x0041_", u"_x005F_x0041_"},
      {u"1_xABCD ", u"_x0031__x005F_xABCD_x0020_"},  // the escaped space would close "_xABCD"
      {u"\xd800", u"_xD800_"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeXmlElementName(c.name), c.element) << Narrow(c.name);
    EXPECT_TRUE(IsXmlElementName(c.element)) << Narrow(c.element);
    EXPECT_EQ(DecodeXmlElementName(c.element), c.name) << Narrow(c.element);
  }
}

TEST(XmlNames, DecodingTakesEveryEscapeAndLeavesTheRest) {
  struct Case {
    std::u16string element;
    std::u16string name;
  };
  const Case cases[] = {
      {u"App", u"App"},       {u"_x0020_", u" "},
      {u"a_x004a_b", u"aJb"}, {u"_x0000_", std::u16string(1, u'\0')},  // the caller refuses what it cannot use
      {u"_x00", u"_x00"},     {u"_x00G0_", u"_x00G0_"},
      {u"__x0041__", u"_A_"}, {u"_X0041_", u"_X0041_"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeXmlElementName(c.element), c.name) << Narrow(c.element);
}

// Every name of a few characters from an alphabet of the awkward ones comes back from its element name.
TEST(XmlNames, EveryShortNameRoundTrips) {
  const std::u16string alphabet = u"_x0aF: \u00e9\u00b7]";
  std::u16string name;
  for (int length = 1; length <= 5; ++length) {
    std::size_t combinations = 1;
    for (int i = 0; i < length; ++i) combinations *= alphabet.size();
    for (std::size_t n = 0; n < combinations; ++n) {
      name.clear();
      for (std::size_t rest = n, i = 0; i < static_cast<std::size_t>(length); ++i, rest /= alphabet.size())
        name += alphabet[rest % alphabet.size()];
      const std::u16string element = EncodeXmlElementName(name);
      ASSERT_TRUE(IsXmlElementName(element)) << Narrow(name);
      ASSERT_EQ(DecodeXmlElementName(element), name) << Narrow(name);
    }
  }
}

}  // namespace
}  // namespace calvix::ini
