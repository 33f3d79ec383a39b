# polyloop_library(NAME SOURCES... [LINKS deps...]) : one of our own libraries, with warnings and
# the repository root as include root (headers are included as "engine/core/Object.h").
function(polyloop_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE polyloop_warnings)
endfunction()

# polyloop_test(NAME SOURCES... LINKS deps... [GL | GL_LEAK_CHECKED]) : one GoogleTest executable
# registered with CTest.
# GL: the suite creates GL contexts. Mesa's drivers keep allocations until they are unloaded, which
# LeakSanitizer cannot attribute, so such suites run without leak checking (ASan still checks
# every access).
# GL_LEAK_CHECKED: a GL suite that links LeakCheck.cpp and stays leak-checked. Its Mesa threads
# hold dynamic TLS, and GCC 12's LeakSanitizer now and then crashes its own stop-the-world tracer
# walking the TLS of a thread that is exiting ("Tracer caught signal 11"); not intercepting
# __tls_get_addr keeps the tracer off that path.
set(POLYLOOP_GL_LEAK_CHECK_ENV "ASAN_OPTIONS=intercept_tls_get_addr=0")
function(polyloop_test name)
  cmake_parse_arguments(ARG "GL;GL_LEAK_CHECKED" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest_main polyloop_warnings)
  target_compile_definitions(${name} PRIVATE
    POLYLOOP_ASSET_DIR="${POLYLOOP_ASSET_DIR}"
    POLYLOOP_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    POLYLOOP_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  include(GoogleTest)
  if(ARG_GL)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  elseif(ARG_GL_LEAK_CHECKED)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${POLYLOOP_GL_LEAK_CHECK_ENV}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
