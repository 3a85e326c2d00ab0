#include "testkit/ExpectedClasses.h"

namespace calvix::test {

const ExpectedClass* FindExpectedClass(REFCLSID clsid) {
  for (const ExpectedClass& entry : kExpectedClasses)
    if (entry.clsid == clsid) return &entry;
  return nullptr;
}

std::vector<const ExpectedClass*> ExpectedClassesWhere(bool (*filter)(const ExpectedClass&)) {
  std::vector<const ExpectedClass*> rows;
  for (const ExpectedClass& entry : kExpectedClasses)
    if (filter(entry)) rows.push_back(&entry);
  return rows;
}

std::vector<std::wstring> ProgIdsWhere(bool (*filter)(const ExpectedClass&)) {
  std::vector<std::wstring> progIds;
  for (const ExpectedClass* entry : ExpectedClassesWhere(filter)) progIds.push_back(Wide(entry->progId));
  return progIds;
}

}  // namespace calvix::test
