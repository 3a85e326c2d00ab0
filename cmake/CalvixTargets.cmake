# Target helpers shared by every subsystem folder.
#
# Two builds use this tree: the native one (host g++, sanitizers) builds only the
# portable logic and its unit tests; the cross one (mingw-w64 i686) builds the DLL,
# the same unit tests and the tests that run under Wine.

set(CALVIX_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(CALVIX_WARNINGS_AS_ERRORS)
  list(APPEND CALVIX_WARNINGS -Werror)
endif()

# The invariant checks of platform/Invariant.h: on in every build but the optimised cross build
# that ships.
add_compile_definitions($<$<OR:$<NOT:$<PLATFORM_ID:Windows>>,$<CONFIG:Debug>>:CALVIX_ASSERTIONS=1>)
# Source places (broken invariants, failure-trace records) read src/<room>/<file>, in every
# checkout, and name no folder of the build machine; calvix_room_root maps the include roots.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

# A Windows program that dies of an unhandled exception under Wine may still exit with code 0:
# the crash report fails the test whatever the exit code says.
set(CALVIX_WINE_CRASH "wine: Unhandled")
# Seconds a test under Wine may take before ctest stops it: a hang is a failure, not a wait.
set(CALVIX_WINE_TIMEOUT 300)

if(WIN32)
  set(CALVIX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  # The 64-bit prefix (fixture wineprefix64), where the 32-bit server runs under WOW64 as on
  # 64-bit Windows; scripts/wine-env.sh takes a folder name ending in "64" as a 64-bit prefix.
  set(CALVIX_WINE_PREFIX64 ${CMAKE_BINARY_DIR}/wineprefix64)
  set(CALVIX_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
  # CALVIX_WIN64_DIR, the build folder of the same sources for x86-64 (cmake/mingw-x86_64.cmake),
  # given to the 32-bit build, adds a third run of each test: in the prefix wineprefix64x, where
  # the 64-bit DLL is registered with the 64-bit regsvr32 beside the 32-bit one (as the x64
  # package leaves it), with that build's programs, its host and the 64-bit cscript.
  set(CALVIX_WIN64_DIR "" CACHE PATH "Build folder of the x86-64 build whose programs the 64x lanes run")
  if(CALVIX_WIN64_DIR AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CALVIX_WINE_PREFIX64X ${CMAKE_BINARY_DIR}/wineprefix64x)
  endif()
  if(BUILD_TESTING)
    # GoogleTest from Debian's sources, built with the cross compiler.
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(t gtest gtest_main gmock gmock_main)
      if(TARGET ${t})
        target_compile_options(${t} PRIVATE -w)
      endif()
    endforeach()
  endif()
  set(CALVIX_LINK_STATIC -static -static-libgcc -static-libstdc++)
else()
  if(BUILD_TESTING)
    find_package(GTest REQUIRED)
  endif()
  set(CALVIX_SANITIZE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()

# ---- rooms ------------------------------------------------------------------------------
# Each folder of src/ is a room with its own namespace and targets: a portable-logic library
# (both builds, no Windows headers) and, in the cross build, a Windows library. A room's headers
# are reached as "room/Header.h" through an include root that holds only that room, and a target
# gets a room's root only by linking one of its libraries: an include that the links do not
# allow fails to compile. scripts/check-layers.sh holds the table of allowed links.
set(CALVIX_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

# The folder of the room that the current folder belongs to (a room's tests/ belong to it).
function(calvix_current_room out_dir)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(name ${dir} NAME)
  if(name STREQUAL "tests")
    get_filename_component(dir ${dir} DIRECTORY)
  endif()
  set(${out_dir} ${dir} PARENT_SCOPE)
endfunction()

# The include root of the current room: a folder whose only entry is the room's source folder.
function(calvix_room_root target scope)
  calvix_current_room(dir)
  get_filename_component(room ${dir} NAME)
  set(root ${CALVIX_ROOTS}/${room})
  if(NOT EXISTS ${root}/${room})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${dir} ${root}/${room} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
  target_compile_options(${target} ${scope} -fmacro-prefix-map=${root}/=src/)
endfunction()

# The sources of a room's library in one language, as absolute paths, for a target elsewhere
# that compiles them again (the link-time-optimised check of the DLL).
function(calvix_absolute_sources out target language)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(result)
  foreach(source ${sources})
    if(language STREQUAL "CXX" AND NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${dir}/${source})
    endif()
    list(APPEND result ${source})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# calvix_logic_library(name sources...): the room's portable logic.
function(calvix_logic_library name)
  add_library(${name} STATIC ${ARGN})
  calvix_room_root(${name} PUBLIC)
  target_compile_options(${name} PRIVATE ${CALVIX_WARNINGS} ${CALVIX_SANITIZE})
endfunction()

# calvix_windows_library(name sources...): the room's Windows side (cross build only).
function(calvix_windows_library name)
  add_library(${name} STATIC ${ARGN})
  calvix_room_root(${name} PUBLIC)
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${CALVIX_WARNINGS}>)
  target_compile_definitions(${name} PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endfunction()

# Every test carries the name of its room as a label: ctest -L '^files$' (make check ROOM=files)
# runs one room's tests of every lane.
function(calvix_room_label)
  calvix_current_room(dir)
  get_filename_component(room ${dir} NAME)
  set_property(TEST ${ARGN} APPEND PROPERTY LABELS ${room})
endfunction()

# A GoogleTest program over the portable logic of the room it sits in: native (with
# sanitizers) and under Wine. calvix_unit_test(name sources... [LABELS labels...]); the label
# slow keeps a long program out of make check's quick runs.
function(calvix_unit_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 UNIT "" "" "LABELS")
  calvix_current_room(dir)
  get_filename_component(room ${dir} NAME)
  add_executable(${name} ${UNIT_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${CALVIX_WARNINGS} ${CALVIX_SANITIZE})
  if(WIN32)
    # mingw g++ 12 at -O2 reports false overruns inside std::vector and std::string copies.
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
  endif()
  target_link_options(${name} PRIVATE ${CALVIX_SANITIZE} ${CALVIX_LINK_STATIC})
  if(WIN32)
    target_link_libraries(${name} PRIVATE calvix_${room}_logic gtest gtest_main)
    add_test(NAME wine.${name} COMMAND ${CALVIX_WINE_RUN} ${CALVIX_WINE_PREFIX} $<TARGET_FILE:${name}>)
    set(test wine.${name})
    set_tests_properties(wine.${name} PROPERTIES FIXTURES_REQUIRED wineprefix
                         FAIL_REGULAR_EXPRESSION "${CALVIX_WINE_CRASH}")
    # The same logic built for x86-64, where a pointer-size fault in parsing shows.
    calvix_win64_program_test(wine64x ${name})
    if(TEST wine64x.${name})
      set_property(TEST wine64x.${name} APPEND PROPERTY LABELS ${UNIT_LABELS})
    endif()
  else()
    target_link_libraries(${name} PRIVATE calvix_${room}_logic GTest::gtest GTest::gtest_main)
    add_test(NAME native.${name} COMMAND ${name})
    set(test native.${name})
  endif()
  calvix_room_label(${test})
  set_property(TEST ${test} APPEND PROPERTY LABELS ${UNIT_LABELS})
endfunction()

# The GoogleTest program of a COM test, linked with the test kit.
function(calvix_com_program name)
  add_executable(${name} ${ARGN})
  calvix_room_root(${name} PRIVATE)
  target_compile_options(${name} PRIVATE ${CALVIX_WARNINGS})
  target_link_options(${name} PRIVATE ${CALVIX_LINK_STATIC})
  target_link_libraries(${name} PRIVATE calvix_testkit gtest gtest_main)
endfunction()

# A Windows test program that talks to the registered DLL through COM, as a native host.
function(calvix_com_test name)
  if(NOT BUILD_TESTING OR NOT WIN32)
    return()
  endif()
  calvix_com_program(${name} ${ARGN})
  calvix_wine_test(com ${name} ${CALVIX_WINE_RUN} PREFIX $<TARGET_FILE:${name}>)
  set_tests_properties(com.${name} PROPERTIES FAIL_REGULAR_EXPRESSION "${CALVIX_WINE_CRASH}")
endfunction()

# ---- both prefixes --------------------------------------------------------------------------
# A test that talks to the registered DLL runs twice: as LANE.NAME in the 32-bit prefix and as
# LANE64.NAME in the 64-bit one. The word PREFIX in the command stands for the prefix's folder.
# Properties that the folder sets on LANE.NAME are given to the twin when the folder is done,
# with the fixtures and resource locks of the 64-bit prefix: each name with "64" appended
# (wineprefix64, spoolerprinters64, calvix_gate64, ...), since the two prefixes share no state.
# With the 64-bit build at hand it runs a third time, as LANE64x.NAME in wineprefix64x with that
# build's programs in place of this build's (names with "64x" appended).
function(calvix_wine_test lane name)
  set(command32 ${ARGN})
  set(command64 ${ARGN})
  list(TRANSFORM command32 REPLACE "^PREFIX$" ${CALVIX_WINE_PREFIX})
  list(TRANSFORM command64 REPLACE "^PREFIX$" ${CALVIX_WINE_PREFIX64})
  add_test(NAME ${lane}.${name} COMMAND ${command32})
  add_test(NAME ${lane}64.${name} COMMAND ${command64})
  set_tests_properties(${lane}.${name} ${lane}64.${name} PROPERTIES TIMEOUT ${CALVIX_WINE_TIMEOUT})
  set_tests_properties(${lane}.${name} PROPERTIES FIXTURES_REQUIRED wineprefix)
  calvix_room_label(${lane}.${name} ${lane}64.${name})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL calvix_prefix_twin [[${lane}.${name}]] [[${lane}64.${name}]] 64)")
  if(CALVIX_WINE_PREFIX64X)
    set(command64x ${ARGN})
    list(TRANSFORM command64x REPLACE "^PREFIX$" ${CALVIX_WINE_PREFIX64X})
    calvix_win64_programs(command64x ${command64x})
    add_test(NAME ${lane}64x.${name} COMMAND ${command64x})
    set_tests_properties(${lane}64x.${name} PROPERTIES TIMEOUT ${CALVIX_WINE_TIMEOUT})
    calvix_room_label(${lane}64x.${name})
    cmake_language(EVAL CODE "cmake_language(DEFER CALL calvix_prefix_twin [[${lane}.${name}]] [[${lane}64x.${name}]] 64x)")
  endif()
endfunction()

# The arguments with each program of this build named as the 64-bit build's file of the same
# target: the two builds lay out their folders alike.
function(calvix_win64_programs out)
  set(result)
  foreach(argument ${ARGN})
    string(REGEX REPLACE "\\$<TARGET_FILE:([^>]+)>"
                         "${CALVIX_WIN64_DIR}/$<PATH:RELATIVE_PATH,$<TARGET_FILE:\\1>,${CMAKE_BINARY_DIR}>" argument
                         "${argument}")
    list(APPEND result "${argument}")
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(calvix_prefix_twin test twin suffix)
  foreach(property FIXTURES_REQUIRED FIXTURES_SETUP FIXTURES_CLEANUP RESOURCE_LOCK)
    get_test_property(${test} ${property} names)
    if(names)
      list(TRANSFORM names APPEND ${suffix})
      set_tests_properties(${twin} PROPERTIES ${property} "${names}")
    endif()
  endforeach()
  foreach(property RUN_SERIAL ENVIRONMENT FAIL_REGULAR_EXPRESSION PASS_REGULAR_EXPRESSION TIMEOUT LABELS)
    get_test_property(${test} ${property} value)
    if(value)
      set_tests_properties(${twin} PROPERTIES ${property} "${value}")
    endif()
  endforeach()
endfunction()

# A Windows test program about the 64-bit system itself as a 32-bit process sees it (WOW64, the
# registry views, the redirected folders): it runs only in the 64-bit prefix, as com64.NAME, and
# is built only as a 32-bit program. calvix_com64_test(name [BOTH_BITNESSES] sources...): with
# BOTH_BITNESSES the 64-bit build makes the program too, and it runs a second time as
# com64x.NAME, a 64-bit process against the 64-bit DLL in wineprefix64x, to show that the members
# answer alike in both (the program itself tells the two processes apart where they differ).
function(calvix_com64_test name)
  if(NOT BUILD_TESTING OR NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 COM64 "BOTH_BITNESSES" "" "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 8 AND NOT COM64_BOTH_BITNESSES)
    return()
  endif()
  calvix_com_program(${name} ${COM64_UNPARSED_ARGUMENTS})
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    return()  # the 32-bit build's tests run this build's program
  endif()
  add_test(NAME com64.${name} COMMAND ${CALVIX_WINE_RUN} ${CALVIX_WINE_PREFIX64} $<TARGET_FILE:${name}>)
  set_tests_properties(com64.${name} PROPERTIES FIXTURES_REQUIRED wineprefix64 TIMEOUT ${CALVIX_WINE_TIMEOUT}
                       FAIL_REGULAR_EXPRESSION "${CALVIX_WINE_CRASH}")
  calvix_room_label(com64.${name})
  if(COM64_BOTH_BITNESSES)
    calvix_win64_program_test(com64x ${name})
  endif()
endfunction()

# A Windows test program about the two builds side by side: built by both trees, it runs only as
# the 64-bit build's program in wineprefix64x (where both DLLs are registered), as com64x.NAME.
function(calvix_com64x_test name)
  if(NOT BUILD_TESTING OR NOT WIN32)
    return()
  endif()
  calvix_com_program(${name} ${ARGN})
  calvix_win64_program_test(com64x ${name})
endfunction()

# LANE.NAME: the 64-bit build's program of target NAME run in wineprefix64x, when that build is
# at hand (CALVIX_WIN64_DIR).
function(calvix_win64_program_test lane name)
  if(NOT CALVIX_WINE_PREFIX64X)
    return()
  endif()
  calvix_win64_programs(program64 $<TARGET_FILE:${name}>)
  add_test(NAME ${lane}.${name} COMMAND ${CALVIX_WINE_RUN} ${CALVIX_WINE_PREFIX64X} ${program64})
  set_tests_properties(${lane}.${name} PROPERTIES FIXTURES_REQUIRED wineprefix64x TIMEOUT ${CALVIX_WINE_TIMEOUT}
                       FAIL_REGULAR_EXPRESSION "${CALVIX_WINE_CRASH}")
  calvix_room_label(${lane}.${name})
endfunction()

# A VBScript or JScript file run by Wine's cscript.exe against the registered DLL.
# It prints its plan ("plan: N") and its completion line; scripts/script-verdict.sh judges.
function(calvix_script_test script)
  if(NOT BUILD_TESTING)
    return()
  endif()
  if(NOT WIN32)
    return()
  endif()
  get_filename_component(stem ${script} NAME)
  get_filename_component(abs ${script} ABSOLUTE)
  calvix_wine_test(script ${stem} ${PROJECT_SOURCE_DIR}/scripts/run-script.sh PREFIX ${abs})
endfunction()

# A VBScript or JScript file run by calvixhost.exe, the trusted host, which unlocks the
# extended members first; arguments after the script are passed to it. The unlock answers
# the configured key, so these run apart from the tests that change it.
function(calvix_host_script_test script)
  if(NOT BUILD_TESTING)
    return()
  endif()
  if(NOT WIN32)
    return()
  endif()
  get_filename_component(stem ${script} NAME)
  get_filename_component(abs ${script} ABSOLUTE)
  calvix_wine_test(script host.${stem} ${PROJECT_SOURCE_DIR}/scripts/run-script.sh --host $<TARGET_FILE:calvixhost>
                   PREFIX ${abs} ${ARGN})
  set_tests_properties(script.host.${stem} PROPERTIES RESOURCE_LOCK calvix_gate)
endfunction()

# A VBScript file run in wineprefix64x by both script hosts, the 32-bit cscript of syswow64 (the
# 32-bit DLL) and the 64-bit one of system32 (the 64-bit DLL), as script64x.both.NAME: each run
# passes as a script test, and the two print the same apart from their "bitness:" lines.
function(calvix_both_hosts_script_test script)
  if(NOT BUILD_TESTING OR NOT WIN32 OR NOT CALVIX_WINE_PREFIX64X)
    return()
  endif()
  get_filename_component(stem ${script} NAME)
  get_filename_component(abs ${script} ABSOLUTE)
  add_test(NAME script64x.both.${stem} COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-both-hosts.sh
                                               ${CALVIX_WINE_PREFIX64X} ${abs})
  set_tests_properties(script64x.both.${stem} PROPERTIES FIXTURES_REQUIRED wineprefix64x
                       TIMEOUT ${CALVIX_WINE_TIMEOUT})
  calvix_room_label(script64x.both.${stem})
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
endif()

# The fuzz targets link an optimised copy of their room's portable logic: at -O0 under the
# sanitizers a time-bounded run tries several times fewer inputs.
function(calvix_fuzz_logic room)
  if(TARGET calvix_${room}_logic_fuzz)
    return()
  endif()
  add_library(calvix_${room}_logic_fuzz STATIC EXCLUDE_FROM_ALL $<TARGET_PROPERTY:calvix_${room}_logic,SOURCES>)
  target_include_directories(calvix_${room}_logic_fuzz PUBLIC
                             $<TARGET_PROPERTY:calvix_${room}_logic,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(calvix_${room}_logic_fuzz PRIVATE ${CALVIX_WARNINGS} ${CALVIX_SANITIZE} -O2 -g)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(calvix_${room}_logic_fuzz PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

function(calvix_fuzz_target name)
  if(WIN32 OR NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "SEEDS" "")
  calvix_current_room(dir)
  get_filename_component(room ${dir} NAME)
  calvix_fuzz_logic(${room})
  add_executable(${name} ${FUZZ_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE calvix_${room}_logic_fuzz)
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
  calvix_room_label(native.fuzz.${name})
endfunction()
