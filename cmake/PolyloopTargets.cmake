# polyloop_library(NAME SOURCES... [LINKS deps...]) : one of our own libraries, with warnings and
# the repository root as include root (headers are included as "engine/core/Object.h").
function(polyloop_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE polyloop_warnings)
endfunction()

# polyloop_test(NAME SOURCES... LINKS deps... [GL]) : one GoogleTest executable registered with CTest.
# GL: the suite creates GL contexts. Mesa's drivers keep allocations until they are unloaded, which
# LeakSanitizer cannot attribute, so such suites run without leak checking (ASan still checks
# every access).
function(polyloop_test name)
  cmake_parse_arguments(ARG "GL" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest_main polyloop_warnings)
  target_compile_definitions(${name} PRIVATE
    POLYLOOP_ASSET_DIR="${POLYLOOP_ASSET_DIR}"
    POLYLOOP_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    POLYLOOP_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  include(GoogleTest)
  if(ARG_GL)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
