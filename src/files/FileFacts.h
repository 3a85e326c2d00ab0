#pragma once
// Texts the file-fact members build from what the system reports; kept apart from the system
// calls so that the host compiler and its sanitizers check them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace calvix::files {

// One fixed word per known attribute bit, in a fixed order, the last comma turned into a space
// ("archive,hidden "); "no attributes" when no known bit is set.
std::string AttributeWords(std::uint32_t attributes);

// "YYYY-MM-DD".
std::string FileDateText(unsigned year, unsigned month, unsigned day);

// The sub-block of the FileVersion string for the first language and code page of a
// translation table: "\StringFileInfo\040904b0\FileVersion".
std::string FileVersionSubBlock(std::uint16_t language, std::uint16_t codePage);

// The file version of the fixed information as "major,minor,build,revision".
std::string FixedVersionText(std::uint32_t versionMostSignificant, std::uint32_t versionLeastSignificant);

// What one read of a text file yields: the bytes read into a buffer of bufferSize, less the last
// byte when the buffer came back full, and only up to the first zero byte.
std::string_view TextFileContent(std::string_view bytesRead, std::size_t bufferSize);

}  // namespace calvix::files
