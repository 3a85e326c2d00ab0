#pragma once
// IEnumVARIANT over a list of collection entries: a private copy for the object collections,
// the collection's own list for the print-processor names.
#include "com/Enumerator.h"

namespace calvix::spooler {

// A private copy of an object collection's entries, answering only to IUnknown.
class EntryListCopy : public com::ObjectRoot<>, public IUnknown {
 public:
  using Interfaces = com::InterfaceMap<com::Also<IUnknown>>;
  std::vector<Variant> entries;
};

template <class Entry>
using EntryEnumerator = com::Enumerator<IEnumVARIANT, VARIANT, Entry>;

}  // namespace calvix::spooler
