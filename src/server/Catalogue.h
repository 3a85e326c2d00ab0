#pragma once
// The catalogue: one entry per class, in registration order, with its class object
// created on first request and cached until the library unloads.
#include <windows.h>
#include <objbase.h>

#include <span>

#include "com/ClassObject.h"
#include "platform/ComPtr.h"
#include "platform/Handles.h"

namespace calvix::server {

using ClassObjectCreator = HRESULT (*)(com::InstanceCreator creator, REFIID iid, void** out);

struct CatalogueEntry {
  const CLSID& clsid;
  const char* versionedProgId;
  const char* progId;
  const char* description;
  ClassObjectCreator classObjectCreator;  // null: callers cannot create the class
  com::InstanceCreator instanceCreator;
  bool implementsCategory;  // the gated classes name the server's component category
  ComPtr<IUnknown> cached;  // read and written under the catalogue's lock while the library serves
};

class Catalogue {
 public:
  Catalogue();
  ~Catalogue();
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  bool Initialized() const { return lock_.Initialized(); }
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out);
  std::span<CatalogueEntry> Entries();

 private:
  HRESULT CachedClassObject(CatalogueEntry& entry, ComPtr<IUnknown>& object);
  CriticalSection lock_;
};

Catalogue& TheCatalogue();

}  // namespace calvix::server
