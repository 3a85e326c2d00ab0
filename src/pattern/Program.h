#pragma once
// The compiled form of an expression: one flat instruction list with its tables, and what the
// compiler learnt about it (shortcuts, required bytes, which splits may be remembered). The
// parser writes it once; the matcher only reads it and never sees the expression text.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "pattern/NamePattern.h"

namespace calvix::pattern::detail {

using ByteSet = std::bitset<256>;

enum class Op : std::uint8_t {
  Str,         // a: offset into the byte pool, b: length (a: literal-table index while assembling)
  Any,         //
  Class,       // a: class index
  End,         //
  BackRef,     // a: capture slot
  CapOpen,     // a: capture slot (group number while assembling)
  CapClose,    // a: capture slot (group number while assembling)
  Split,       // a: path taken now, b: path kept for backtracking, c: see Inst
  Jmp,         // a: target
  SetFirst,    // a: loop register; enters a "+" loop, whose first pass may consume nothing
  SavePos,     // a: loop register; remembers where an iteration starts
  Progress,    // a: loop register; fails an iteration that consumed nothing
  RepeatByte,  // a: class index, b: kRepeat* flags, c: see Inst
  NegBegin,    // a: where matching goes on when the negated atom cannot match
  NegEnd,      //
  Match,       //
};

// Targets are relative to the instruction itself while fragments are assembled, absolute after.
// For Split, c is the loop register of a "*" loop head while assembling, and afterwards the slot
// of the split in Program::memoLoops (-1: the split is never remembered). RepeatByte gets a slot
// in the same way.
struct Inst {
  Op op;
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = -1;
};

using Code = std::list<Inst>;

// Whether an item may match nothing, for either starting value of the emptiness rule.
struct EmptyMark {
  bool ifNo;
  bool ifYes;
};
constexpr EmptyMark kNeverEmpty{false, false};
constexpr EmptyMark kAlwaysEmpty{true, true};
constexpr EmptyMark kKeepsStart{false, true};

// What an item needs at an offset before the end of the text: the bytes it can consume first, and
// whether it can also succeed there without consuming anything (then the next item decides).
struct Reach {
  ByteSet first;
  bool passes = true;
};

struct Fragment {
  Code code;
  EmptyMark mark = kKeepsStart;
  Reach reach;
};

struct Tables {
  std::vector<std::string> literals;
  std::vector<ByteSet> classes;
  std::int32_t registers = 0;
  std::vector<bool> referenced;  // per capture group: named by a back-reference
};

// What matching from one instruction on needs: before the end of the text as Reach says, and at
// the end whether it can succeed there at all.
struct Continuation {
  Reach reach;
  bool atEnd = false;
};

enum class Shortcut { None, Contains, Prefix, Suffix, Equals };

struct Program {
  std::vector<Inst> code;
  std::string bytes;
  std::vector<ByteSet> classes;
  std::vector<std::vector<std::int32_t>> memoLoops;  // per remembered split: loop registers live there
  std::int32_t registers = 0;
  std::int32_t captures = 0;
  std::size_t choicePoints = 0;  // splits and single-byte repetitions
  bool anchored = false;
  bool caseSensitive = true;
  bool memoAllowed = false;
  Reach reach;
  std::vector<Continuation> reachAt;  // per instruction: what matching from there needs
  int onlyFirstByte = -1;
  std::string required;  // bytes that every match contains
  Shortcut shortcut = Shortcut::None;
  std::vector<std::string> shortcutTexts;  // the name matches when one of them stands as the shortcut says
  ByteSet shortcutFirst;                   // the first bytes of those texts
  bool shortcutEmptyText = false;          // one of them is empty
  // For the thread matcher (see ThreadMatcher.h); threadable false sends every name to the
  // backtracking matcher.
  bool threadable = false;
  std::vector<std::int32_t> emptyLoopBit;  // per loop register: its bit in a thread's mask, or -1
  std::vector<std::int32_t> literalPc;     // per byte of the pool: the Str instruction it belongs to
};

inline constexpr std::int32_t kRepeatAtLeastOne = 1;
inline constexpr std::int32_t kRepeatLazy = 2;
inline constexpr std::int32_t kRepeatWholeRun = 4;      // what follows cannot start with a byte of the run
inline constexpr std::int32_t kFirstPass = -1;          // loop register of a "+" loop in its required pass
inline constexpr std::size_t kMaxRememberedLoops = 32;  // live loops beyond this make a split unremembered
inline constexpr std::int32_t kMaxRememberedCaptures = 8;
inline constexpr std::size_t kMaxShortcutTexts = 16;  // more paths through choices: matched as usual

inline std::int32_t Length(const Code& code) { return static_cast<std::int32_t>(code.size()); }

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

inline ByteSet AllBytes() { return ByteSet().set(); }

}  // namespace calvix::pattern::detail
