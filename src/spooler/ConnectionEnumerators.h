#pragma once
// The enumerators of the connection-point container: its points, and the connections of a
// point, each over a copy taken when the enumerator was made.
#include <windows.h>
#include <ocidl.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "module/ComObject.h"
#include "platform/ComPtr.h"
#include "platform/Status.h"
#include "spooler/SpoolerEvents.h"

namespace calvix {

inline void CopyOut(const ComPtr<IConnectionPoint>& point, IConnectionPoint** target) { point.CopyTo(target); }

inline void CopyOut(const SpoolerConnection& connection, CONNECTDATA* target) {
  connection.sink.CopyTo(&target->pUnk);
  target->dwCookie = connection.cookie;
}

template <class Enumeration, class Element, class Item>
class CopyEnumerator : public ObjectRoot<>, public Enumeration {
 public:
  using Interfaces = InterfaceMap<Also<Enumeration>>;
  using Items = std::vector<Item>;

  CopyEnumerator(std::shared_ptr<const Items> items, std::size_t position)
      : items_(std::move(items)), position_(position) {}

  STDMETHODIMP Next(ULONG requested, Element* targets, ULONG* fetched) override {
    if (!targets || (!fetched && requested != 1)) return E_POINTER;
    ULONG copied = 0;
    for (; copied < requested && position_ < items_->size(); ++copied, ++position_)
      CopyOut((*items_)[position_], &targets[copied]);
    if (fetched) *fetched = copied;
    return copied < requested ? S_FALSE : S_OK;
  }

  STDMETHODIMP Skip(ULONG count) override {
    const std::size_t remaining = items_->size() - position_;
    position_ += std::min<std::size_t>(remaining, count);
    return count > remaining ? S_FALSE : S_OK;
  }

  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }

  STDMETHODIMP Clone(Enumeration** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Make(items_, position_, out);
  }

  static HRESULT Make(std::shared_ptr<const Items> items, std::size_t position, Enumeration** out) {
    ComPtr<ComObject<CopyEnumerator>> enumerator;
    CALVIX_RETURN_IF_FAILED(MakeObject<CopyEnumerator>(enumerator, std::move(items), position));
    *out = static_cast<Enumeration*>(enumerator.Detach());
    return S_OK;
  }

 private:
  std::shared_ptr<const Items> items_;
  std::size_t position_;
};

using ConnectionPointEnumerator = CopyEnumerator<IEnumConnectionPoints, IConnectionPoint*, ComPtr<IConnectionPoint>>;
using ConnectionEnumerator = CopyEnumerator<IEnumConnections, CONNECTDATA, SpoolerConnection>;

}  // namespace calvix
