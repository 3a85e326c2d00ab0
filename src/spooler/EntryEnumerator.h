#pragma once
// IEnumVARIANT over a list of collection entries: a private copy for the object collections,
// the collection's own list for the print-processor names.
#include "module/Enumerator.h"

namespace calvix {

// A private copy of an object collection's entries, answering only to IUnknown.
class EntryListCopy : public ObjectRoot<>, public IUnknown {
 public:
  using Interfaces = InterfaceMap<Also<IUnknown>>;
  std::vector<Variant> entries;
};

template <class Entry>
using EntryEnumerator = Enumerator<IEnumVARIANT, VARIANT, Entry>;

}  // namespace calvix
