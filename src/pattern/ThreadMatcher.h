#pragma once
// The thread matcher: runs a program over a name as a set of threads, one byte at a time, in
// time proportional to the name's length times the program's size, with memory proportional to
// the program alone. Only "is there a match" is asked and no capture is read, so a thread is an
// instruction, and two threads at the same instruction are one: the order in which the
// backtracking matcher would try them (leftmost-first, greedy or lazy) cannot change the answer.
//
// Two rules of the dialect need more than an instruction:
// - A repetition fails a pass that consumed nothing. A thread remembers, for each repetition
//   whose pass can consume nothing, whether its current pass began at the current offset (the
//   loop register equals the offset); every other register can never equal it at its check.
// - A negated item succeeds where the item cannot match. When the item is a run of bytes,
//   classes, dots and the end anchor, it is checked in place, in time bounded by its length.
// Back-references, other negated items, and repetitions of that first kind nested more than
// kThreadMaxEmptyLoopDepth deep are left to the backtracking matcher.
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pattern/NamePattern.h"
#include "pattern/Program.h"

namespace calvix::pattern::detail {

// Decides whether the thread matcher can run the program, and fills in what it needs.
// Throws std::bad_alloc.
void PrepareThreads(Program& program);

// The most repetitions of that first kind a program may have: a thread keeps one bit for each.
inline constexpr int kThreadMaxEmptyLoops = 64;

// One matcher serves one program: a new compilation needs a new matcher.
class ThreadMatcher {
 public:
  // Whether a match starts at some offset of text, which the caller has cut at its first zero
  // byte and lowered for a case-insensitive program. Throws std::bad_alloc.
  MatchResult Matches(const Program& program, std::string_view text);

 private:
  struct State {
    std::int32_t node;
    std::uint64_t loopsStartedHere;  // bits of Program::emptyLoopBit
  };
  struct StateHash {
    std::size_t operator()(const State& state) const noexcept {
      return static_cast<std::size_t>((state.loopsStartedHere * 0x9E3779B97F4A7C15ull) ^
                                      static_cast<std::uint64_t>(state.node));
    }
  };
  struct StateEqual {
    bool operator()(const State& a, const State& b) const noexcept {
      return a.node == b.node && a.loopsStartedHere == b.loopsStartedHere;
    }
  };

  // A thread waits at a node. With n instructions, nodes 0 to n - 1 are the instructions; node
  // n + pc is the RepeatByte at pc once it has its one required byte, free to take more or to
  // go on; node 2n + k waits for byte k of the literal pool, a byte after the first of its
  // literal, whose earlier bytes have matched.
  enum class NodeKind { Instruction, SatisfiedRepeat, LiteralByte };
  std::int32_t NodeCount() const;
  NodeKind KindOf(std::int32_t node) const;
  std::int32_t SatisfiedRepeatNode(std::int32_t pc) const;
  std::int32_t RepeatPcOf(std::int32_t node) const;
  std::int32_t LiteralByteNode(std::int32_t poolOffset) const;
  std::int32_t PoolOffsetOf(std::int32_t node) const;

  void BeginSearch(const Program& program, std::string_view text);
  void LearnStart();
  ByteSet AcceptedBytes(std::int32_t node) const;
  bool Start(std::int32_t pos);
  void EnterOffset(std::int32_t pos);
  bool StartAllowed(std::int32_t pos) const;
  bool Close(State from, std::int32_t pos, std::vector<std::int32_t>& into);
  bool FirstVisit(const State& state);
  void AddConsumer(std::int32_t node, std::vector<std::int32_t>& into);
  bool Advance(std::int32_t node, unsigned char byte, std::int32_t pos);
  bool StraightItemMatches(std::int32_t pc, std::int32_t pos) const;
  bool InClass(std::int32_t index, unsigned char byte) const;

  const Program* program_ = nullptr;
  std::string_view text_;
  std::int32_t size_ = 0;
  std::int32_t instructions_ = 0;
  std::vector<std::int32_t> current_;
  std::vector<std::int32_t> next_;
  std::vector<State> work_;
  std::vector<std::uint32_t> visited_;   // per node: the offset stamp of its last visit with no bit set
  std::vector<std::uint32_t> consumer_;  // per node: the offset stamp of its last entry in a list
  std::unordered_set<State, StateHash, StateEqual> visitedWithBits_;
  std::uint32_t stampBase_ = 0;
  std::uint32_t stamp_ = 0;
  // What a start opens, learnt on the first call (a matcher serves one program).
  bool startKnown_ = false;
  bool startMatches_ = false;
  bool positionDependent_ = false;
  std::vector<std::vector<std::int32_t>> startByByte_;  // empty: found afresh at every offset
};

// The most entries (threads times the bytes each can take) the table of a start's threads holds.
inline constexpr std::size_t kStartTableMaxEntries = std::size_t{1} << 20;

}  // namespace calvix::pattern::detail
