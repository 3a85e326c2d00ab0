#pragma once
// The one-time pad a gated class object hands to a host, and the test of the host's answer.
// Portable: no Windows headers, so the rules can be checked with the host compiler.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace calvix::gate {

// Where the answer is looked up in the pad and what it must give. Every selector code
// (1..127) plus the offset must stay a pad position (0..254).
struct GateKey {
  std::uint8_t selectorPosition = 17;
  std::uint8_t keyOffset = 64;
  std::uint8_t answerConstant = 0x5A;

  friend bool operator==(const GateKey&, const GateKey&) = default;
};

inline constexpr std::uint32_t kMaxSelectorPosition = 254;
inline constexpr std::uint32_t kMaxKeyOffset = 127;
inline constexpr std::uint32_t kMaxAnswerConstant = 0x7F;  // keeps every accepted answer plain ASCII

// The configured values as read; nullopt when a value is missing or not a number.
struct GateKeySetting {
  std::optional<std::uint32_t> selectorPosition;
  std::optional<std::uint32_t> keyOffset;
  std::optional<std::uint32_t> answerConstant;
};

// Each value that is missing or out of range falls back to its default on its own.
GateKey GateKeyFromSetting(const GateKeySetting& setting);

// The byte a host answers pad with: the answer is the string of that one character, or the
// empty string when it is 0. nullopt when pad is not a pad of 255 characters or key leaves it.
std::optional<std::uint8_t> PadAnswer(std::string_view pad, const GateKey& key);

class OneTimePad {
 public:
  static constexpr std::size_t kLength = 255;

  // Seeds the C library generator of the calling thread and draws the pad from it, so
  // that one seed always gives the same pad.
  void Generate(unsigned seed);

  bool Issued() const { return issued_; }
  // The 255 characters, each with a code from 1 to 127; empty before the first Generate.
  std::string_view Text() const;

  // Only the first byte of the answer counts; an empty answer counts as byte 0. A pad
  // that was never generated accepts nothing.
  bool Accepts(std::string_view answer, const GateKey& key) const;

 private:
  std::array<char, kLength + 1> codes_{};
  bool issued_ = false;
};

}  // namespace calvix::gate
