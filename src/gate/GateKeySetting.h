#pragma once
// The configured gate key: HKEY_LOCAL_MACHINE\SOFTWARE\Vandrel\Calvix\Gate, REG_DWORD values
// SelectorPosition, KeyOffset and AnswerConstant. Read at every answer, so a changed setting
// holds from the next answer on.
#include "gate/OneTimePad.h"

namespace calvix::gate {

inline constexpr char kGateKeyPath[] = "SOFTWARE\\Vandrel\\Calvix\\Gate";

GateKey ReadGateKey();

}  // namespace calvix::gate
