// Fuzz target for the element names of sections. The input, read as UTF-16 code units, is a
// name: its element name must be one and decode to it, and an element name holding no escape
// must stand for itself. The input read as an element name must decode without a fault, and a
// decoded name encodes to an element name again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ini/XmlNames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string name;
  for (std::size_t i = 0; i + 1 < size; i += 2) name += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  if (name.empty()) return 0;
  const std::u16string element = calvix::ini::EncodeXmlElementName(name);
  if (!calvix::ini::IsXmlElementName(element)) __builtin_trap();
  if (calvix::ini::DecodeXmlElementName(element) != name) __builtin_trap();
  const std::u16string decoded = calvix::ini::DecodeXmlElementName(name);
  if (calvix::ini::IsXmlElementName(name) && decoded == name && element != name) __builtin_trap();
  if (!decoded.empty() && !calvix::ini::IsXmlElementName(calvix::ini::EncodeXmlElementName(decoded))) __builtin_trap();
  return 0;
}
