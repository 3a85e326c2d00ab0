#include "devices/DeviceValues.h"

namespace calvix::devices {

namespace {

// A value that fills the whole buffer counts as not fitting: its terminator must leave room.
bool FitsBuffer(std::string_view data) { return data.size() < kDeviceValueBufferSize; }

// Registry strings are zero-terminated; anything after the first zero is not part of the text.
std::string UpToFirstZero(std::string_view data) { return std::string(data.substr(0, data.find('\0'))); }

}  // namespace

std::optional<std::string> StringFromValue(const std::optional<RegistryValue>& value) {
  if (!value) return std::nullopt;
  if (value->type != kValueTypeString && value->type != kValueTypeExpandString) return std::nullopt;
  const std::string_view data = value->data;
  if (!FitsBuffer(data)) return std::nullopt;
  if (data.empty()) return std::string();
  if (data.back() != '\0') return std::nullopt;
  return UpToFirstZero(data);
}

std::optional<std::string> FirstStringFromMultiValue(const std::optional<RegistryValue>& value) {
  if (!value || value->type != kValueTypeMultiString) return std::nullopt;
  const std::string_view data = value->data;
  if (!FitsBuffer(data)) return std::nullopt;
  const bool listEnds = data.size() >= 2 && data.substr(data.size() - 2) == std::string_view("\0\0", 2);
  const bool emptyList = data == std::string_view("\0", 1);
  if (!listEnds && !emptyList) return std::nullopt;
  return UpToFirstZero(data);
}

std::string_view TextBeforeComma(std::string_view text) { return text.substr(0, text.find(',')); }

}  // namespace calvix::devices
