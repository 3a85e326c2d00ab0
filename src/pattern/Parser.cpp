#include "pattern/Parser.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Invariant.h"

namespace calvix::pattern::detail {

namespace {

// Each alternative is parenthesised because the bar joins single items only.
const char* AbbreviationDefinition(char letter) {
  switch (letter) {
    case 'a':
      return "([a-zA-Z0-9])";
    case 'b':
      return "([ \\t])";
    case 'c':
      return "([a-zA-Z])";
    case 'd':
      return "([0-9])";
    case 'h':
      return "([0-9a-fA-F])";
    case 'n':
      return "((\r)|(\r?\n))";
    case 'q':
      return "((\"[^\"]*\")|('[^']*'))";
    case 'w':
      return "([a-zA-Z]+)";
    case 'z':
      return "([0-9]+)";
    default:
      return nullptr;
  }
}

// ---- Fragment construction --------------------------------------------------------------------

Fragment Single(Inst inst, EmptyMark mark, Reach reach) {
  Fragment fragment;
  fragment.code.push_back(inst);
  fragment.mark = mark;
  fragment.reach = std::move(reach);
  return fragment;
}

Fragment MakeLiteral(char byte, EmptyMark mark, Tables& tables) {
  tables.literals.emplace_back(1, byte);
  const auto index = static_cast<std::int32_t>(tables.literals.size() - 1);
  return Single({Op::Str, index}, mark, {ByteSet().set(Byte(byte)), false});
}

Fragment MakeClass(const ByteSet& members, Tables& tables) {
  tables.classes.push_back(members);
  const auto index = static_cast<std::int32_t>(tables.classes.size() - 1);
  return Single({Op::Class, index}, kNeverEmpty, {members, false});
}

bool IsPlainLiteral(const Fragment& fragment) {
  return fragment.code.size() == 1 && fragment.code.front().op == Op::Str;
}

void Negate(Fragment& atom) {
  atom.code.push_front({Op::NegBegin, Length(atom.code) + 2});
  atom.code.push_back({Op::NegEnd});
  atom.reach = Reach{};  // consumes nothing, whatever the atom needs
}

// Split(0) Body(1..n) Progress(n+1) Jmp->0 SavePos(n+3) Jmp->1, exit at n+5.
void RepeatZeroOrMore(Fragment& atom, std::int32_t reg, bool lazy) {
  const std::int32_t n = Length(atom.code);
  const std::int32_t enter = n + 3;
  const std::int32_t leave = n + 5;
  atom.code.push_front({Op::Split, lazy ? leave : enter, lazy ? enter : leave, reg});
  atom.code.push_back({Op::Progress, reg});
  atom.code.push_back({Op::Jmp, -(n + 2)});
  atom.code.push_back({Op::SavePos, reg});
  atom.code.push_back({Op::Jmp, -(n + 3)});
  atom.mark = kAlwaysEmpty;
  atom.reach.passes = true;
}

// SetFirst(0) Body(1..n) Progress(n+1) Split(n+2) SavePos(n+3) Jmp->1, exit at n+5. The body is
// laid down once, so both the required pass and the repetitions record into the same groups.
void RepeatOneOrMore(Fragment& atom, std::int32_t reg, bool lazy) {
  const std::int32_t n = Length(atom.code);
  atom.code.push_front({Op::SetFirst, reg});
  atom.code.push_back({Op::Progress, reg});
  atom.code.push_back({Op::Split, lazy ? 3 : 1, lazy ? 1 : 3});
  atom.code.push_back({Op::SavePos, reg});
  atom.code.push_back({Op::Jmp, -(n + 3)});
  if (lazy) atom.mark = kAlwaysEmpty;
}

// The bytes an atom may consume when it always consumes exactly one.
std::optional<ByteSet> SingleByteMembers(const Fragment& atom, const Tables& tables) {
  if (atom.code.size() != 1) return std::nullopt;
  const Inst& inst = atom.code.front();
  const auto index = static_cast<std::size_t>(inst.a);
  switch (inst.op) {
    case Op::Class:
      return tables.classes[index];
    case Op::Any:
      return AllBytes();
    case Op::Str:
      if (tables.literals[index].size() != 1) return std::nullopt;
      return ByteSet().set(Byte(tables.literals[index][0]));
    default:
      return std::nullopt;
  }
}

// A repetition of one byte at a time always progresses and records nothing, so it needs no loop
// machinery: one instruction takes the whole run and gives bytes back on backtracking.
bool RepeatSingleByte(Fragment& atom, bool atLeastOne, bool lazy, Tables& tables) {
  const std::optional<ByteSet> members = SingleByteMembers(atom, tables);
  if (!members) return false;
  tables.classes.push_back(*members);
  const auto index = static_cast<std::int32_t>(tables.classes.size() - 1);
  const std::int32_t flags = (atLeastOne ? kRepeatAtLeastOne : 0) | (lazy ? kRepeatLazy : 0);
  atom.code.front() = Inst{Op::RepeatByte, index, flags};
  if (!atLeastOne || lazy) atom.mark = kAlwaysEmpty;
  if (!atLeastOne) atom.reach.passes = true;
  return true;
}

void MakeOptional(Fragment& atom, bool lazy) {
  const std::int32_t skip = Length(atom.code) + 1;
  atom.code.push_front({Op::Split, lazy ? skip : 1, lazy ? 1 : skip});
  atom.mark = kAlwaysEmpty;
  atom.reach.passes = true;
}

// Which side of the bar starts from which value is open; both start from the value the
// alternation itself starts from, as both begin at the same offset.
Fragment JoinAlternatives(std::vector<Fragment>& alternatives) {
  std::int32_t total = 0;
  for (const Fragment& alternative : alternatives) total += Length(alternative.code) + 2;
  total -= 2;
  Fragment joined;
  joined.mark = kNeverEmpty;
  joined.reach = {ByteSet(), false};
  std::int32_t index = 0;
  for (std::size_t i = 0; i < alternatives.size(); ++i) {
    Fragment& alternative = alternatives[i];
    joined.mark = {joined.mark.ifNo || alternative.mark.ifNo, joined.mark.ifYes || alternative.mark.ifYes};
    joined.reach = {joined.reach.first | alternative.reach.first, joined.reach.passes || alternative.reach.passes};
    const std::int32_t n = Length(alternative.code);
    const bool last = i + 1 == alternatives.size();
    if (!last) joined.code.push_back({Op::Split, 1, n + 2});
    joined.code.splice(joined.code.end(), alternative.code);
    if (!last) joined.code.push_back({Op::Jmp, total - (index + n + 1)});
    index += n + 2;
  }
  return joined;
}

// ---- Sequences --------------------------------------------------------------------------------

class SequenceBuilder {
 public:
  void Append(Fragment item, Tables& tables) {
    AddMark(item.mark);
    AddReach(item.reach);
    const bool plainLiteral = IsPlainLiteral(item);
    if (plainLiteral && lastWasPlainLiteral_) {
      tables.literals[static_cast<std::size_t>(code_.back().a)] +=
          tables.literals[static_cast<std::size_t>(item.code.front().a)];
    } else {
      code_.splice(code_.end(), item.code);
    }
    lastWasPlainLiteral_ = plainLiteral;
    ++items_;
  }

  Fragment Take() {
    Fragment sequence;
    sequence.code = std::move(code_);
    sequence.mark = items_ == 0 ? kKeepsStart : mark_;
    sequence.reach = reach_;
    return sequence;
  }

 private:
  // The first item starts from the sequence's own value, every later one from "yes".
  void AddMark(EmptyMark mark) {
    if (items_ == 0) {
      mark_ = mark;
      return;
    }
    mark_ = {mark_.ifNo && mark.ifYes, mark_.ifYes && mark.ifYes};
  }

  void AddReach(const Reach& reach) {
    if (!reach_.passes) return;
    reach_.first |= reach.first;
    reach_.passes = reach.passes;
  }

  Code code_;
  EmptyMark mark_ = kKeepsStart;
  Reach reach_;
  std::size_t items_ = 0;
  bool lastWasPlainLiteral_ = false;
};

// ---- Parser -----------------------------------------------------------------------------------

class Parser {
 public:
  Parser(std::string_view text, Tables& tables, bool endAnchorAllowed)
      : text_(text), tables_(tables), endAnchorAllowed_(endAnchorAllowed) {}

  PatternError Parse(Fragment& result);

 private:
  enum class FrameKind { Top, Group, Capture };

  // One open sequence: the whole expression, or the inside of a "(" or "{" not yet closed.
  struct Frame {
    explicit Frame(FrameKind frameKind) : kind(frameKind) {}

    FrameKind kind;
    std::int32_t group = -1;
    SequenceBuilder sequence;
    std::vector<Fragment> alternatives;  // items joined by bars so far
    int pendingNegations = 0;
  };

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }
  bool AtSequenceEnd() const;
  PatternError ParseItemStart();
  void OpenGroup(FrameKind kind);
  PatternError CloseGroup();
  PatternError ParseAtom(Fragment& atom);
  PatternError ParseClass(Fragment& atom);
  PatternError ParseClassMember(ByteSet& members);
  PatternError ParseEscape(Fragment& atom);
  PatternError ParseBackReference(Fragment& atom);
  PatternError ParseAbbreviation(const char* definition, Fragment& atom);
  PatternError FinishAtom(Fragment atom);
  PatternError ApplyQuantifier(Fragment& atom);

  std::string_view text_;
  Tables& tables_;
  bool endAnchorAllowed_;
  std::size_t pos_ = 0;
  std::vector<Frame> frames_;
};

PatternError Parser::Parse(Fragment& result) {
  frames_.emplace_back(FrameKind::Top);
  for (;;) {
    if (!AtSequenceEnd()) {
      if (const PatternError error = ParseItemStart(); error != PatternError::Success) return error;
    } else if (frames_.back().pendingNegations > 0) {
      // "!" with no atom after it negates the empty atom, which always matches.
      if (const PatternError error = FinishAtom(Fragment{}); error != PatternError::Success) return error;
    } else if (frames_.size() == 1) {
      // At the top level a closer ends the expression; what follows it is ignored.
      result = frames_.back().sequence.Take();
      return PatternError::Success;
    } else if (const PatternError error = CloseGroup(); error != PatternError::Success) {
      return error;
    }
  }
}

bool Parser::AtSequenceEnd() const {
  if (AtEnd()) return true;
  const char c = Peek();
  return c == '}' || c == ']' || c == ')';
}

PatternError Parser::ParseItemStart() {
  switch (Peek()) {
    case '!':
      ++pos_;
      ++frames_.back().pendingNegations;
      return PatternError::Success;
    case '(':
      ++pos_;
      OpenGroup(FrameKind::Group);
      return PatternError::Success;
    case '{':
      ++pos_;
      OpenGroup(FrameKind::Capture);
      return PatternError::Success;
    default: {
      Fragment atom;
      if (const PatternError error = ParseAtom(atom); error != PatternError::Success) return error;
      return FinishAtom(std::move(atom));
    }
  }
}

void Parser::OpenGroup(FrameKind kind) {
  Frame frame(kind);
  if (kind == FrameKind::Capture) {
    frame.group = static_cast<std::int32_t>(tables_.referenced.size());
    tables_.referenced.push_back(false);
  }
  frames_.push_back(std::move(frame));
}

PatternError Parser::CloseGroup() {
  Frame& frame = frames_.back();
  const bool capture = frame.kind == FrameKind::Capture;
  if (AtEnd() || Peek() != (capture ? '}' : ')')) {
    return capture ? PatternError::BraceExpected : PatternError::ParenExpected;
  }
  ++pos_;
  Fragment group = frame.sequence.Take();
  const std::int32_t number = frame.group;
  frames_.pop_back();
  if (capture) {
    group.code.push_front({Op::CapOpen, number});
    group.code.push_back({Op::CapClose, number});
  }
  return FinishAtom(std::move(group));
}

PatternError Parser::ParseAtom(Fragment& atom) {
  const char c = Peek();
  ++pos_;
  switch (c) {
    case '.':
      atom = Single({Op::Any}, kNeverEmpty, {AllBytes(), false});
      return PatternError::Success;
    case '[':
      return ParseClass(atom);
    case '\\':
      return ParseEscape(atom);
    default:
      break;
  }
  if (c == '$' && endAnchorAllowed_ && AtEnd()) {
    atom = Single({Op::End}, kNeverEmpty, {ByteSet(), false});
  } else {
    atom = MakeLiteral(c, kNeverEmpty, tables_);
  }
  return PatternError::Success;
}

PatternError Parser::ParseClass(Fragment& atom) {
  const bool negated = !AtEnd() && Peek() == '^';
  if (negated) ++pos_;
  if (AtEnd()) return PatternError::BracketExpected;
  if (Peek() == ']') return PatternError::EmptyClass;
  ByteSet members;
  while (!AtEnd() && Peek() != ']') {
    if (const PatternError error = ParseClassMember(members); error != PatternError::Success) return error;
  }
  if (AtEnd()) return PatternError::BracketExpected;
  ++pos_;
  if (negated) members.flip();
  atom = MakeClass(members, tables_);
  return PatternError::Success;
}

// Bytes above 0x7F are plain values: a range covers the unsigned values between its ends.
PatternError Parser::ParseClassMember(ByteSet& members) {
  unsigned char low = Byte(Peek());
  ++pos_;
  if (low == '\\') {
    if (AtEnd()) return PatternError::BracketExpected;  // the class is left open
    low = Peek() == 't' ? '\t' : Byte(Peek());
    ++pos_;
  }
  if (AtEnd() || Peek() != '-') {
    members.set(low);
    return PatternError::Success;
  }
  ++pos_;
  if (AtEnd() || Peek() == ']') return PatternError::BracketExpected;
  const unsigned char high = Byte(Peek());  // taken as written, a backslash included
  ++pos_;
  if (high < low) return PatternError::InvalidRange;
  for (unsigned value = low; value <= high; ++value) members.set(value);
  return PatternError::Success;
}

PatternError Parser::ParseEscape(Fragment& atom) {
  if (AtEnd()) return PatternError::TrailingBackslash;
  const char c = Peek();
  if (IsDigit(c)) return ParseBackReference(atom);
  ++pos_;
  if (const char* definition = AbbreviationDefinition(c)) return ParseAbbreviation(definition, atom);
  atom = MakeLiteral(c, kKeepsStart, tables_);
  return PatternError::Success;
}

// A group that is still open may be named; it then matches what the group recorded on an earlier
// pass, or nothing at first.
PatternError Parser::ParseBackReference(Fragment& atom) {
  constexpr std::int64_t kSaturated = 1'000'000'000;
  std::int64_t number = 0;
  for (; !AtEnd() && IsDigit(Peek()); ++pos_) number = std::min(number * 10 + (Peek() - '0'), kSaturated);
  if (number >= static_cast<std::int64_t>(tables_.referenced.size())) return PatternError::InvalidGroup;
  tables_.referenced[static_cast<std::size_t>(number)] = true;
  atom = Single({Op::BackRef, static_cast<std::int32_t>(number)}, kNeverEmpty, {AllBytes(), true});
  return PatternError::Success;
}

PatternError Parser::ParseAbbreviation(const char* definition, Fragment& atom) {
  try {
    Parser inner(definition, tables_, false);
    if (inner.Parse(atom) != PatternError::Success) return PatternError::AbbreviationFailed;
  } catch (const std::bad_alloc&) {
    return PatternError::AbbreviationFailed;
  }
  atom.mark = kNeverEmpty;
  return PatternError::Success;
}

PatternError Parser::FinishAtom(Fragment atom) {
  Frame& frame = frames_.back();
  for (; frame.pendingNegations > 0; --frame.pendingNegations) Negate(atom);
  if (const PatternError error = ApplyQuantifier(atom); error != PatternError::Success) return error;
  if (!AtEnd() && Peek() == '|') {
    ++pos_;
    frame.alternatives.push_back(std::move(atom));
    // A bar with no item after it drops the whole alternation, the items before it included.
    if (AtSequenceEnd()) frame.alternatives.clear();
    return PatternError::Success;
  }
  if (!frame.alternatives.empty()) {
    frame.alternatives.push_back(std::move(atom));
    atom = JoinAlternatives(frame.alternatives);
    frame.alternatives.clear();
  }
  frame.sequence.Append(std::move(atom), tables_);
  return PatternError::Success;
}

PatternError Parser::ApplyQuantifier(Fragment& atom) {
  if (AtEnd()) return PatternError::Success;
  const char quantifier = Peek();
  if (quantifier != '*' && quantifier != '+' && quantifier != '?') return PatternError::Success;
  ++pos_;
  const bool lazy = !AtEnd() && Peek() == '?';
  if (lazy) ++pos_;
  if (quantifier == '?') {
    MakeOptional(atom, lazy);
    return PatternError::Success;
  }
  if (atom.mark.ifNo) return PatternError::EmptyRepeat;
  if (RepeatSingleByte(atom, quantifier == '+', lazy, tables_)) return PatternError::Success;
  const std::int32_t reg = tables_.registers++;
  if (quantifier == '*') {
    RepeatZeroOrMore(atom, reg, lazy);
  } else {
    RepeatOneOrMore(atom, reg, lazy);
  }
  return PatternError::Success;
}

// ---- Assembly ---------------------------------------------------------------------------------

bool IsJump(Op op) { return op == Op::Split || op == Op::Jmp || op == Op::NegBegin; }

void MakeTargetsAbsolute(std::vector<Inst>& code) {
  for (std::size_t i = 0; i < code.size(); ++i) {
    Inst& inst = code[i];
    const auto here = static_cast<std::int32_t>(i);
    if (IsJump(inst.op)) inst.a += here;
    if (inst.op == Op::Split) inst.b += here;
  }
}

// Captures that no back-reference reads cannot change the answer, so their instructions go; the
// remaining groups get dense slots.
std::vector<Inst> DropUnreadCaptures(const std::vector<Inst>& code, const Tables& tables, std::int32_t& slots) {
  std::vector<std::int32_t> slotOf(tables.referenced.size(), -1);
  slots = 0;
  for (std::size_t group = 0; group < slotOf.size(); ++group) {
    if (tables.referenced[group]) slotOf[group] = slots++;
  }
  const auto dropped = [&](const Inst& inst) {
    return (inst.op == Op::CapOpen || inst.op == Op::CapClose) && slotOf[static_cast<std::size_t>(inst.a)] < 0;
  };
  std::vector<std::int32_t> newIndex(code.size() + 1);
  std::int32_t kept = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    newIndex[i] = kept;
    if (!dropped(code[i])) ++kept;
  }
  newIndex[code.size()] = kept;
  std::vector<Inst> result;
  result.reserve(static_cast<std::size_t>(kept));
  for (Inst inst : code) {
    if (dropped(inst)) continue;
    if (inst.op == Op::CapOpen || inst.op == Op::CapClose || inst.op == Op::BackRef) {
      inst.a = slotOf[static_cast<std::size_t>(inst.a)];
    }
    if (IsJump(inst.op)) inst.a = newIndex[static_cast<std::size_t>(inst.a)];
    if (inst.op == Op::Split) inst.b = newIndex[static_cast<std::size_t>(inst.b)];
    result.push_back(inst);
  }
  return result;
}

void PoolLiterals(const Tables& tables, Program& program) {
  for (Inst& inst : program.code) {
    if (inst.op != Op::Str) continue;
    const std::string& literal = tables.literals[static_cast<std::size_t>(inst.a)];
    inst.a = static_cast<std::int32_t>(program.bytes.size());
    inst.b = static_cast<std::int32_t>(literal.size());
    program.bytes += literal;
  }
}

// A loop register is read only between the loop's head and its Progress check. A split inside
// that range is remembered together with whether each such register equals the current offset,
// which is all the rest of the match can learn from it.
void AssignMemoSlots(Program& program) {
  const auto regs = static_cast<std::size_t>(program.registers);
  std::vector<std::int32_t> headOf(program.code.size(), -1);
  std::vector<std::size_t> progressAt(regs, 0);
  for (std::size_t i = 0; i < program.code.size(); ++i) {
    const Inst& inst = program.code[i];
    if (inst.op == Op::Split && inst.c >= 0) headOf[i] = inst.c;
    if (inst.op == Op::SetFirst) headOf[i] = inst.a;
    if (inst.op == Op::Progress) progressAt[static_cast<std::size_t>(inst.a)] = i;
  }
  std::vector<std::int32_t> live;  // loops nest, so the live ones form a stack
  for (std::size_t i = 0; i < program.code.size(); ++i) {
    while (!live.empty() && progressAt[static_cast<std::size_t>(live.back())] < i) live.pop_back();
    Inst& inst = program.code[i];
    if (inst.op == Op::Split || inst.op == Op::RepeatByte) {
      ++program.choicePoints;
      inst.c = -1;
      if (live.size() <= kMaxRememberedLoops) {
        inst.c = static_cast<std::int32_t>(program.memoLoops.size());
        program.memoLoops.push_back(live);
      }
    }
    if (headOf[i] >= 0) live.push_back(headOf[i]);
  }
  program.memoAllowed = program.captures <= kMaxRememberedCaptures;
}

Shortcut ShortcutFor(bool anchored, bool endAnchor, bool emptyText) {
  if (anchored) return endAnchor ? Shortcut::Equals : Shortcut::Prefix;
  // Unanchored, an end anchor alone meets only an empty name: a start offset is never the end
  // offset of a non-empty one.
  if (endAnchor) return emptyText ? Shortcut::Equals : Shortcut::Suffix;
  return Shortcut::Contains;
}

// An expression made only of bytes and forward choices between them, perhaps anchored at either
// end, needs no matcher: it matches when one of its few texts stands where the anchors say. Each
// path from the start to Match spells one text; every path must meet the same anchors.
void FindShortcut(Program& program) {
  struct Path {
    std::int32_t pc;
    std::string text;
    bool endAnchor;
  };
  std::vector<Path> pending{{0, {}, false}};
  std::vector<std::string> texts;
  std::optional<Shortcut> kind;
  while (!pending.empty()) {
    Path path = std::move(pending.back());
    pending.pop_back();
    for (;;) {
      const Inst& inst = program.code[static_cast<std::size_t>(path.pc)];
      if (inst.op == Op::Match) break;
      switch (inst.op) {
        case Op::End:
          path.endAnchor = true;
          ++path.pc;
          continue;
        case Op::Str:
          if (path.endAnchor) return;
          path.text.append(program.bytes, static_cast<std::size_t>(inst.a), static_cast<std::size_t>(inst.b));
          ++path.pc;
          continue;
        case Op::Jmp:
          if (inst.a <= path.pc) return;  // a loop
          path.pc = inst.a;
          continue;
        case Op::Split:
          if (inst.a <= path.pc || inst.b <= path.pc) return;
          if (texts.size() + pending.size() + 1 >= kMaxShortcutTexts) return;
          pending.push_back({inst.b, path.text, path.endAnchor});
          path.pc = inst.a;
          continue;
        default:
          return;
      }
    }
    const Shortcut pathKind = ShortcutFor(program.anchored, path.endAnchor, path.text.empty());
    if (kind && *kind != pathKind) return;
    kind = pathKind;
    texts.push_back(std::move(path.text));
  }
  program.shortcut = *kind;
  for (const std::string& text : texts) {
    if (text.empty())
      program.shortcutEmptyText = true;
    else
      program.shortcutFirst.set(Byte(text.front()));
  }
  program.shortcutTexts = std::move(texts);
}

// The longest run of bytes that lies on every path to Match: outside every span that a split, a
// forward jump or a negation can skip.
void FindRequiredBytes(Program& program) {
  const std::vector<Inst>& code = program.code;
  std::vector<int> depth(code.size() + 1, 0);
  for (std::size_t i = 0; i < code.size(); ++i) {
    const Inst& inst = code[i];
    if (!IsJump(inst.op)) continue;
    const std::int32_t reach = inst.op == Op::Split ? std::max(inst.a, inst.b) : inst.a;
    if (reach <= static_cast<std::int32_t>(i)) continue;
    ++depth[i];
    --depth[static_cast<std::size_t>(reach)];
  }
  int covered = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    covered += depth[i];
    const Inst& inst = code[i];
    if (covered == 0 && inst.op == Op::Str && static_cast<std::size_t>(inst.b) > program.required.size()) {
      program.required = program.bytes.substr(static_cast<std::size_t>(inst.a), static_cast<std::size_t>(inst.b));
    }
  }
}

bool operator==(const Continuation& left, const Continuation& right) {
  return left.atEnd == right.atEnd && left.reach.passes == right.reach.passes && left.reach.first == right.reach.first;
}

Continuation Union(const Continuation& left, const Continuation& right) {
  return {{left.reach.first | right.reach.first, left.reach.passes || right.reach.passes}, left.atEnd || right.atEnd};
}

Continuation Consuming(const ByteSet& first) { return {{first, false}, false}; }

// What matching from `pc` needs, given what is known so far for the instructions it goes on to.
// Reaching NegEnd ends a negated atom successfully, so it passes like Match.
Continuation ReachFrom(const Program& program, std::size_t pc) {
  const Inst& inst = program.code[pc];
  const auto at = [&](std::int32_t target) -> const Continuation& {
    return program.reachAt[static_cast<std::size_t>(target)];
  };
  const auto next = static_cast<std::int32_t>(pc + 1);
  switch (inst.op) {
    case Op::Str:
      return Consuming(ByteSet().set(Byte(program.bytes[static_cast<std::size_t>(inst.a)])));
    case Op::Any:
      return Consuming(AllBytes());
    case Op::Class:
      return Consuming(program.classes[static_cast<std::size_t>(inst.a)]);
    case Op::End:
      return {{ByteSet(), false}, true};
    case Op::BackRef:
      return {{AllBytes(), true}, true};
    case Op::Split:
      return Union(at(inst.a), at(inst.b));
    case Op::Jmp:
    case Op::NegBegin:
      return at(inst.a);
    case Op::RepeatByte: {
      const Continuation run = Consuming(program.classes[static_cast<std::size_t>(inst.a)]);
      return (inst.b & kRepeatAtLeastOne) != 0 ? run : Union(run, at(next));
    }
    case Op::NegEnd:
    case Op::Match:
      return {{ByteSet(), true}, true};
    default:
      return at(next);  // captures and loop bookkeeping consume nothing
  }
}

// The instructions whose reach ReachFrom reads.
void ForEachDependency(const Inst& inst, std::size_t pc, const std::function<void(std::size_t)>& visit) {
  switch (inst.op) {
    case Op::Split:
      visit(static_cast<std::size_t>(inst.a));
      visit(static_cast<std::size_t>(inst.b));
      return;
    case Op::Jmp:
    case Op::NegBegin:
      visit(static_cast<std::size_t>(inst.a));
      return;
    case Op::NegEnd:
    case Op::Match:
      return;
    default:
      visit(pc + 1);
      return;
  }
}

// A fixed point over the instruction graph. Each reach only grows, so every instruction is
// recomputed a bounded number of times, however deeply the loops nest.
void ComputeReaches(Program& program) {
  const std::size_t count = program.code.size();
  std::vector<std::vector<std::int32_t>> predecessors(count);
  for (std::size_t pc = 0; pc < count; ++pc) {
    ForEachDependency(program.code[pc], pc,
                      [&](std::size_t next) { predecessors[next].push_back(static_cast<std::int32_t>(pc)); });
  }
  program.reachAt.assign(count, Continuation{{ByteSet(), false}, false});
  std::vector<std::int32_t> work(count);
  std::vector<bool> queued(count, true);
  for (std::size_t i = 0; i < count; ++i) work[i] = static_cast<std::int32_t>(i);
  while (!work.empty()) {
    const auto pc = static_cast<std::size_t>(work.back());
    work.pop_back();
    queued[pc] = false;
    const Continuation reach = ReachFrom(program, pc);
    if (reach == program.reachAt[pc]) continue;
    program.reachAt[pc] = reach;
    for (const std::int32_t before : predecessors[pc]) {
      if (!queued[static_cast<std::size_t>(before)]) {
        queued[static_cast<std::size_t>(before)] = true;
        work.push_back(before);
      }
    }
  }
}

// Giving back bytes of a run is pointless when what follows must start with a byte that the run
// cannot hold: it would find such a byte there and fail.
void MarkWholeRuns(Program& program) {
  for (std::size_t pc = 0; pc < program.code.size(); ++pc) {
    Inst& inst = program.code[pc];
    if (inst.op != Op::RepeatByte) continue;
    const Reach& after = program.reachAt[pc + 1].reach;
    if (!after.passes && (after.first & program.classes[static_cast<std::size_t>(inst.a)]).none())
      inst.b |= kRepeatWholeRun;
  }
}

// What the matchers take for granted about a finished program.
void CheckProgram(const Program& program) {
  const auto size = static_cast<std::int32_t>(program.code.size());
  const auto inRange = [](std::int32_t value, std::size_t count) {
    return value >= 0 && static_cast<std::size_t>(value) < count;
  };
  const auto codeAt = [&](std::int32_t pc) { return program.code[static_cast<std::size_t>(pc)]; };
  const auto rememberedOrNot = [&](std::int32_t slot) { return slot == -1 || inRange(slot, program.memoLoops.size()); };
  CALVIX_ASSERT(size > 0 && program.code.back().op == Op::Match);
  CALVIX_ASSERT(program.reachAt.size() == program.code.size());
  CALVIX_ASSERT(program.captures >= 0 && program.registers >= 0);
  for (std::int32_t pc = 0; pc < size; ++pc) {
    const Inst& inst = codeAt(pc);
    switch (inst.op) {
      case Op::Str:
        CALVIX_ASSERT(inst.b >= 1 && inst.a >= 0 && static_cast<std::size_t>(inst.a + inst.b) <= program.bytes.size());
        break;
      case Op::Class:
        CALVIX_ASSERT(inRange(inst.a, program.classes.size()));
        break;
      case Op::RepeatByte:
        CALVIX_ASSERT(inRange(inst.a, program.classes.size()) && rememberedOrNot(inst.c));
        break;
      case Op::BackRef:
      case Op::CapOpen:
      case Op::CapClose:
        CALVIX_ASSERT(inRange(inst.a, static_cast<std::size_t>(program.captures)));
        break;
      case Op::Split:  // targets are absolute now
        CALVIX_ASSERT(inRange(inst.a, program.code.size()) && inRange(inst.b, program.code.size()));
        CALVIX_ASSERT(rememberedOrNot(inst.c));
        break;
      case Op::Jmp:
        CALVIX_ASSERT(inRange(inst.a, program.code.size()));
        break;
      case Op::NegBegin:  // goes on right after its NegEnd
        CALVIX_ASSERT(inst.a > pc + 1 && inst.a < size && codeAt(inst.a - 1).op == Op::NegEnd);
        break;
      case Op::SetFirst:
      case Op::SavePos:
      case Op::Progress:
        CALVIX_ASSERT(inRange(inst.a, static_cast<std::size_t>(program.registers)));
        break;
      case Op::Any:
      case Op::End:
      case Op::NegEnd:
      case Op::Match:
        break;
    }
  }
  for ([[maybe_unused]] const std::vector<std::int32_t>& loops : program.memoLoops) {
    CALVIX_ASSERT(loops.size() <= kMaxRememberedLoops);  // a remembered state keeps one bit per live loop
    CALVIX_ASSERT(std::all_of(loops.begin(), loops.end(), [&](std::int32_t reg) {
      return inRange(reg, static_cast<std::size_t>(program.registers));
    }));
  }
  CALVIX_ASSERT(program.onlyFirstByte < 0 || (!program.reach.passes && program.reach.first.count() == 1));
}

void Assemble(Fragment top, const Tables& tables, Program& program) {
  std::vector<Inst> code(top.code.begin(), top.code.end());
  code.push_back({Op::Match});
  MakeTargetsAbsolute(code);
  program.code = DropUnreadCaptures(code, tables, program.captures);
  program.classes = tables.classes;
  program.registers = tables.registers;
  program.reach = top.reach;
  if (!top.reach.passes && top.reach.first.count() == 1) {
    for (int value = 0; value < 256; ++value) {
      if (top.reach.first.test(static_cast<std::size_t>(value))) program.onlyFirstByte = value;
    }
  }
  PoolLiterals(tables, program);
  ComputeReaches(program);
  MarkWholeRuns(program);
  AssignMemoSlots(program);
  FindShortcut(program);
  if (program.shortcut == Shortcut::None) FindRequiredBytes(program);
  if constexpr (kInvariantsChecked) CheckProgram(program);
}

}  // namespace

PatternError BuildProgram(std::string_view expression, bool caseSensitive, Program& program) {
  std::string text(UpToZero(expression));
  if (!caseSensitive) std::transform(text.begin(), text.end(), text.begin(), LowerAscii);
  std::string_view rest = text;
  program.anchored = !rest.empty() && rest.front() == '^';
  if (program.anchored) rest.remove_prefix(1);
  program.caseSensitive = caseSensitive;
  Tables tables;
  Fragment top;
  if (const PatternError error = Parser(rest, tables, true).Parse(top); error != PatternError::Success) {
    return error;
  }
  Assemble(std::move(top), tables, program);
  return PatternError::Success;
}

}  // namespace calvix::pattern::detail
