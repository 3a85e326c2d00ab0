/*
 * Draws a pad of 255 character codes and tests a host's answer against it. One code of the pad,
 * the selector, plus an offset gives the position of a second code, and that code XORed with a
 * constant is the accepted answer. Accepts can succeed only after Generate, and a key built from
 * the setting keeps both lookups inside the pad.
 */
#include "gate/OneTimePad.h"

#include <cstdlib>

namespace calvix::gate {

namespace {

std::uint8_t ValueOrDefault(const std::optional<std::uint32_t>& value, std::uint32_t max, std::uint8_t fallback) {
  // Compared at full width before the cast, so 259 gives the fallback and not 3.
  return value && *value <= max ? static_cast<std::uint8_t>(*value) : fallback;
}

}  // namespace

GateKey GateKeyFromSetting(const GateKeySetting& setting) {
  const GateKey defaults;
  return GateKey{ValueOrDefault(setting.selectorPosition, kMaxSelectorPosition, defaults.selectorPosition),
                 ValueOrDefault(setting.keyOffset, kMaxKeyOffset, defaults.keyOffset),
                 ValueOrDefault(setting.answerConstant, kMaxAnswerConstant, defaults.answerConstant)};
}

std::optional<std::uint8_t> PadAnswer(std::string_view pad, const GateKey& key) {
  if (pad.size() != OneTimePad::kLength || key.selectorPosition >= pad.size()) return std::nullopt;
  const auto selector = static_cast<std::uint8_t>(pad[key.selectorPosition]);
  // With the default offset a selector code of 100 leads to position 164. The largest configurable
  // sum, 127 + 127, is 254, the last position.
  const std::size_t keyPosition = selector + key.keyOffset;
  if (keyPosition >= pad.size()) return std::nullopt;  // only a key outside the configurable ranges gets here
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(pad[keyPosition]) ^ key.answerConstant);
}

void OneTimePad::Generate(unsigned seed) {
  std::srand(seed);
  // Position 255 draws like the others and then ends the text.
  for (char& code : codes_) code = static_cast<char>(std::rand() % 127 + 1);
  codes_[kLength] = '\0';
  issued_ = true;
}

std::string_view OneTimePad::Text() const {
  return issued_ ? std::string_view(codes_.data(), kLength) : std::string_view();
}

bool OneTimePad::Accepts(std::string_view answer, const GateKey& key) const {
  if (!issued_) return false;
  const std::optional<std::uint8_t> right = PadAnswer(Text(), key);
  const auto answerByte = static_cast<std::uint8_t>(answer.empty() ? 0 : answer.front());
  // Without a computed answer even byte 0 is refused.
  return right && *right == answerByte;
}

}  // namespace calvix::gate
