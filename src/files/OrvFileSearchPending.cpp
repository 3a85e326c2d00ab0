/*
 * Answers FindFiles with E_NOTIMPL and leaves the result argument untouched.
 */
#include "files/OrvFileUtil.h"
namespace calvix {
STDMETHODIMP COrvFileUtil::FindFiles(BSTR, BSTR, VARIANT_BOOL, VARIANT*) { return E_NOTIMPL; }
}  // namespace calvix
