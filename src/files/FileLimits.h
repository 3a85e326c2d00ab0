#pragma once
// The longest texts the file utility members hand on. Each member refuses a longer argument
// before any system call: the system's 8-bit functions count a text's length in 16 bits, so a
// text of 65,536 bytes or more would otherwise be read as a shorter one and name another file,
// and some of them fault on texts far below that.
#include <cstddef>

namespace calvix::files {

// CreateFileA, GetFileAttributesA, FindFirstFileA (every path member but GetFileVersion): the
// longest path the system holds, 32,767 characters with its terminating zero.
inline constexpr std::size_t kFilePathMaxBytes = 32766;

// FindFiles' root: each directory is listed as root + "\*", which must stay within the path limit.
inline constexpr std::size_t kSearchRootMaxBytes = kFilePathMaxBytes - 2;

// GetFileVersionInfoSizeA, GetFileVersionInfoA (GetFileVersion): the version functions load the
// file by a path of at most MAX_PATH (260) bytes with its terminating zero.
inline constexpr std::size_t kVersionPathMaxBytes = 259;

// GetFileSigner: the signature functions take the path in UTF-16, so the limit counts its
// characters, not the bytes of an 8-bit form.
inline constexpr std::size_t kSignerPathMaxChars = kFilePathMaxBytes;

// FindFiles' expression, compiled by the pattern engine: far longer than any name it can be
// matched against (a file name holds at most 255 bytes), short enough to keep the compiled
// program and its matching memory small.
inline constexpr std::size_t kSearchExpressionMaxBytes = 32766;

// GetSpecialFolder: the longest name of the folder table ("COMMON_DESKTOPDIRECTORY"); a longer
// name cannot be one of them.
inline constexpr std::size_t kSpecialFolderNameMaxBytes = 23;

// WriteTextFile's text: it is converted and written in one piece, and both the conversion and
// the write count its bytes in a signed 32-bit number.
inline constexpr std::size_t kTextFileContentMaxBytes = 0x7FFFFFFF;

// FindFiles with recursion: the most threads that list directories at once, the caller's among
// them. Listing is bound by the file system rather than the processors: measured under Wine,
// which lists one directory at a time per process, a second thread nearly halves the time and
// every further one adds waiting (2 threads 0.55x one, 4 threads 0.63x, 8 threads 0.68x). Each
// thread also reserves a few MiB of the 32-bit address space for its stack.
inline constexpr unsigned kMostListingThreads = 2;

// FindFiles with recursion: the most the listing threads hold of directories they have read ahead
// of the walk, each entry counted as its name's bytes and kReadAheadEntryBytes for its record. The
// walk itself holds only its stack of directories still to list; unbounded, threads that listed
// faster than the walk took held 38-50% of a tree's listings at once, which on a large volume
// ran a 32-bit process out of address space. The threads read ahead only what the walk asks for
// soon, so they seldom come near the bound: 1 MiB holds about 700 directories of 25 files, or one
// of about 20,000 entries, and is a small part of the few MiB a search of a large tree needs. A
// listing that does not fit in what is left is dropped, and read by the walk when it comes to it.
inline constexpr std::size_t kReadAheadMaxBytes = std::size_t{1} << 20;

// What the listing threads keep of each entry besides its name: a string and two flags (40 bytes
// in a 64-bit build, 28 in the 32-bit one).
inline constexpr std::size_t kReadAheadEntryBytes = 40;

}  // namespace calvix::files
