# cmake -DIDL=in.idl -DOUT=out.idl -P strip-marks.cmake: the contract without the
# extended-member marks, for the test that points the registration at such a library.
file(READ ${IDL} contract)
string(REPLACE ", custom(EXTENDED_MEMBER, \"Extended Member\")" "" stripped "${contract}")
if(stripped STREQUAL contract)
  message(FATAL_ERROR "no extended-member mark found in ${IDL}")
endif()
file(WRITE ${OUT} "${stripped}")
