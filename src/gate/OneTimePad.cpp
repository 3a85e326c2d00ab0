#include "gate/OneTimePad.h"

#include <cstdlib>

namespace calvix {

namespace {

std::uint8_t ValueOrDefault(const std::optional<std::uint32_t>& value, std::uint32_t max, std::uint8_t fallback) {
  return value && *value <= max ? static_cast<std::uint8_t>(*value) : fallback;
}

}  // namespace

GateKey GateKeyFromSetting(const GateKeySetting& setting) {
  const GateKey defaults;
  return GateKey{ValueOrDefault(setting.selectorPosition, kMaxSelectorPosition, defaults.selectorPosition),
                 ValueOrDefault(setting.keyOffset, kMaxKeyOffset, defaults.keyOffset),
                 ValueOrDefault(setting.answerConstant, kMaxAnswerConstant, defaults.answerConstant)};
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
  if (!issued_ || key.selectorPosition >= kLength) return false;
  const auto selector = static_cast<std::uint8_t>(codes_[key.selectorPosition]);
  const std::size_t keyPosition = selector + key.keyOffset;
  if (keyPosition >= kLength) return false;  // only a key outside the configurable ranges gets here
  const auto answerByte = static_cast<std::uint8_t>(answer.empty() ? 0 : answer.front());
  const auto keyCode = static_cast<std::uint8_t>(codes_[keyPosition]);
  return (keyCode ^ answerByte) == key.answerConstant;
}

}  // namespace calvix
