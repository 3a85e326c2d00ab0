# Target helpers shared by every subsystem folder.
#
# Two builds use this tree: the native one (host g++, sanitizers) builds only the
# portable logic and its unit tests; the cross one (mingw-w64 i686) builds the DLL,
# the same unit tests and the tests that run under Wine.

set(CALVIX_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

# A Windows program that dies of an unhandled exception under Wine may still exit with code 0:
# the crash report fails the test whatever the exit code says.
set(CALVIX_WINE_CRASH "wine: Unhandled")

if(WIN32)
  set(CALVIX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(CALVIX_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
  # GoogleTest from Debian's sources, built with the cross compiler.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main gmock gmock_main)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -w)
    endif()
  endforeach()
  set(CALVIX_LINK_STATIC -static -static-libgcc -static-libstdc++)
else()
  find_package(GTest REQUIRED)
  set(CALVIX_SANITIZE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()

# Portable logic: built by both builds.
add_library(calvix_pure STATIC)
target_include_directories(calvix_pure PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(calvix_pure PRIVATE ${CALVIX_WARNINGS} ${CALVIX_SANITIZE})

# A GoogleTest program over the portable logic: native (with sanitizers) and under Wine.
function(calvix_unit_test name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${CALVIX_WARNINGS} ${CALVIX_SANITIZE})
  if(WIN32)
    # mingw g++ 12 at -O2 reports false overruns inside std::vector and std::string copies.
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
  endif()
  target_link_options(${name} PRIVATE ${CALVIX_SANITIZE} ${CALVIX_LINK_STATIC})
  if(WIN32)
    target_link_libraries(${name} PRIVATE calvix_pure gtest gtest_main)
    add_test(NAME wine.${name} COMMAND ${CALVIX_WINE_RUN} ${CALVIX_WINE_PREFIX} $<TARGET_FILE:${name}>)
    set_tests_properties(wine.${name} PROPERTIES FIXTURES_REQUIRED wineprefix
                         FAIL_REGULAR_EXPRESSION "${CALVIX_WINE_CRASH}")
  else()
    target_link_libraries(${name} PRIVATE calvix_pure GTest::gtest GTest::gtest_main)
    add_test(NAME native.${name} COMMAND ${name})
  endif()
endfunction()

# A Windows test program that talks to the registered DLL through COM, as a native host.
function(calvix_com_test name)
  if(NOT WIN32)
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${CALVIX_WARNINGS})
  target_link_options(${name} PRIVATE ${CALVIX_LINK_STATIC})
  target_link_libraries(${name} PRIVATE calvix_testkit gtest gtest_main)
  add_test(NAME com.${name} COMMAND ${CALVIX_WINE_RUN} ${CALVIX_WINE_PREFIX} $<TARGET_FILE:${name}>)
  set_tests_properties(com.${name} PROPERTIES FIXTURES_REQUIRED wineprefix
                       FAIL_REGULAR_EXPRESSION "${CALVIX_WINE_CRASH}")
endfunction()

# A VBScript or JScript file run by Wine's cscript.exe against the registered DLL.
function(calvix_script_test script)
  if(NOT WIN32)
    return()
  endif()
  get_filename_component(stem ${script} NAME)
  get_filename_component(abs ${script} ABSOLUTE)
  add_test(NAME script.${stem}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-script.sh ${CALVIX_WINE_PREFIX} ${abs})
  set_tests_properties(script.${stem} PROPERTIES FIXTURES_REQUIRED wineprefix)
endfunction()

# A VBScript or JScript file run by calvixhost.exe, the trusted host, which unlocks the
# extended members first; arguments after the script are passed to it. The unlock answers
# the configured key, so these run apart from the tests that change it.
function(calvix_host_script_test script)
  if(NOT WIN32)
    return()
  endif()
  get_filename_component(stem ${script} NAME)
  get_filename_component(abs ${script} ABSOLUTE)
  add_test(NAME script.host.${stem}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-script.sh --host $<TARGET_FILE:calvixhost>
                   ${CALVIX_WINE_PREFIX} ${abs} ${ARGN})
  set_tests_properties(script.host.${stem} PROPERTIES FIXTURES_REQUIRED wineprefix RESOURCE_LOCK calvix_gate)
endfunction()

# A fuzz target over the portable logic: a source file defining LLVMFuzzerTestOneInput, and
# optionally SEEDS <dir> with seed inputs to mutate. With clang (make fuzz) it is a libFuzzer
# program; with g++ it links the seeded random driver of src/testkit/FuzzDriver.cpp. Either way
# ctest runs it as native.fuzz.<name>, bounded by CALVIX_FUZZ_RUNS inputs or CALVIX_FUZZ_SECONDS
# seconds, whichever comes first (0 runs: time only). The cross build skips it.
set(CALVIX_FUZZ_RUNS 20000 CACHE STRING "Inputs per fuzz test (0: bounded by time only)")
set(CALVIX_FUZZ_SECONDS 20 CACHE STRING "Seconds per fuzz test")
if(NOT WIN32 AND NOT TARGET fuzzers)
  add_custom_target(fuzzers)
  # The fuzz targets link an optimised copy of the portable logic: at -O0 under the sanitizers a
  # time-bounded run tries several times fewer inputs. The copy takes calvix_pure's sources as they
  # stand once every folder has added its own.
  add_library(calvix_pure_fuzz STATIC EXCLUDE_FROM_ALL $<TARGET_PROPERTY:calvix_pure,SOURCES>)
  target_include_directories(calvix_pure_fuzz PUBLIC $<TARGET_PROPERTY:calvix_pure,INCLUDE_DIRECTORIES>)
  target_compile_definitions(calvix_pure_fuzz PUBLIC $<TARGET_PROPERTY:calvix_pure,COMPILE_DEFINITIONS>)
  target_compile_options(calvix_pure_fuzz PRIVATE ${CALVIX_WARNINGS} ${CALVIX_SANITIZE} -O2 -g)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(calvix_pure_fuzz PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endif()

function(calvix_fuzz_target name)
  if(WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "SEEDS" "")
  add_executable(${name} ${FUZZ_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE calvix_pure_fuzz)
  add_dependencies(fuzzers ${name})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
    target_compile_options(${name} PRIVATE ${CALVIX_WARNINGS} ${flags} -O2 -g)
    target_link_options(${name} PRIVATE ${flags})
    # libFuzzer adds what it learns to the first corpus folder: keep that in the build tree.
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus)
    file(MAKE_DIRECTORY ${corpus})
    set(bounds -max_total_time=${CALVIX_FUZZ_SECONDS})
    if(CALVIX_FUZZ_RUNS GREATER 0)
      list(APPEND bounds -runs=${CALVIX_FUZZ_RUNS})
    endif()
    add_test(NAME native.fuzz.${name} COMMAND ${name} ${bounds} ${corpus} ${FUZZ_SEEDS})
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/testkit/FuzzDriver.cpp)
    target_compile_options(${name} PRIVATE ${CALVIX_WARNINGS} ${CALVIX_SANITIZE} -O2 -g)
    target_link_options(${name} PRIVATE ${CALVIX_SANITIZE})
    add_test(NAME native.fuzz.${name}
             COMMAND ${name} --runs ${CALVIX_FUZZ_RUNS} --seconds ${CALVIX_FUZZ_SECONDS} ${FUZZ_SEEDS})
  endif()
  set_tests_properties(native.fuzz.${name} PROPERTIES LABELS fuzz)
endfunction()
