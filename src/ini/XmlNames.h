#pragma once
// Section names as XML element names. A name that is an element name holding no "_xHHHH_" is
// used as it is. In any other name each character that keeps it from being one is written as
// "_xHHHH_" (its UTF-16 code unit in four hexadecimal digits), and so is the "_" that starts a
// literal "_xHHHH", so that decoding every such sequence gives the name back. Portable: the
// caller converts to and from UTF-16.
#include <string>
#include <string_view>

namespace calvix::ini {

// A name made of one XML name start character and name characters (XML 1.0, fifth edition),
// without a colon, which a parser that knows namespaces reads as a prefix. The empty text is none.
bool IsXmlElementName(std::u16string_view name);

// The element name standing for a name: unchanged when it is an element name holding no
// "_xHHHH_", otherwise with the characters that keep it from being one escaped. Any name but
// the empty one gives an element name.
std::u16string EncodeXmlElementName(std::u16string_view name);

// The name an element name stands for: every "_xHHHH_" (hexadecimal digits of either case)
// becomes its code unit, everything else stays. DecodeXmlElementName(EncodeXmlElementName(n)) == n.
std::u16string DecodeXmlElementName(std::u16string_view name);

}  // namespace calvix::ini
