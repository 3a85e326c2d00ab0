#include "pattern/Matcher.h"

#include "pattern/PatternLimits.h"
#include "platform/Invariant.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <list>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace calvix::pattern::detail {

namespace {

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return (a != 0 && b > kMax / a) ? kMax : a * b;
}

// A set of equally long keys of 32-bit words: open addressing over one pool of key words, so that
// remembering a state costs no allocation of its own. Erasing leaves a tombstone.
class StateSet {
 public:
  void Reset(std::size_t keyLength) {
    keyLength_ = keyLength;
    slots_.clear();
    words_.clear();
    used_ = 0;
  }

  bool Empty() const { return words_.empty(); }
  bool Full() const { return words_.size() + keyLength_ > kMatchMemoMaxWords; }

  // False when the key was already present.
  bool Insert(const std::vector<std::uint32_t>& key) {
    if ((used_ + 1) * 2 > slots_.size()) Rehash(std::max<std::size_t>(64, slots_.size() * 2));
    std::size_t slot = Find(key);
    if (slots_[slot] != kEmpty && slots_[slot] != kErased) return false;
    if (slots_[slot] == kEmpty) ++used_;
    slots_[slot] = static_cast<std::uint32_t>(words_.size() / keyLength_) + 1;
    words_.insert(words_.end(), key.begin(), key.end());
    return true;
  }

  void Erase(const std::vector<std::uint32_t>& key) {
    if (slots_.empty()) return;
    const std::size_t slot = Find(key);
    if (slots_[slot] != kEmpty) slots_[slot] = kErased;
  }

 private:
  static constexpr std::uint32_t kEmpty = 0;
  static constexpr std::uint32_t kErased = std::numeric_limits<std::uint32_t>::max();

  std::size_t Hash(const std::uint32_t* key) const {
    std::uint64_t hash = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < keyLength_; ++i) hash = (hash ^ key[i]) * 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(hash ^ (hash >> 31));
  }

  const std::uint32_t* KeyAt(std::uint32_t entry) const { return words_.data() + (entry - 1) * keyLength_; }

  // The slot holding `key`, or else the first free one on its probe path (a tombstone if any).
  std::size_t Find(const std::vector<std::uint32_t>& key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = Hash(key.data()) & mask;
    std::size_t firstErased = slots_.size();
    for (;; slot = (slot + 1) & mask) {
      const std::uint32_t entry = slots_[slot];
      if (entry == kEmpty) return firstErased < slots_.size() ? firstErased : slot;
      if (entry == kErased) {
        if (firstErased == slots_.size()) firstErased = slot;
      } else if (std::equal(key.begin(), key.end(), KeyAt(entry))) {
        return slot;
      }
    }
  }

  void Rehash(std::size_t size) {
    std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(size, kEmpty);
    used_ = 0;
    for (const std::uint32_t entry : old) {
      if (entry == kEmpty || entry == kErased) continue;
      std::size_t slot = Hash(KeyAt(entry)) & (size - 1);
      while (slots_[slot] != kEmpty) slot = (slot + 1) & (size - 1);
      slots_[slot] = entry;
      ++used_;
    }
  }

  std::size_t keyLength_ = 1;
  std::vector<std::uint32_t> slots_;  // 0: empty, kErased: tombstone, else key number + 1
  std::vector<std::uint32_t> words_;
  std::size_t used_ = 0;  // slots that are not empty, tombstones included
};

std::uint64_t MemoThreshold(const MemoTuning& tuning, std::size_t choicePoints, std::size_t textLength) {
  const std::uint64_t linear =
      SaturatingProduct(SaturatingProduct(tuning.stepsPerByteAndChoice, choicePoints), textLength + 1);
  return std::max<std::uint64_t>(linear + tuning.baseSteps, linear);
}

}  // namespace

// The hot paths are defined here, beside the class, so that the compiler may inline them freely.
class Matcher::Engine {
 public:
  explicit Engine(MemoTuning tuning) : tuning_(tuning) { stack_.reserve(256); }

  MatchResult Matches(const Program& program, std::string_view text, std::uint64_t budget);

 private:
  enum class Outcome { Failed, Matched, OutOfSteps };

  enum class EntryKind : std::uint8_t {
    Branch,           // a = pc, b = offset
    RepeatGreedy,     // a = pc of the RepeatByte, b = lowest end offset, c = next end offset to try
    RepeatLazy,       // a = pc of the RepeatByte, b = next end offset to try
    RestoreRegister,  // a = register, b = old value
    RestoreCapture,   // a = slot, b and c = old start and end
    RestoreOpen,      // a = slot, b = old start
    Barrier,          // a = pc after the negation, b = offset, c = state-log size at its start
  };

  struct Entry {
    EntryKind kind;
    std::int32_t a;
    std::int32_t b;
    std::int32_t c;
  };

  struct Capture {
    std::int32_t start = -1;  // -1: nothing recorded
    std::int32_t end = -1;
  };

  void BeginSearch(std::string_view text);
  std::size_t NextStart(std::size_t from) const;
  Outcome Attempt(std::size_t start);
  inline bool Step(const Inst& inst);
  inline bool Consume(bool ok, std::int32_t count);
  inline bool InClass(std::int32_t index, std::int32_t pos) const;
  inline bool ConsumeLiteral(const Inst& inst);
  bool ConsumeBackReference(std::int32_t slot);
  inline bool Split(const Inst& inst);
  inline bool Viable(std::int32_t pc) const;
  bool RepeatByte(const Inst& inst);
  bool ResumeAfterRepeat(std::int32_t repeatPc, std::int32_t end);
  bool NextRepeatEnd(Entry& entry);
  inline void SetRegister(std::int32_t reg, std::int32_t value);
  void OpenCapture(std::int32_t slot);
  void CloseCapture(std::int32_t slot);
  void EnterNegation(const Inst& inst);
  bool Backtrack();
  void CutToBarrier();
  void Restore(const Entry& entry);
  void LeaveBarrier();
  inline void Push(EntryKind kind, std::int32_t a, std::int32_t b, std::int32_t c = 0);
  void Grow();
  inline bool CountStep();
  bool RememberState(std::int32_t slot);
  void ForgetStatesSince(std::size_t logSize);

  const Program* program_ = nullptr;
  std::string_view text_;
  std::int32_t size_ = 0;
  std::int32_t pc_ = 0;
  std::int32_t pos_ = 0;
  std::vector<Entry> stack_;
  std::vector<std::int32_t> registers_;
  std::vector<Capture> captures_;
  std::vector<std::int32_t> openStarts_;

  MemoTuning tuning_;
  std::uint64_t memoAfterSteps_ = 0;
  std::uint64_t steps_ = 0;
  std::uint64_t work_ = 0;  // instructions executed and bytes scanned, against budget_
  std::uint64_t budget_ = kMatchStepBudget;
  bool memoActive_ = false;
  int openNegations_ = 0;
  // States seen to fail. States first reached inside a negation whose atom then matched may have
  // led to that match, so they are logged and forgotten again when the negation is cut.
  StateSet failedStates_;
  std::vector<std::vector<std::uint32_t>> stateLog_;
  std::vector<std::uint32_t> key_;
};

MatchResult Matcher::Engine::Matches(const Program& program, std::string_view text, std::uint64_t budget) {
  program_ = &program;
  budget_ = budget;
  // Offsets are 32-bit: a longer name cannot be matched, which is a failure, not "no match".
  if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) throw std::bad_alloc();
  BeginSearch(text);
  const auto answer = [](Outcome outcome) {
    if (outcome == Outcome::OutOfSteps) return MatchResult::BudgetExhausted;
    return outcome == Outcome::Matched ? MatchResult::Match : MatchResult::NoMatch;
  };
  if (program.anchored || text.empty()) return answer(Attempt(0));
  // The end offset of a non-empty text is never a start offset.
  for (std::size_t start = NextStart(0); start < text.size(); start = NextStart(start + 1)) {
    if (const Outcome outcome = Attempt(start); outcome != Outcome::Failed) return answer(outcome);
  }
  return MatchResult::NoMatch;
}

void Matcher::Engine::BeginSearch(std::string_view text) {
  text_ = text;
  size_ = static_cast<std::int32_t>(text.size());
  registers_.assign(static_cast<std::size_t>(program_->registers), 0);
  captures_.resize(static_cast<std::size_t>(program_->captures));
  openStarts_.resize(static_cast<std::size_t>(program_->captures));
  std::fill(captures_.begin(), captures_.end(), Capture{});
  std::fill(openStarts_.begin(), openStarts_.end(), -1);
  stack_.clear();  // a successful call leaves its choices behind
  openNegations_ = 0;
  stateLog_.clear();
  steps_ = 0;
  work_ = 0;
  memoAfterSteps_ = MemoThreshold(tuning_, program_->choicePoints, text.size());
  memoActive_ = false;
  if (!failedStates_.Empty()) failedStates_ = StateSet();  // gives the memory back
  failedStates_.Reset(3 + 3 * captures_.size());
}

std::size_t Matcher::Engine::NextStart(std::size_t from) const {
  const Reach& reach = program_->reach;
  if (reach.passes || from >= text_.size()) return from;
  if (program_->onlyFirstByte >= 0) {
    const void* found = std::memchr(text_.data() + from, program_->onlyFirstByte, text_.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data()) : text_.size();
  }
  while (from < text_.size() && !reach.first[Byte(text_[from])]) ++from;
  return from;
}

// Every attempt starts with no group recorded, so that nothing one start offset captured can leak
// into the next: a failed attempt has undone everything it recorded on its way back down the
// stack. Failed states stay remembered: without their captures, no offset can revive them.
Matcher::Engine::Outcome Matcher::Engine::Attempt(std::size_t start) {
  pc_ = 0;
  pos_ = static_cast<std::int32_t>(start);
  const Inst* code = program_->code.data();
  for (;;) {
    if (++work_ > budget_) return Outcome::OutOfSteps;
    const Inst& inst = code[pc_];
    if (inst.op == Op::Match) return Outcome::Matched;
    if (!Step(inst) && !Backtrack()) return Outcome::Failed;
  }
}

bool Matcher::Engine::Step(const Inst& inst) {
  switch (inst.op) {
    case Op::Str:
      return ConsumeLiteral(inst);
    case Op::Any:
      return Consume(pos_ < size_, 1);
    case Op::Class:
      return Consume(InClass(inst.a, pos_), 1);
    case Op::End:
      return Consume(pos_ == size_, 0);
    case Op::BackRef:
      return ConsumeBackReference(inst.a);
    case Op::CapOpen:
      OpenCapture(inst.a);
      break;
    case Op::CapClose:
      CloseCapture(inst.a);
      break;
    case Op::Split:
      return Split(inst);
    case Op::Jmp:
      pc_ = inst.a;
      return true;
    case Op::SetFirst:
      SetRegister(inst.a, kFirstPass);
      break;
    case Op::SavePos:
      SetRegister(inst.a, pos_);
      break;
    case Op::Progress:
      return Consume(registers_[static_cast<std::size_t>(inst.a)] != pos_, 0);
    case Op::RepeatByte:
      return RepeatByte(inst);
    case Op::NegBegin:
      EnterNegation(inst);
      return true;
    case Op::NegEnd:
      CutToBarrier();
      return false;
    case Op::Match:
      return true;
  }
  ++pc_;
  return true;
}

bool Matcher::Engine::Consume(bool ok, std::int32_t count) {
  if (!ok) return false;
  pos_ += count;
  ++pc_;
  return true;
}

bool Matcher::Engine::InClass(std::int32_t index, std::int32_t pos) const {
  return pos < size_ && program_->classes[static_cast<std::size_t>(index)][Byte(text_[static_cast<std::size_t>(pos)])];
}

bool Matcher::Engine::ConsumeLiteral(const Inst& inst) {
  const char* expected = program_->bytes.data() + inst.a;
  const bool ok = size_ - pos_ >= inst.b && text_[static_cast<std::size_t>(pos_)] == *expected &&
                  std::memcmp(text_.data() + pos_, expected, static_cast<std::size_t>(inst.b)) == 0;
  return Consume(ok, inst.b);
}

// The text is already folded in case-insensitive mode, so plain comparison folds case too.
bool Matcher::Engine::ConsumeBackReference(std::int32_t slot) {
  const Capture capture = captures_[static_cast<std::size_t>(slot)];
  const std::int32_t length = capture.end - capture.start;
  if (capture.start < 0 || length == 0) return Consume(true, 0);  // an empty text may have no bytes at all
  const bool ok = size_ - pos_ >= length &&
                  std::memcmp(text_.data() + pos_, text_.data() + capture.start, static_cast<std::size_t>(length)) == 0;
  return Consume(ok, length);
}

// A path whose first instruction needs a byte other than the one here is not tried at all.
bool Matcher::Engine::Split(const Inst& inst) {
  if (CountStep() && inst.c >= 0 && !RememberState(inst.c)) return false;
  const bool primary = Viable(inst.a);
  const bool alternative = Viable(inst.b);
  if (primary && alternative) Push(EntryKind::Branch, inst.b, pos_);
  pc_ = primary ? inst.a : inst.b;
  return primary || alternative;
}

bool Matcher::Engine::Viable(std::int32_t pc) const {
  const Continuation& next = program_->reachAt[static_cast<std::size_t>(pc)];
  if (pos_ >= size_) return next.atEnd;
  return next.reach.passes || next.reach.first[Byte(text_[static_cast<std::size_t>(pos_)])];
}

// Greedy: take the whole run, then give bytes back one at a time. Lazy: take the minimum, then
// one more byte at a time.
bool Matcher::Engine::RepeatByte(const Inst& inst) {
  const std::int32_t least = pos_ + ((inst.b & kRepeatAtLeastOne) != 0 ? 1 : 0);
  if ((inst.b & (kRepeatLazy | kRepeatWholeRun)) == kRepeatLazy) {
    if (least > pos_ && !InClass(inst.a, pos_)) return false;
    Push(EntryKind::RepeatLazy, pc_, least + 1);
    return ResumeAfterRepeat(pc_, least);
  }
  std::int32_t end = pos_;
  while (InClass(inst.a, end)) ++end;
  work_ += static_cast<std::uint64_t>(end - pos_);
  if (end < least) return false;
  if (end > least && (inst.b & kRepeatWholeRun) == 0) Push(EntryKind::RepeatGreedy, pc_, least, end - 1);
  return ResumeAfterRepeat(pc_, end);
}

bool Matcher::Engine::ResumeAfterRepeat(std::int32_t repeatPc, std::int32_t end) {
  pc_ = repeatPc;
  pos_ = end;
  const std::int32_t slot = program_->code[static_cast<std::size_t>(repeatPc)].c;
  if (CountStep() && slot >= 0 && !RememberState(slot)) return false;
  pc_ = repeatPc + 1;
  return true;
}

// Moves a repetition entry to its next end offset; false (entry gone) when it has none left.
bool Matcher::Engine::NextRepeatEnd(Entry& entry) {
  const std::int32_t repeatPc = entry.a;
  std::int32_t end = 0;
  if (entry.kind == EntryKind::RepeatGreedy) {
    end = entry.c--;
    if (entry.c < entry.b) stack_.pop_back();
  } else {
    end = entry.b;
    if (!InClass(program_->code[static_cast<std::size_t>(repeatPc)].a, end - 1)) {
      stack_.pop_back();
      return false;
    }
    ++entry.b;
  }
  return ResumeAfterRepeat(repeatPc, end);
}

void Matcher::Engine::SetRegister(std::int32_t reg, std::int32_t value) {
  std::int32_t& slot = registers_[static_cast<std::size_t>(reg)];
  Push(EntryKind::RestoreRegister, reg, slot);
  slot = value;
}

void Matcher::Engine::OpenCapture(std::int32_t slot) {
  std::int32_t& start = openStarts_[static_cast<std::size_t>(slot)];
  Push(EntryKind::RestoreOpen, slot, start);
  start = pos_;
}

void Matcher::Engine::CloseCapture(std::int32_t slot) {
  Capture& capture = captures_[static_cast<std::size_t>(slot)];
  Push(EntryKind::RestoreCapture, slot, capture.start, capture.end);
  capture = {openStarts_[static_cast<std::size_t>(slot)], pos_};
}

void Matcher::Engine::EnterNegation(const Inst& inst) {
  Push(EntryKind::Barrier, inst.a, pos_, static_cast<std::int32_t>(stateLog_.size()));
  ++openNegations_;
  ++pc_;
}

bool Matcher::Engine::Backtrack() {
  while (!stack_.empty()) {
    Entry& entry = stack_.back();
    switch (entry.kind) {
      case EntryKind::Branch:
      case EntryKind::Barrier:
        pc_ = entry.a;
        pos_ = entry.b;
        // Reaching a barrier means the negated atom could not match: the negation holds.
        if (entry.kind == EntryKind::Barrier) LeaveBarrier();
        stack_.pop_back();
        return true;
      case EntryKind::RepeatGreedy:
      case EntryKind::RepeatLazy:
        if (NextRepeatEnd(entry)) return true;
        break;
      default:
        Restore(entry);
        stack_.pop_back();
        break;
    }
  }
  return false;
}

// The negated atom matched: drop its remaining choices and undo what it recorded.
void Matcher::Engine::CutToBarrier() {
  while (!stack_.empty()) {
    const Entry entry = stack_.back();
    stack_.pop_back();
    if (entry.kind == EntryKind::Barrier) {
      ForgetStatesSince(static_cast<std::size_t>(entry.c));
      LeaveBarrier();
      return;
    }
    Restore(entry);
  }
  CALVIX_ASSERT(!"a negation's end met without its barrier on the stack");
}

void Matcher::Engine::Restore(const Entry& entry) {
  const auto index = static_cast<std::size_t>(entry.a);
  switch (entry.kind) {
    case EntryKind::RestoreRegister:
      registers_[index] = entry.b;
      break;
    case EntryKind::RestoreCapture:
      captures_[index] = {entry.b, entry.c};
      break;
    case EntryKind::RestoreOpen:
      openStarts_[index] = entry.b;
      break;
    default:
      break;  // choices restore nothing
  }
}

void Matcher::Engine::LeaveBarrier() {
  CALVIX_ASSERT(openNegations_ > 0);
  if (--openNegations_ == 0) stateLog_.clear();
}

void Matcher::Engine::Push(EntryKind kind, std::int32_t a, std::int32_t b, std::int32_t c) {
  if (stack_.size() == stack_.capacity()) Grow();
  stack_.push_back(Entry{kind, a, b, c});
}

void Matcher::Engine::Grow() {
  if (stack_.capacity() >= kMatchStackMaxEntries) throw std::bad_alloc();
  stack_.reserve(std::min(stack_.capacity() * 2 + 2, kMatchStackMaxEntries));
}

// Counts a choice point; true while failed states are being remembered.
bool Matcher::Engine::CountStep() {
  if (!memoActive_ && program_->memoAllowed && ++steps_ > memoAfterSteps_) memoActive_ = true;
  return memoActive_;
}

// Without back-references the rest of a match depends only on the choice point, the offset and
// which live loops began their iteration here; the captures that back-references read are added.
bool Matcher::Engine::RememberState(std::int32_t slot) {
  key_.clear();
  key_.push_back(static_cast<std::uint32_t>(pc_));
  key_.push_back(static_cast<std::uint32_t>(pos_));
  std::uint32_t loopsStartedHere = 0;
  const std::vector<std::int32_t>& loops = program_->memoLoops[static_cast<std::size_t>(slot)];
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if (registers_[static_cast<std::size_t>(loops[i])] == pos_) loopsStartedHere |= 1u << i;
  }
  key_.push_back(loopsStartedHere);
  for (std::size_t i = 0; i < captures_.size(); ++i) {
    key_.push_back(static_cast<std::uint32_t>(captures_[i].start + 1));
    key_.push_back(static_cast<std::uint32_t>(captures_[i].end + 1));
    key_.push_back(static_cast<std::uint32_t>(openStarts_[i] + 1));
  }
  if (failedStates_.Full()) return true;  // the cap is reached: go on without remembering
  if (!failedStates_.Insert(key_)) return false;
  if (openNegations_ > 0) stateLog_.push_back(key_);
  return true;
}

void Matcher::Engine::ForgetStatesSince(std::size_t logSize) {
  while (stateLog_.size() > logSize) {
    failedStates_.Erase(stateLog_.back());
    stateLog_.pop_back();
  }
}

Matcher::Matcher(MemoTuning tuning) : engine_(std::make_unique<Engine>(tuning)) {}
Matcher::~Matcher() = default;

MatchResult Matcher::Matches(const Program& program, std::string_view text, std::uint64_t budget) {
  return engine_->Matches(program, text, budget);
}

}  // namespace calvix::pattern::detail
