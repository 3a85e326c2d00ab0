#pragma once
// An import's entries written a whole section at a time. Writing entries one after another
// through the profile functions rewrites the whole file for each; writing the section's lines in
// one call rewrites it once. The section call replaces every line of the section, so its lines
// are the section's present entries merged with the document's:
//   - a present entry the document does not name stays, in its place;
//   - a present entry the document names takes the document's value in its place (the first
//     such entry, as one write of that key would change; the document's last value for it);
//   - an entry the file does not hold yet is appended, in the order the document first names it.
// That is what one write per entry leaves, where the section holds nothing but "key=value" lines
// and every name compares the same way here as in the profile functions: these decline otherwise,
// and the caller then writes entry by entry. Portable: the caller reads and writes the file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calvix::ini {

// A name whose comparison here agrees with the profile functions': printable ASCII, neither empty
// nor starting or ending with a space (the profile functions trim blanks and fold case, which
// outside ASCII differs between systems). Two such names are the same when they match ignoring
// ASCII case.
bool IsComparableProfileName(std::string_view name);
bool SameProfileName(std::string_view a, std::string_view b);
// The one spelling of every name the same as this one (ASCII letters in lower case).
std::string FoldedProfileName(std::string_view name);

struct SectionEntry {
  std::string key, value;
};

// The section's lines after the entries are written into it ("key=value" each, present lines as
// given), or nothing when a present line holds no "=" or a present or new key is not comparable.
std::optional<std::vector<std::string>> MergeSectionLines(const std::vector<std::string>& present,
                                                          const std::vector<SectionEntry>& entries);

// The buffer of a section write, each line ended by a zero byte and the list by another; nothing
// when it would be longer than the profile functions convert as one text (kMaxProfileTextBytes).
std::optional<std::string> SectionWriteBuffer(const std::vector<std::string>& lines);

// Whether a file of this text holds its sections' lines only as the section listing hands them
// back: 8-bit text without a byte order mark or zero byte, without a comment line (";" first)
// after its first section header, whose section names are comparable and distinct (a section
// write clears every section of its name). The lines before the first header belong to no
// section the import writes.
bool MayRewriteSections(std::string_view fileText, const std::vector<std::string>& sectionNames);

}  // namespace calvix::ini
