#include "sysinfo/OrvSystemBoardInfo.h"

#include "platform/FailureTrace.h"
#include "platform/NoThrow.h"
#include "platform/Strings.h"
#include "sysinfo/SystemBoardFacts.h"
#include "sysinfo/WindowsSmbiosSource.h"
#include "sysinfo/WindowsSystemSources.h"

namespace calvix::sysinfo {
namespace {

// Each read runs the whole table discovery again: nothing is kept between reads.
HRESULT BoardText(BoardFact fact, BSTR* out) {
  if (!out) return Fail(E_POINTER);
  return NoThrow([&] {
    WindowsSmbiosSource source;
    return ToAutomationString(ReadBoardFact(source, fact), out);
  });
}

HRESULT ProcessorText(ProcessorFact fact, BSTR* out) {
  if (!out) return Fail(E_POINTER);
  return NoThrow([&] {
    WindowsMachineRegistry registry;
    return ToAutomationString(ReadProcessorFact(registry, fact), out);
  });
}

}  // namespace

STDMETHODIMP COrvSystemBoardInfo::get_PcModel(BSTR* pVal) { return BoardText(BoardFact::PcModel, pVal); }
STDMETHODIMP COrvSystemBoardInfo::get_PcManufacturer(BSTR* pVal) { return BoardText(BoardFact::PcManufacturer, pVal); }
STDMETHODIMP COrvSystemBoardInfo::get_PcSerialNumber(BSTR* pVal) { return BoardText(BoardFact::PcSerialNumber, pVal); }
STDMETHODIMP COrvSystemBoardInfo::get_PcFormFactor(BSTR* pVal) { return BoardText(BoardFact::PcFormFactor, pVal); }
STDMETHODIMP COrvSystemBoardInfo::get_BIOSVersion(BSTR* pVal) { return BoardText(BoardFact::BiosVersion, pVal); }
STDMETHODIMP COrvSystemBoardInfo::get_BIOSDate(BSTR* pVal) { return BoardText(BoardFact::BiosDate, pVal); }
STDMETHODIMP COrvSystemBoardInfo::get_CPUModel(BSTR* pVal) { return ProcessorText(ProcessorFact::Model, pVal); }
STDMETHODIMP COrvSystemBoardInfo::get_CPUIdentifier(BSTR* pVal) {
  return ProcessorText(ProcessorFact::Identifier, pVal);
}
// The speed is returned as text like the other facts; no number is converted here.
STDMETHODIMP COrvSystemBoardInfo::get_CPUSpeed(BSTR* pVal) { return ProcessorText(ProcessorFact::Speed, pVal); }
STDMETHODIMP COrvSystemBoardInfo::get_BoardId(BSTR* pVal) { return BoardText(BoardFact::BoardId, pVal); }
STDMETHODIMP COrvSystemBoardInfo::get_BoardVersion(BSTR* pVal) { return BoardText(BoardFact::BoardVersion, pVal); }
STDMETHODIMP COrvSystemBoardInfo::get_BoardSerialNumber(BSTR* pVal) {
  return BoardText(BoardFact::BoardSerialNumber, pVal);
}
STDMETHODIMP COrvSystemBoardInfo::get_PcVersion(BSTR* pVal) { return BoardText(BoardFact::PcVersion, pVal); }
STDMETHODIMP COrvSystemBoardInfo::get_OEMString(BSTR* pVal) { return BoardText(BoardFact::OemString, pVal); }

}  // namespace calvix::sysinfo
