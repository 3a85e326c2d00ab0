#pragma once
// The list result shape: a variant holding a one-dimensional, 0-based array of variants.
#include <windows.h>
#include <oleauto.h>

#include <string_view>
#include <vector>

#include "platform/Bstr.h"

namespace calvix {

class VariantArrayBuilder {
 public:
  // Each appended element is a copy of the variant (a dispatch element holds its own reference).
  HRESULT Append(const VARIANT& item);
  HRESULT AppendString(std::string_view text);
  HRESULT AppendDispatch(IDispatch* item);
  size_t Size() const { return items_.size(); }

  // Moves the elements into a new array in *out (cleared first); the builder keeps nothing.
  HRESULT HandOver(VARIANT* out);

 private:
  std::vector<Variant> items_;
};

}  // namespace calvix
