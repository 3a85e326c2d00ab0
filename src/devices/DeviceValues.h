#pragma once
// How the device inventory turns registry data into text.
#include <optional>
#include <string>
#include <string_view>

#include "devices/DeviceRegistry.h"

namespace calvix::devices {

// Stands for every fact whose value cannot be read.
inline constexpr std::string_view kUnreadableFact = "NULL";

// A string value: REG_SZ or REG_EXPAND_SZ (left unexpanded) whose data end with a zero byte
// and are shorter than the buffer; a value that fills all of it is too long. No data reads
// as "". The text ends at the first zero byte.
std::optional<std::string> StringFromValue(const std::optional<RegistryValue>& value);

// The first string of a REG_MULTI_SZ value whose data end with two zero bytes (or are a
// single zero byte) and are shorter than the buffer.
std::optional<std::string> FirstStringFromMultiValue(const std::optional<RegistryValue>& value);

// The text before the first comma; all of it when there is none.
std::string_view TextBeforeComma(std::string_view text);

}  // namespace calvix::devices
