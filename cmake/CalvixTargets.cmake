# Target helpers shared by every subsystem folder.
#
# Two builds use this tree: the native one (host g++, sanitizers) builds only the
# portable logic and its unit tests; the cross one (mingw-w64 i686) builds the DLL,
# the same unit tests and the tests that run under Wine.

set(CALVIX_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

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
    # mingw g++ 12 at -O2 reports false array-bounds overruns inside std::vector::insert.
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
  target_link_options(${name} PRIVATE ${CALVIX_SANITIZE} ${CALVIX_LINK_STATIC})
  if(WIN32)
    target_link_libraries(${name} PRIVATE calvix_pure gtest gtest_main)
    add_test(NAME wine.${name} COMMAND ${CALVIX_WINE_RUN} ${CALVIX_WINE_PREFIX} $<TARGET_FILE:${name}>)
    set_tests_properties(wine.${name} PROPERTIES FIXTURES_REQUIRED wineprefix)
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
  set_tests_properties(com.${name} PROPERTIES FIXTURES_REQUIRED wineprefix)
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

# A libFuzzer target over the portable logic, built only when the native build uses clang
# (make fuzz). The g++ builds skip it.
function(calvix_fuzz_target name)
  if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  add_executable(${name} ${ARGN})
  set(flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_compile_options(${name} PRIVATE ${CALVIX_WARNINGS} ${flags})
  target_link_options(${name} PRIVATE ${flags})
  target_link_libraries(${name} PRIVATE calvix_pure)
endfunction()
