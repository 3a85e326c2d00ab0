/*
 * Checks the pad's contents, the answer lookup and the fallback of configured key values, all
 * without Windows. The expected answer is worked out by a second, separate lookup in the helpers,
 * and most acceptance tests try all 256 first bytes, so a wrong byte that gets accepted shows up
 * as well as a right one that is refused. Seeds are fixed, but the codes they give depend on the C
 * library, so expectations are computed from the drawn pad.
 */
#include "gate/OneTimePad.h"

#include <gtest/gtest.h>

#include <string>

namespace calvix::gate {
namespace {

std::uint8_t CodeAt(const OneTimePad& pad, std::size_t position) {
  return static_cast<std::uint8_t>(pad.Text()[position]);
}

// The answer byte a host computes from the pad.
std::uint8_t ExpectedAnswer(const OneTimePad& pad, const GateKey& key) {
  // Has no range checks, so the pad must be issued and the key must stay inside it. With key {100,
  // 3, 0x21}, a code of 50 at position 100 leads to position 53, and a code of 0x41 there gives
  // 0x60.
  return CodeAt(pad, CodeAt(pad, key.selectorPosition) + key.keyOffset) ^ key.answerConstant;
}

std::string Answer(std::uint8_t first, std::string_view tail = {}) {
  // Built by count, so that byte 0 gives a string of one character and not an empty one.
  std::string answer(1, static_cast<char>(first));
  answer.append(tail);
  return answer;
}

TEST(OneTimePad, HoldsNoTextBeforeTheFirstPad) {
  OneTimePad pad;
  EXPECT_FALSE(pad.Issued());
  EXPECT_TRUE(pad.Text().empty());
}

TEST(OneTimePad, Has255CodesFrom1To127) {
  // The list includes both ends of the unsigned range.
  for (unsigned seed : {0u, 1u, 1767000000u, 0xFFFFFFFFu}) {
    OneTimePad pad;
    pad.Generate(seed);
    ASSERT_EQ(pad.Text().size(), 255u);
    for (char c : pad.Text()) {
      const auto code = static_cast<std::uint8_t>(c);
      EXPECT_GE(code, 1) << "seed " << seed;
      EXPECT_LE(code, 127) << "seed " << seed;
    }
  }
}

TEST(OneTimePad, DependsOnTheSeedAlone) {
  OneTimePad first, second, other;
  first.Generate(1767000000u);
  // Drawn between the two equal seeds on purpose: the pads match only if Generate reseeds instead
  // of continuing the running sequence.
  other.Generate(1767000001u);
  second.Generate(1767000000u);
  EXPECT_EQ(first.Text(), second.Text());
  EXPECT_NE(first.Text(), other.Text());
  // A new pad replaces the old one.
  first.Generate(1767000001u);
  EXPECT_EQ(first.Text(), other.Text());
}

TEST(OneTimePad, AcceptsOnlyTheRightFirstByte) {
  // The default key, the lowest and highest configurable values, and one in between.
  const GateKey keys[] = {GateKey{}, GateKey{0, 0, 0}, GateKey{254, 127, 0x7F}, GateKey{100, 3, 0x21}};
  for (unsigned seed : {7u, 1767000000u}) {
    OneTimePad pad;
    pad.Generate(seed);
    for (const GateKey& key : keys) {
      const std::uint8_t right = ExpectedAnswer(pad, key);
      for (int byte = 0; byte < 256; ++byte) {
        const auto first = static_cast<std::uint8_t>(byte);
        // What follows the first byte is never read, right or wrong.
        EXPECT_EQ(pad.Accepts(Answer(first), key), first == right) << "byte " << byte;
        // Puts the right byte second, where it must not rescue a wrong first byte.
        EXPECT_EQ(pad.Accepts(Answer(first, Answer(right)), key), first == right) << "byte " << byte;
        EXPECT_EQ(pad.Accepts(Answer(first, "tail of any length"), key), first == right) << "byte " << byte;
      }
    }
  }
}

TEST(OneTimePad, TakesAnEmptyAnswerAsByteZero) {
  OneTimePad pad;
  pad.Generate(1767000000u);
  GateKey key;
  // Whether byte 0 is right depends on the draw, so both outcomes are allowed for here.
  EXPECT_EQ(pad.Accepts("", key), ExpectedAnswer(pad, key) == 0);
  // A key whose answer constant equals the key character wants byte 0.
  key.answerConstant = CodeAt(pad, CodeAt(pad, key.selectorPosition) + key.keyOffset);
  ASSERT_EQ(ExpectedAnswer(pad, key), 0);
  EXPECT_TRUE(pad.Accepts("", key));
  // The explicit length keeps the leading zero byte; built from the literal alone, the view would
  // be empty and repeat the check above.
  EXPECT_TRUE(pad.Accepts(std::string_view("\0x", 2), key));
  EXPECT_FALSE(pad.Accepts("x", key));
}

// What a host computes from the pad it was handed is the answer the pad accepts.
TEST(PadAnswer, IsTheAnswerThePadAccepts) {
  const GateKey keys[] = {GateKey{}, GateKey{0, 0, 0}, GateKey{254, 127, 0x7F}, GateKey{100, 3, 0x21}};
  for (unsigned seed : {7u, 1767000000u}) {
    OneTimePad pad;
    pad.Generate(seed);
    for (const GateKey& key : keys) {
      const std::optional<std::uint8_t> answer = PadAnswer(pad.Text(), key);
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(*answer, ExpectedAnswer(pad, key));
      // Codes and configurable constants both fit in seven bits, so their XOR does too.
      EXPECT_LE(*answer, 0x7F);
      EXPECT_TRUE(pad.Accepts(*answer == 0 ? std::string() : Answer(*answer), key));
    }
  }
}

TEST(PadAnswer, HasNoAnswerForWhatIsNotAPad) {
  OneTimePad pad;
  pad.Generate(1767000000u);
  const std::string text(pad.Text());
  EXPECT_FALSE(PadAnswer("", GateKey{}));
  EXPECT_FALSE(PadAnswer(std::string_view(text).substr(0, 254), GateKey{}));
  EXPECT_FALSE(PadAnswer(text + "x", GateKey{}));
  EXPECT_FALSE(PadAnswer(text, GateKey{255, 0, 0}));
  // Each code is 127, so the offset of 128 leads to position 255, one past the end; an offset of
  // 127 would still reach 254.
  EXPECT_FALSE(PadAnswer(std::string(255, '\x7F'), GateKey{0, 128, 0}));
}

TEST(OneTimePad, AcceptsNothingBeforeAPadWasIssued) {
  const OneTimePad pad;
  // A zeroed pad would want the bare answer constant, here 0x5A, 0 or 0x7F. The loop tries each of
  // them, so the test fails if the unissued array is ever consulted.
  for (const GateKey& key : {GateKey{}, GateKey{0, 0, 0}, GateKey{254, 127, 0x7F}}) {
    EXPECT_FALSE(pad.Accepts("", key));
    for (int byte = 0; byte < 256; ++byte) EXPECT_FALSE(pad.Accepts(Answer(static_cast<std::uint8_t>(byte)), key));
  }
}

TEST(OneTimePad, RejectsAKeyThatPointsPastThePad) {
  OneTimePad pad;
  pad.Generate(1767000000u);
  for (int byte = 0; byte < 256; ++byte) {
    const std::string answer = Answer(static_cast<std::uint8_t>(byte));
    EXPECT_FALSE(pad.Accepts(answer, GateKey{255, 0, 0}));
    // Position 17 must hold a code of at least 55 for this key to leave the pad, as 55 + 200 is
    // 255. That depends on the seed's draw.
    EXPECT_FALSE(pad.Accepts(answer, GateKey{17, 200, 0}));
  }
}

TEST(GateKeySetting, FallsBackValueByValue) {
  using V = std::optional<std::uint32_t>;
  struct Case {
    GateKeySetting setting;
    GateKey expected;
  };
  // The row of zeros shows that a configured 0 counts as a value and not as missing.
  const Case cases[] = {
      {{}, {17, 64, 0x5A}},
      {{V(0), V(0), V(0)}, {0, 0, 0}},
      {{V(254), V(127), V(0x7F)}, {254, 127, 0x7F}},
      {{V(3), V(10), V(0x21)}, {3, 10, 0x21}},
      // Out of range: each value falls back on its own.
      {{V(255), V(10), V(0x21)}, {17, 10, 0x21}},
      {{V(3), V(128), V(0x21)}, {3, 64, 0x21}},
      {{V(3), V(10), V(0x80)}, {3, 10, 0x5A}},
      {{V(0xFFFFFFFFu), V(0xFFFFFFFFu), V(0xFFFFFFFFu)}, {17, 64, 0x5A}},
      {{V(256 + 3), V(256 + 10), V(256 + 0x21)}, {17, 64, 0x5A}},  // no truncation to a byte
      // Missing values.
      {{std::nullopt, V(10), std::nullopt}, {17, 10, 0x5A}},
      {{V(3), std::nullopt, V(0x21)}, {3, 64, 0x21}},
  };
  for (const Case& c : cases) {
    const GateKey key = GateKeyFromSetting(c.setting);
    // Cast to int because the stream would print these bytes as characters.
    EXPECT_EQ(key, c.expected) << "got " << int(key.selectorPosition) << "/" << int(key.keyOffset) << "/"
                               << int(key.answerConstant);
  }
}

TEST(GateKeySetting, EveryConfigurableKeyStaysInsideThePad) {
  OneTimePad pad;
  pad.Generate(1767000000u);
  for (std::uint32_t offset = 0; offset <= kMaxKeyOffset; ++offset) {
    const GateKey key = GateKeyFromSetting({std::uint32_t{254}, offset, std::uint32_t{0}});
    // Confirms that the offset was taken as given; a fallback would quietly test 64 each time.
    ASSERT_EQ(key.keyOffset, offset);
    // Exactly one first byte is accepted: the key character was found inside the pad.
    int accepted = 0;
    // Each accepted byte adds 1, and a lookup that left the pad would give a total of 0.
    for (int byte = 0; byte < 256; ++byte) accepted += pad.Accepts(Answer(static_cast<std::uint8_t>(byte)), key);
    EXPECT_EQ(accepted, 1) << "offset " << offset;
  }
}

}  // namespace
}  // namespace calvix::gate
