#pragma once
// The expression parser: compiles an expression into a program without recursion, through code
// fragments (linked lists, so that wrapping and joining never copy) flattened into one list.
#include <string_view>

#include "pattern/NamePattern.h"
#include "pattern/Program.h"

namespace calvix::pattern::detail {

// Fills program; on failure its contents are unspecified. Throws std::bad_alloc.
PatternError BuildProgram(std::string_view expression, bool caseSensitive, Program& program);

}  // namespace calvix::pattern::detail
