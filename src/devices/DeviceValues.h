#pragma once
// How the device inventory turns registry data into text.
#include <optional>
#include <string>
#include <string_view>

#include "devices/DeviceRegistry.h"

namespace calvix {

// Stands for every fact whose value cannot be read.
inline constexpr std::string_view kUnreadableFact = "NULL";

// A string value: REG_SZ or REG_EXPAND_SZ (left unexpanded) whose data end with a zero byte
// and, with it, leave room in the buffer. No data reads as "".
std::optional<std::string> StringFromValue(const std::optional<RegistryValue>& value);

// The first string of a REG_MULTI_SZ value whose data end with two zero bytes (or are a
// single zero byte) and leave room in the buffer.
std::optional<std::string> FirstStringFromMultiValue(const std::optional<RegistryValue>& value);

// The text before the first comma; all of it when there is none.
std::string_view TextBeforeComma(std::string_view text);

}  // namespace calvix
