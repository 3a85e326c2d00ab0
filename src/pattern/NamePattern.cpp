#include "pattern/NamePattern.h"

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

// The expression is parsed without recursion into code fragments (linked lists, so that wrapping
// and joining never copy), which are flattened into one instruction list. The matcher runs that
// list with an explicit backtracking stack; nothing in either grows the native stack with the
// length of the expression or of the text.

namespace calvix::pattern::pattern_internal {

using ByteSet = std::bitset<256>;

enum class Op : std::uint8_t {
    Str,       // a: offset into the byte pool, b: length (a: literal-table index while assembling)
    Any,       //
    Class,     // a: class index
    End,       //
    BackRef,   // a: capture slot
    CapOpen,   // a: capture slot (group number while assembling)
    CapClose,  // a: capture slot (group number while assembling)
    Split,     // a: path taken now, b: path kept for backtracking, c: see Inst
    Jmp,       // a: target
    SetFirst,  // a: loop register; enters a "+" loop, whose first pass may consume nothing
    SavePos,   // a: loop register; remembers where an iteration starts
    Progress,  // a: loop register; fails an iteration that consumed nothing
    RepeatByte,  // a: class index, b: kRepeat* flags, c: see Inst
    NegBegin,  // a: where matching goes on when the negated atom cannot match
    NegEnd,    //
    Match,     //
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
    std::string shortcutText;
};

namespace {

constexpr std::int32_t kRepeatAtLeastOne = 1;
constexpr std::int32_t kRepeatLazy = 2;
constexpr std::int32_t kRepeatWholeRun = 4;  // what follows cannot start with a byte of the run
constexpr std::int32_t kFirstPass = -1;          // loop register of a "+" loop in its required pass
constexpr std::size_t kMaxRememberedLoops = 32;  // live loops beyond this make a split unremembered
constexpr std::int32_t kMaxRememberedCaptures = 8;

std::int32_t Length(const Code& code) { return static_cast<std::int32_t>(code.size()); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

ByteSet AllBytes() { return ByteSet().set(); }

// Each alternative is parenthesised because the bar joins single items only.
const char* AbbreviationDefinition(char letter) {
    switch (letter) {
        case 'a': return "([a-zA-Z0-9])";
        case 'b': return "([ \\t])";
        case 'c': return "([a-zA-Z])";
        case 'd': return "([0-9])";
        case 'h': return "([0-9a-fA-F])";
        case 'n': return "((\r)|(\r?\n))";
        case 'q': return "((\"[^\"]*\")|('[^']*'))";
        case 'w': return "([a-zA-Z]+)";
        case 'z': return "([0-9]+)";
        default: return nullptr;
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
        case Op::Class: return tables.classes[index];
        case Op::Any: return AllBytes();
        case Op::Str:
            if (tables.literals[index].size() != 1) return std::nullopt;
            return ByteSet().set(Byte(tables.literals[index][0]));
        default: return std::nullopt;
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
        case '.': atom = Single({Op::Any}, kNeverEmpty, {AllBytes(), false}); return PatternError::Success;
        case '[': return ParseClass(atom);
        case '\\': return ParseEscape(atom);
        default: break;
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

// An expression made only of bytes, perhaps anchored at either end, needs no matcher.
void FindShortcut(Program& program) {
    std::string text;
    bool endAnchor = false;
    for (const Inst& inst : program.code) {
        if (inst.op == Op::Match) break;
        if (inst.op == Op::End) {
            endAnchor = true;
            continue;
        }
        if (inst.op != Op::Str || endAnchor) return;
        text.append(program.bytes, static_cast<std::size_t>(inst.a), static_cast<std::size_t>(inst.b));
    }
    if (program.anchored) {
        program.shortcut = endAnchor ? Shortcut::Equals : Shortcut::Prefix;
    } else if (endAnchor) {
        program.shortcut = text.empty() ? Shortcut::Equals : Shortcut::Suffix;
    } else {
        program.shortcut = Shortcut::Contains;
    }
    program.shortcutText = std::move(text);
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
    const auto at = [&](std::int32_t target) -> const Continuation& { return program.reachAt[static_cast<std::size_t>(target)]; };
    const auto next = static_cast<std::int32_t>(pc + 1);
    switch (inst.op) {
        case Op::Str: return Consuming(ByteSet().set(Byte(program.bytes[static_cast<std::size_t>(inst.a)])));
        case Op::Any: return Consuming(AllBytes());
        case Op::Class: return Consuming(program.classes[static_cast<std::size_t>(inst.a)]);
        case Op::End: return {{ByteSet(), false}, true};
        case Op::BackRef: return {{AllBytes(), true}, true};
        case Op::Split: return Union(at(inst.a), at(inst.b));
        case Op::Jmp: case Op::NegBegin: return at(inst.a);
        case Op::RepeatByte: {
            const Continuation run = Consuming(program.classes[static_cast<std::size_t>(inst.a)]);
            return (inst.b & kRepeatAtLeastOne) != 0 ? run : Union(run, at(next));
        }
        case Op::NegEnd: case Op::Match: return {{ByteSet(), true}, true};
        default: return at(next);  // captures and loop bookkeeping consume nothing
    }
}

// The instructions whose reach ReachFrom reads.
void ForEachDependency(const Inst& inst, std::size_t pc, const std::function<void(std::size_t)>& visit) {
    switch (inst.op) {
        case Op::Split: visit(static_cast<std::size_t>(inst.a)); visit(static_cast<std::size_t>(inst.b)); return;
        case Op::Jmp: case Op::NegBegin: visit(static_cast<std::size_t>(inst.a)); return;
        case Op::NegEnd: case Op::Match: return;
        default: visit(pc + 1); return;
    }
}

// A fixed point over the instruction graph. Each reach only grows, so every instruction is
// recomputed a bounded number of times, however deeply the loops nest.
void ComputeReaches(Program& program) {
    const std::size_t count = program.code.size();
    std::vector<std::vector<std::int32_t>> predecessors(count);
    for (std::size_t pc = 0; pc < count; ++pc) {
        ForEachDependency(program.code[pc], pc, [&](std::size_t next) { predecessors[next].push_back(static_cast<std::int32_t>(pc)); });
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
        if (!after.passes && (after.first & program.classes[static_cast<std::size_t>(inst.a)]).none()) inst.b |= kRepeatWholeRun;
    }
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
}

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

}  // namespace

// ---- Matcher ----------------------------------------------------------------------------------

namespace {

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    return (a != 0 && b > kMax / a) ? kMax : a * b;
}

bool MatchesShortcut(Shortcut kind, std::string_view text, std::string_view bytes) {
    switch (kind) {
        case Shortcut::Contains: return text.find(bytes) != std::string_view::npos;
        case Shortcut::Prefix: return text.starts_with(bytes);
        case Shortcut::Suffix: return text.ends_with(bytes);
        default: return text == bytes;
    }
}

bool FoldedMatchAt(std::string_view text, std::size_t at, std::string_view lowered) {
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        if (LowerAscii(text[at + i]) != lowered[i]) return false;
    }
    return true;
}

// The same answers as lowering a copy of the text first, without the copy.
bool MatchesFoldedShortcut(Shortcut kind, std::string_view text, std::string_view lowered) {
    if (text.size() < lowered.size()) return false;
    const std::size_t last = text.size() - lowered.size();
    switch (kind) {
        case Shortcut::Contains:
            for (std::size_t at = 0; at <= last; ++at) {
                if (FoldedMatchAt(text, at, lowered)) return true;
            }
            return false;
        case Shortcut::Prefix: return FoldedMatchAt(text, 0, lowered);
        case Shortcut::Suffix: return FoldedMatchAt(text, last, lowered);
        default: return last == 0 && FoldedMatchAt(text, 0, lowered);
    }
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
    const std::uint64_t linear = SaturatingProduct(SaturatingProduct(tuning.stepsPerByteAndChoice, choicePoints), textLength + 1);
    return std::max<std::uint64_t>(linear + tuning.baseSteps, linear);
}

class MatchEngine {
public:
    explicit MatchEngine(MemoTuning tuning) : tuning_(tuning) { stack_.reserve(256); }

    bool Matches(const Program& program, std::string_view text);

private:
    enum class EntryKind : std::uint8_t {
        Branch,          // a = pc, b = offset
        RepeatGreedy,    // a = pc of the RepeatByte, b = lowest end offset, c = next end offset to try
        RepeatLazy,      // a = pc of the RepeatByte, b = next end offset to try
        RestoreRegister, // a = register, b = old value
        RestoreCapture,  // a = slot, b and c = old start and end
        RestoreOpen,     // a = slot, b = old start
        Barrier,         // a = pc after the negation, b = offset, c = state-log size at its start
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
    bool Attempt(std::size_t start);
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
    std::string lowered_;

    MemoTuning tuning_;
    std::uint64_t memoAfterSteps_ = 0;
    std::uint64_t steps_ = 0;
    bool memoActive_ = false;
    int openNegations_ = 0;
    // States seen to fail. States first reached inside a negation whose atom then matched may have
    // led to that match, so they are logged and forgotten again when the negation is cut.
    StateSet failedStates_;
    std::vector<std::vector<std::uint32_t>> stateLog_;
    std::vector<std::uint32_t> key_;
};

bool MatchEngine::Matches(const Program& program, std::string_view text) {
    program_ = &program;
    text = UpToZero(text);
    if (program.shortcut != Shortcut::None) {
        const std::string& bytes = program.shortcutText;
        return program.caseSensitive ? MatchesShortcut(program.shortcut, text, bytes)
                                     : MatchesFoldedShortcut(program.shortcut, text, bytes);
    }
    if (!program.caseSensitive) {
        lowered_.assign(text);
        std::transform(lowered_.begin(), lowered_.end(), lowered_.begin(), LowerAscii);
        text = lowered_;
    }
    if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    if (!program.required.empty() && text.find(program.required) == std::string_view::npos) return false;
    BeginSearch(text);
    if (program.anchored || text.empty()) return Attempt(0);
    // The end offset of a non-empty text is never a start offset.
    for (std::size_t start = NextStart(0); start < text.size(); start = NextStart(start + 1)) {
        if (Attempt(start)) return true;
    }
    return false;
}

void MatchEngine::BeginSearch(std::string_view text) {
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
    memoAfterSteps_ = MemoThreshold(tuning_, program_->choicePoints, text.size());
    memoActive_ = false;
    if (!failedStates_.Empty()) failedStates_ = StateSet();  // gives the memory back
    failedStates_.Reset(3 + 3 * captures_.size());
}

std::size_t MatchEngine::NextStart(std::size_t from) const {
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
bool MatchEngine::Attempt(std::size_t start) {
    pc_ = 0;
    pos_ = static_cast<std::int32_t>(start);
    const Inst* code = program_->code.data();
    for (;;) {
        const Inst& inst = code[pc_];
        if (inst.op == Op::Match) return true;
        if (!Step(inst) && !Backtrack()) return false;
    }
}

bool MatchEngine::Step(const Inst& inst) {
    switch (inst.op) {
        case Op::Str: return ConsumeLiteral(inst);
        case Op::Any: return Consume(pos_ < size_, 1);
        case Op::Class: return Consume(InClass(inst.a, pos_), 1);
        case Op::End: return Consume(pos_ == size_, 0);
        case Op::BackRef: return ConsumeBackReference(inst.a);
        case Op::CapOpen: OpenCapture(inst.a); break;
        case Op::CapClose: CloseCapture(inst.a); break;
        case Op::Split: return Split(inst);
        case Op::Jmp: pc_ = inst.a; return true;
        case Op::SetFirst: SetRegister(inst.a, kFirstPass); break;
        case Op::SavePos: SetRegister(inst.a, pos_); break;
        case Op::Progress: return Consume(registers_[static_cast<std::size_t>(inst.a)] != pos_, 0);
        case Op::RepeatByte: return RepeatByte(inst);
        case Op::NegBegin: EnterNegation(inst); return true;
        case Op::NegEnd: CutToBarrier(); return false;
        case Op::Match: return true;
    }
    ++pc_;
    return true;
}

bool MatchEngine::Consume(bool ok, std::int32_t count) {
    if (!ok) return false;
    pos_ += count;
    ++pc_;
    return true;
}

bool MatchEngine::InClass(std::int32_t index, std::int32_t pos) const {
    return pos < size_ && program_->classes[static_cast<std::size_t>(index)][Byte(text_[static_cast<std::size_t>(pos)])];
}

bool MatchEngine::ConsumeLiteral(const Inst& inst) {
    const char* expected = program_->bytes.data() + inst.a;
    const bool ok = size_ - pos_ >= inst.b && text_[static_cast<std::size_t>(pos_)] == *expected &&
                    std::memcmp(text_.data() + pos_, expected, static_cast<std::size_t>(inst.b)) == 0;
    return Consume(ok, inst.b);
}

// The text is already folded in case-insensitive mode, so plain comparison folds case too.
bool MatchEngine::ConsumeBackReference(std::int32_t slot) {
    const Capture capture = captures_[static_cast<std::size_t>(slot)];
    const std::int32_t length = capture.end - capture.start;
    if (capture.start < 0 || length == 0) return Consume(true, 0);  // an empty text may have no bytes at all
    const bool ok = size_ - pos_ >= length &&
                    std::memcmp(text_.data() + pos_, text_.data() + capture.start, static_cast<std::size_t>(length)) == 0;
    return Consume(ok, length);
}

// A path whose first instruction needs a byte other than the one here is not tried at all.
bool MatchEngine::Split(const Inst& inst) {
    if (CountStep() && inst.c >= 0 && !RememberState(inst.c)) return false;
    const bool primary = Viable(inst.a);
    const bool alternative = Viable(inst.b);
    if (primary && alternative) Push(EntryKind::Branch, inst.b, pos_);
    pc_ = primary ? inst.a : inst.b;
    return primary || alternative;
}

bool MatchEngine::Viable(std::int32_t pc) const {
    const Continuation& next = program_->reachAt[static_cast<std::size_t>(pc)];
    if (pos_ >= size_) return next.atEnd;
    return next.reach.passes || next.reach.first[Byte(text_[static_cast<std::size_t>(pos_)])];
}

// Greedy: take the whole run, then give bytes back one at a time. Lazy: take the minimum, then
// one more byte at a time.
bool MatchEngine::RepeatByte(const Inst& inst) {
    const std::int32_t least = pos_ + ((inst.b & kRepeatAtLeastOne) != 0 ? 1 : 0);
    if ((inst.b & (kRepeatLazy | kRepeatWholeRun)) == kRepeatLazy) {
        if (least > pos_ && !InClass(inst.a, pos_)) return false;
        Push(EntryKind::RepeatLazy, pc_, least + 1);
        return ResumeAfterRepeat(pc_, least);
    }
    std::int32_t end = pos_;
    while (InClass(inst.a, end)) ++end;
    if (end < least) return false;
    if (end > least && (inst.b & kRepeatWholeRun) == 0) Push(EntryKind::RepeatGreedy, pc_, least, end - 1);
    return ResumeAfterRepeat(pc_, end);
}

bool MatchEngine::ResumeAfterRepeat(std::int32_t repeatPc, std::int32_t end) {
    pc_ = repeatPc;
    pos_ = end;
    const std::int32_t slot = program_->code[static_cast<std::size_t>(repeatPc)].c;
    if (CountStep() && slot >= 0 && !RememberState(slot)) return false;
    pc_ = repeatPc + 1;
    return true;
}

// Moves a repetition entry to its next end offset; false (entry gone) when it has none left.
bool MatchEngine::NextRepeatEnd(Entry& entry) {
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

void MatchEngine::SetRegister(std::int32_t reg, std::int32_t value) {
    std::int32_t& slot = registers_[static_cast<std::size_t>(reg)];
    Push(EntryKind::RestoreRegister, reg, slot);
    slot = value;
}

void MatchEngine::OpenCapture(std::int32_t slot) {
    std::int32_t& start = openStarts_[static_cast<std::size_t>(slot)];
    Push(EntryKind::RestoreOpen, slot, start);
    start = pos_;
}

void MatchEngine::CloseCapture(std::int32_t slot) {
    Capture& capture = captures_[static_cast<std::size_t>(slot)];
    Push(EntryKind::RestoreCapture, slot, capture.start, capture.end);
    capture = {openStarts_[static_cast<std::size_t>(slot)], pos_};
}

void MatchEngine::EnterNegation(const Inst& inst) {
    Push(EntryKind::Barrier, inst.a, pos_, static_cast<std::int32_t>(stateLog_.size()));
    ++openNegations_;
    ++pc_;
}

bool MatchEngine::Backtrack() {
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
void MatchEngine::CutToBarrier() {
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
}

void MatchEngine::Restore(const Entry& entry) {
    const auto index = static_cast<std::size_t>(entry.a);
    switch (entry.kind) {
        case EntryKind::RestoreRegister: registers_[index] = entry.b; break;
        case EntryKind::RestoreCapture: captures_[index] = {entry.b, entry.c}; break;
        case EntryKind::RestoreOpen: openStarts_[index] = entry.b; break;
        default: break;  // choices restore nothing
    }
}

void MatchEngine::LeaveBarrier() {
    if (--openNegations_ == 0) stateLog_.clear();
}

void MatchEngine::Push(EntryKind kind, std::int32_t a, std::int32_t b, std::int32_t c) {
    if (stack_.size() == stack_.capacity()) Grow();
    stack_.push_back(Entry{kind, a, b, c});
}

void MatchEngine::Grow() { stack_.reserve(stack_.capacity() * 2 + 2); }

// Counts a choice point; true while failed states are being remembered.
bool MatchEngine::CountStep() {
    if (!memoActive_ && program_->memoAllowed && ++steps_ > memoAfterSteps_) memoActive_ = true;
    return memoActive_;
}

// Without back-references the rest of a match depends only on the choice point, the offset and
// which live loops began their iteration here; the captures that back-references read are added.
bool MatchEngine::RememberState(std::int32_t slot) {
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
    if (!failedStates_.Insert(key_)) return false;
    if (openNegations_ > 0) stateLog_.push_back(key_);
    return true;
}

void MatchEngine::ForgetStatesSince(std::size_t logSize) {
    while (stateLog_.size() > logSize) {
        failedStates_.Erase(stateLog_.back());
        stateLog_.pop_back();
    }
}

}  // namespace

// The engine lives in an unnamed namespace so that the compiler may inline its hot paths freely.
class Matcher {
public:
    explicit Matcher(MemoTuning tuning) : engine_(tuning) {}

    bool Matches(const Program& program, std::string_view text) { return engine_.Matches(program, text); }

private:
    MatchEngine engine_;
};

}  // namespace calvix::pattern::pattern_internal

namespace calvix::pattern {

NamePattern::NamePattern(MemoTuning memoTuning) noexcept : memoTuning_(memoTuning) {}
NamePattern::~NamePattern() = default;
NamePattern::NamePattern(NamePattern&&) noexcept = default;
NamePattern& NamePattern::operator=(NamePattern&&) noexcept = default;

PatternError NamePattern::Compile(const char* expression, bool caseSensitive) noexcept {
    if (expression == nullptr) {
        program_.reset();
        return PatternError::InvalidInput;
    }
    return Compile(std::string_view(expression), caseSensitive);
}

PatternError NamePattern::Compile(std::string_view expression, bool caseSensitive) noexcept {
    program_.reset();
    try {
        auto program = std::make_unique<pattern_internal::Program>();
        const PatternError error = pattern_internal::BuildProgram(expression, caseSensitive, *program);
        if (error == PatternError::Success) program_ = std::move(program);
        return error;
    } catch (...) {
        return PatternError::PatternOutOfMemory;
    }
}

bool NamePattern::Matches(std::string_view text) noexcept {
    if (!program_) return false;
    try {
        if (!matcher_) matcher_ = std::make_unique<pattern_internal::Matcher>(memoTuning_);
        return matcher_->Matches(*program_, text);
    } catch (...) {
        return false;
    }
}

}  // namespace calvix::pattern
