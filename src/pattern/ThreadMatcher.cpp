#include "pattern/ThreadMatcher.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "pattern/PatternLimits.h"
#include "platform/Invariant.h"

namespace calvix::pattern::detail {

namespace {

bool IsConsumingInstruction(Op op) { return op == Op::Str || op == Op::Any || op == Op::Class || op == Op::RepeatByte; }

bool IsStraightItemInstruction(Op op) { return op == Op::Str || op == Op::Any || op == Op::Class || op == Op::End; }

// Every negated item must be a straight run that the thread matcher checks in place.
bool NegationsAreStraight(const std::vector<Inst>& code) {
  for (std::size_t pc = 0; pc < code.size(); ++pc) {
    if (code[pc].op != Op::NegBegin) continue;
    std::size_t inside = pc + 1;
    while (code[inside].op != Op::NegEnd) {
      if (!IsStraightItemInstruction(code[inside].op)) return false;
      ++inside;
    }
    pc = inside;
  }
  return true;
}

// The instructions matching may go on to from pc without consuming a byte (a negation counted
// as passing, which only adds paths).
template <class Visit>
void ForEachEmptyStep(const Inst& inst, std::int32_t pc, Visit&& visit) {
  switch (inst.op) {
    case Op::Str:
    case Op::Any:
    case Op::Class:
    case Op::Match:
    case Op::NegEnd:
      return;
    case Op::RepeatByte:
      if ((inst.b & kRepeatAtLeastOne) == 0) visit(pc + 1);
      return;
    case Op::Split:
      visit(inst.a);
      visit(inst.b);
      return;
    case Op::Jmp:
    case Op::NegBegin:
      visit(inst.a);
      return;
    default:
      visit(pc + 1);
      return;
  }
}

struct LoopSpan {
  std::int32_t head = -1;      // the loop's first instruction (its head split or SetFirst)
  std::int32_t savePos = -1;   // where a pass begins
  std::int32_t progress = -1;  // where a pass that consumed nothing fails
};

std::vector<LoopSpan> FindLoops(const Program& program) {
  std::vector<LoopSpan> loops(static_cast<std::size_t>(program.registers));
  for (std::size_t i = 0; i < program.code.size(); ++i) {
    const Inst& inst = program.code[i];
    const auto pc = static_cast<std::int32_t>(i);
    if (inst.op == Op::SetFirst) loops[static_cast<std::size_t>(inst.a)].head = pc;
    if (inst.op == Op::SavePos) loops[static_cast<std::size_t>(inst.a)].savePos = pc;
    if (inst.op == Op::Progress) loops[static_cast<std::size_t>(inst.a)].progress = pc;
  }
  // A "*" loop's head split jumps back over the body: the instruction before its Progress check
  // is reached from it. Its head is the split that the Jmp after Progress returns to.
  for (LoopSpan& loop : loops) {
    // A register whose loop the compiler dropped again has none of the loop's instructions.
    CALVIX_ASSERT((loop.savePos < 0) == (loop.progress < 0));
    if (loop.progress < 0) {
      CALVIX_ASSERT(loop.head < 0);
      continue;
    }
    if (loop.head < 0) {
      CALVIX_ASSERT(program.code[static_cast<std::size_t>(loop.progress + 1)].op == Op::Jmp);
      loop.head = program.code[static_cast<std::size_t>(loop.progress + 1)].a;
      CALVIX_ASSERT(program.code[static_cast<std::size_t>(loop.head)].op == Op::Split);
    }
    CALVIX_ASSERT(loop.head < loop.progress && loop.progress < loop.savePos);
  }
  return loops;
}

// Whether a pass of the loop can reach its Progress check without consuming a byte. Paths from
// inside a pass leave the loop only through that check, so the search stays within the body.
bool PassMayConsumeNothing(const Program& program, const LoopSpan& loop, std::vector<std::int32_t>& seen,
                           std::int32_t mark, std::vector<std::int32_t>& work) {
  work.assign(1, loop.savePos + 1);
  while (!work.empty()) {
    const std::int32_t pc = work.back();
    work.pop_back();
    if (pc == loop.progress) return true;
    if (seen[static_cast<std::size_t>(pc)] == mark) continue;
    seen[static_cast<std::size_t>(pc)] = mark;
    ForEachEmptyStep(program.code[static_cast<std::size_t>(pc)], pc, [&](std::int32_t next) { work.push_back(next); });
  }
  return false;
}

// Gives each loop whose pass may consume nothing a bit; false when there are too many of them,
// or they nest too deeply, for a thread to carry.
bool AssignEmptyLoopBits(Program& program) {
  const std::vector<LoopSpan> loops = FindLoops(program);
  program.emptyLoopBit.assign(loops.size(), -1);
  std::vector<std::int32_t> seen(program.code.size(), -1);
  std::vector<std::int32_t> work;
  std::vector<std::int32_t> depthChange(program.code.size() + 1, 0);
  int bits = 0;
  for (std::size_t reg = 0; reg < loops.size(); ++reg) {
    const LoopSpan& loop = loops[reg];
    if (!PassMayConsumeNothing(program, loop, seen, static_cast<std::int32_t>(reg), work)) continue;
    if (bits == kThreadMaxEmptyLoops) return false;
    program.emptyLoopBit[reg] = bits++;
    ++depthChange[static_cast<std::size_t>(loop.head)];
    --depthChange[static_cast<std::size_t>(loop.progress + 1)];
  }
  int depth = 0;
  for (const std::int32_t change : depthChange) {
    depth += change;
    if (depth > kThreadMaxEmptyLoopDepth) return false;
  }
  return true;
}

void IndexLiterals(Program& program) {
  program.literalPc.assign(program.bytes.size(), -1);
  for (std::size_t pc = 0; pc < program.code.size(); ++pc) {
    const Inst& inst = program.code[pc];
    if (inst.op != Op::Str) continue;
    for (std::int32_t i = 0; i < inst.b; ++i)
      program.literalPc[static_cast<std::size_t>(inst.a + i)] = static_cast<std::int32_t>(pc);
  }
  // Each literal has its own stretch of the pool.
  CALVIX_ASSERT(std::find(program.literalPc.begin(), program.literalPc.end(), -1) == program.literalPc.end());
}

}  // namespace

void PrepareThreads(Program& program) {
  program.threadable = false;
  if (program.captures > 0 || !NegationsAreStraight(program.code) || !AssignEmptyLoopBits(program)) return;
  IndexLiterals(program);
  program.threadable = true;
}

MatchResult ThreadMatcher::Matches(const Program& program, std::string_view text) {
  if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) throw std::bad_alloc();
  BeginSearch(program, text);
  std::int32_t pos = 0;
  EnterOffset(pos);
  current_.clear();
  for (;;) {
    if (StartAllowed(pos) && Start(pos)) return MatchResult::Match;
    if (pos == size_) return MatchResult::NoMatch;
    if (current_.empty()) {
      // No thread is alive: the next attempt is the next offset the program can start at.
      if (program.anchored) return MatchResult::NoMatch;
      ++pos;
      if (!program.reach.passes) {
        while (pos < size_ && !program.reach.first[Byte(text_[static_cast<std::size_t>(pos)])]) ++pos;
      }
      if (pos == size_) return MatchResult::NoMatch;  // the end of a non-empty text is no start
      EnterOffset(pos);
      continue;
    }
    const unsigned char byte = Byte(text_[static_cast<std::size_t>(pos)]);
    EnterOffset(pos + 1);
    next_.clear();
    for (const std::int32_t node : current_) {
      if (Advance(node, byte, pos + 1)) return MatchResult::Match;
    }
    std::swap(current_, next_);
    ++pos;
  }
}

std::int32_t ThreadMatcher::NodeCount() const {
  return 2 * instructions_ + static_cast<std::int32_t>(program_->bytes.size());
}

ThreadMatcher::NodeKind ThreadMatcher::KindOf(std::int32_t node) const {
  CALVIX_ASSERT(node >= 0 && node < NodeCount());
  if (node < instructions_) return NodeKind::Instruction;
  return node < 2 * instructions_ ? NodeKind::SatisfiedRepeat : NodeKind::LiteralByte;
}

std::int32_t ThreadMatcher::SatisfiedRepeatNode(std::int32_t pc) const {
  CALVIX_ASSERT(program_->code[static_cast<std::size_t>(pc)].op == Op::RepeatByte);
  return instructions_ + pc;
}

std::int32_t ThreadMatcher::RepeatPcOf(std::int32_t node) const {
  CALVIX_ASSERT(KindOf(node) == NodeKind::SatisfiedRepeat);
  const std::int32_t pc = node - instructions_;
  CALVIX_ASSERT(program_->code[static_cast<std::size_t>(pc)].op == Op::RepeatByte);
  return pc;
}

// The byte must follow the first of its literal: the literal's instruction waits for that one.
std::int32_t ThreadMatcher::LiteralByteNode(std::int32_t poolOffset) const {
  const Program& program = *program_;
  CALVIX_ASSERT(poolOffset >= 0 && static_cast<std::size_t>(poolOffset) < program.bytes.size());
  [[maybe_unused]] const Inst& literal =
      program.code[static_cast<std::size_t>(program.literalPc[static_cast<std::size_t>(poolOffset)])];
  CALVIX_ASSERT(literal.op == Op::Str && literal.a < poolOffset && poolOffset < literal.a + literal.b);
  return 2 * instructions_ + poolOffset;
}

std::int32_t ThreadMatcher::PoolOffsetOf(std::int32_t node) const {
  CALVIX_ASSERT(KindOf(node) == NodeKind::LiteralByte);
  return node - 2 * instructions_;
}

void ThreadMatcher::BeginSearch(const Program& program, std::string_view text) {
  CALVIX_ASSERT(program.threadable);
  CALVIX_ASSERT(!startKnown_ || program_ == &program);  // what was learnt holds for one program only
  program_ = &program;
  text_ = text;
  size_ = static_cast<std::int32_t>(text.size());
  instructions_ = static_cast<std::int32_t>(program.code.size());
  const auto nodes = static_cast<std::size_t>(NodeCount());
  if (visited_.size() < nodes) {
    visited_.resize(nodes, 0);
    consumer_.resize(nodes, 0);
  }
  // Each offset of each call gets a stamp of its own; when they run out, every mark is cleared.
  const auto needed = static_cast<std::uint64_t>(text.size()) + 2;
  if (static_cast<std::uint64_t>(stamp_) + needed >= std::numeric_limits<std::uint32_t>::max()) {
    std::fill(visited_.begin(), visited_.end(), 0);
    std::fill(consumer_.begin(), consumer_.end(), 0);
    stamp_ = 0;
  }
  stampBase_ = stamp_ + 1;
  if (!startKnown_) {
    stamp_ = stampBase_++;
    EnterOffset(0);
    LearnStart();
  }
}

// The threads a start opens are the same at every offset unless an end anchor or a negation is
// met on the way: then they are found once, and kept by the byte that each can take.
void ThreadMatcher::LearnStart() {
  startKnown_ = true;
  stampBase_ = stamp_ + 1;
  std::vector<std::int32_t> consumers;
  positionDependent_ = false;
  startMatches_ = Close({0, 0}, 0, consumers);
  startByByte_.clear();
  if (positionDependent_) return;
  std::vector<std::vector<std::int32_t>> byByte(256);
  std::size_t entries = 0;
  for (const std::int32_t node : consumers) {
    const ByteSet accepted = AcceptedBytes(node);
    entries += accepted.count();
    if (entries > kStartTableMaxEntries) return;
    for (std::size_t byte = 0; byte < 256; ++byte) {
      if (accepted[byte]) byByte[byte].push_back(node);
    }
  }
  startByByte_ = std::move(byByte);
}

ByteSet ThreadMatcher::AcceptedBytes(std::int32_t node) const {
  const Program& program = *program_;
  // A start's threads wait at instructions or at repetitions: a literal's later byte needs its
  // first one consumed.
  if (KindOf(node) == NodeKind::SatisfiedRepeat)
    return program.classes[static_cast<std::size_t>(program.code[static_cast<std::size_t>(RepeatPcOf(node))].a)];
  CALVIX_ASSERT(KindOf(node) == NodeKind::Instruction);
  const Inst& inst = program.code[static_cast<std::size_t>(node)];
  switch (inst.op) {
    case Op::Str:
      return ByteSet().set(Byte(program.bytes[static_cast<std::size_t>(inst.a)]));
    case Op::Any:
      return AllBytes();
    default:
      CALVIX_ASSERT(inst.op == Op::Class || inst.op == Op::RepeatByte);
      return program.classes[static_cast<std::size_t>(inst.a)];
  }
}

// Opens the threads of an attempt at pos; true when it matches without consuming anything.
bool ThreadMatcher::Start(std::int32_t pos) {
  if (startByByte_.empty()) return Close({0, 0}, pos, current_);
  if (startMatches_) return true;
  if (pos == size_) return false;
  for (const std::int32_t node : startByByte_[Byte(text_[static_cast<std::size_t>(pos)])]) AddConsumer(node, current_);
  return false;
}

void ThreadMatcher::EnterOffset(std::int32_t pos) {
  stamp_ = stampBase_ + static_cast<std::uint32_t>(pos);
  if (!visitedWithBits_.empty()) visitedWithBits_.clear();
}

// The end offset of a non-empty text is never a start offset; a start needs a byte that the
// program can begin with, unless it can begin without one.
bool ThreadMatcher::StartAllowed(std::int32_t pos) const {
  if (program_->anchored && pos > 0) return false;
  if (pos == size_) return size_ == 0;
  const Reach& reach = program_->reach;
  return reach.passes || reach.first[Byte(text_[static_cast<std::size_t>(pos)])];
}

bool ThreadMatcher::FirstVisit(const State& state) {
  if (state.loopsStartedHere != 0) return visitedWithBits_.insert(state).second;
  std::uint32_t& stamp = visited_[static_cast<std::size_t>(state.node)];
  if (stamp == stamp_) return false;
  stamp = stamp_;
  return true;
}

void ThreadMatcher::AddConsumer(std::int32_t node, std::vector<std::int32_t>& into) {
  CALVIX_ASSERT(KindOf(node) != NodeKind::Instruction ||
                IsConsumingInstruction(program_->code[static_cast<std::size_t>(node)].op));
  std::uint32_t& stamp = consumer_[static_cast<std::size_t>(node)];
  if (stamp == stamp_) return;
  stamp = stamp_;
  into.push_back(node);
}

// Follows every path from `from` that consumes nothing, at offset pos, and lists the threads
// that wait for a byte there. True when a path reaches Match.
bool ThreadMatcher::Close(State from, std::int32_t pos, std::vector<std::int32_t>& into) {
  const Program& program = *program_;
  work_.assign(1, from);
  while (!work_.empty()) {
    const State state = work_.back();
    work_.pop_back();
    if (!FirstVisit(state)) continue;
    const std::int32_t node = state.node;
    const std::uint64_t bits = state.loopsStartedHere;
    const NodeKind kind = KindOf(node);
    if (kind == NodeKind::LiteralByte) {  // inside a literal: only its next byte will do
      AddConsumer(node, into);
      continue;
    }
    if (kind == NodeKind::SatisfiedRepeat) {  // it may take more bytes, or go on
      AddConsumer(node, into);
      work_.push_back({RepeatPcOf(node) + 1, bits});
      continue;
    }
    const Inst& inst = program.code[static_cast<std::size_t>(node)];
    const auto bit = [&](std::int32_t reg) -> std::uint64_t {
      const std::int32_t index = program.emptyLoopBit[static_cast<std::size_t>(reg)];
      CALVIX_ASSERT(index < kThreadMaxEmptyLoops);
      return index < 0 ? 0 : std::uint64_t{1} << index;
    };
    switch (inst.op) {
      case Op::Str:
      case Op::Any:
      case Op::Class:
        AddConsumer(node, into);
        break;
      case Op::RepeatByte:
        AddConsumer(node, into);
        if ((inst.b & kRepeatAtLeastOne) == 0) work_.push_back({node + 1, bits});
        break;
      case Op::End:
        positionDependent_ = true;
        if (pos == size_) work_.push_back({node + 1, bits});
        break;
      case Op::Split:
        work_.push_back({inst.b, bits});
        work_.push_back({inst.a, bits});
        break;
      case Op::Jmp:
        work_.push_back({inst.a, bits});
        break;
      case Op::SetFirst:
        work_.push_back({node + 1, bits & ~bit(inst.a)});
        break;
      case Op::SavePos:
        work_.push_back({node + 1, bits | bit(inst.a)});
        break;
      case Op::Progress:
        if ((bits & bit(inst.a)) == 0) work_.push_back({node + 1, bits});
        break;
      case Op::NegBegin:
        positionDependent_ = true;
        if (!StraightItemMatches(node + 1, pos)) work_.push_back({inst.a, bits});
        break;
      case Op::Match:
        return true;
      case Op::CapOpen:
      case Op::CapClose:
      case Op::BackRef:
      case Op::NegEnd:
        // Never reached: such programs are not threadable, and negated items are checked in place.
        CALVIX_ASSERT(!"an instruction the thread matcher never enters");
        break;
    }
  }
  return false;
}

// Moves one waiting thread over the byte; pos is the offset after it.
bool ThreadMatcher::Advance(std::int32_t node, unsigned char byte, std::int32_t pos) {
  const Program& program = *program_;
  const NodeKind kind = KindOf(node);
  if (kind == NodeKind::LiteralByte) {
    const std::int32_t at = PoolOffsetOf(node);
    if (Byte(program.bytes[static_cast<std::size_t>(at)]) != byte) return false;
    const std::int32_t literalPc = program.literalPc[static_cast<std::size_t>(at)];
    const Inst& literal = program.code[static_cast<std::size_t>(literalPc)];
    if (at + 1 < literal.a + literal.b) {
      AddConsumer(LiteralByteNode(at + 1), next_);
      return false;
    }
    return Close({literalPc + 1, 0}, pos, next_);
  }
  if (kind == NodeKind::SatisfiedRepeat) {
    const Inst& repeat = program.code[static_cast<std::size_t>(RepeatPcOf(node))];
    return InClass(repeat.a, byte) && Close({node, 0}, pos, next_);
  }
  const Inst& inst = program.code[static_cast<std::size_t>(node)];
  switch (inst.op) {
    case Op::Str:
      CALVIX_ASSERT(inst.b >= 1);
      if (Byte(program.bytes[static_cast<std::size_t>(inst.a)]) != byte) return false;
      if (inst.b > 1) {
        AddConsumer(LiteralByteNode(inst.a + 1), next_);
        return false;
      }
      return Close({node + 1, 0}, pos, next_);
    case Op::Any:
      return Close({node + 1, 0}, pos, next_);
    case Op::Class:
      return InClass(inst.a, byte) && Close({node + 1, 0}, pos, next_);
    case Op::RepeatByte:
      return InClass(inst.a, byte) && Close({SatisfiedRepeatNode(node), 0}, pos, next_);
    default:
      CALVIX_ASSERT(!"a thread waiting at an instruction that takes no byte");
      return false;
  }
}

bool ThreadMatcher::StraightItemMatches(std::int32_t pc, std::int32_t pos) const {
  const Program& program = *program_;
  for (;; ++pc) {
    const Inst& inst = program.code[static_cast<std::size_t>(pc)];
    const bool more = pos < size_;
    switch (inst.op) {
      case Op::NegEnd:
        return true;
      case Op::Str:
        if (size_ - pos < inst.b ||
            std::memcmp(text_.data() + pos, program.bytes.data() + inst.a, static_cast<std::size_t>(inst.b)) != 0)
          return false;
        pos += inst.b;
        break;
      case Op::Any:
        if (!more) return false;
        ++pos;
        break;
      case Op::Class:
        if (!more || !InClass(inst.a, Byte(text_[static_cast<std::size_t>(pos)]))) return false;
        ++pos;
        break;
      default:
        CALVIX_ASSERT(inst.op == Op::End);  // the thread matcher takes only straight negated items
        if (more) return false;
        break;
    }
  }
}

bool ThreadMatcher::InClass(std::int32_t index, unsigned char byte) const {
  return program_->classes[static_cast<std::size_t>(index)][byte];
}

}  // namespace calvix::pattern::detail
