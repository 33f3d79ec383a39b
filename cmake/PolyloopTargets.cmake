# polyloop_library(NAME SOURCES... [LINKS deps...] [HEADERS paths...] [PRIVATE_HEADERS paths...]) :
# one of our own libraries, with warnings. Headers are included by their path from the repository
# root ("engine/core/Object.h"), but a library's public include folder is not the root: it is
# <build>/include/NAME, a folder of links that holds only the paths the library owns. A target
# therefore sees the headers of the libraries it links and no others, and an include across the
# layer table fails to compile (docs/ARCHITECTURE.md).
#   HEADERS: the folders (or single headers) the library owns, from the repository root; the
#     calling folder by default. Subfolders another library owns are left out.
#   PRIVATE_HEADERS: subfolders of those that only the library itself includes; they go into
#     <build>/include/NAME-private, which a test adds explicitly when it reaches inside.
set(POLYLOOP_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)
function(polyloop_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;HEADERS;PRIVATE_HEADERS" ${ARGN})
  if(NOT ARG_HEADERS)
    file(RELATIVE_PATH ARG_HEADERS ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  # Installed, the archive sits in a shared lib/ folder: the prefix keeps "noise" from meeting
  # another package's libnoise.
  set_target_properties(${name} PROPERTIES OUTPUT_NAME polyloop_${name})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${POLYLOOP_INCLUDE_ROOT}/${name}>)
  # The headers use coroutines and concepts: whoever includes them compiles C++20.
  target_compile_features(${name} PUBLIC cxx_std_20)
  foreach(path ${ARG_HEADERS})
    set_property(GLOBAL APPEND PROPERTY POLYLOOP_HEADER_TREES "${name}|${path}")
  endforeach()
  if(ARG_PRIVATE_HEADERS)
    target_include_directories(${name} PRIVATE ${POLYLOOP_INCLUDE_ROOT}/${name}-private)
    foreach(path ${ARG_PRIVATE_HEADERS})
      set_property(GLOBAL APPEND PROPERTY POLYLOOP_HEADER_TREES "${name}-private|${path}")
    endforeach()
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE $<BUILD_INTERFACE:polyloop_warnings>)
endfunction()

# Links <source>/PATH as TREE/PATH. Where a path below it belongs to another tree (CLAIMED),
# TREE/PATH becomes a real folder and each of its entries is linked the same way, so the claimed
# path is left out.
function(_polyloop_link_tree tree path claimed)
  set(below "")
  foreach(other ${claimed})
    string(FIND "${other}" "${path}/" at)
    if(at EQUAL 0)
      list(APPEND below ${other})
    endif()
  endforeach()
  if(NOT below)
    get_filename_component(parent ${tree}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${tree}/${path} SYMBOLIC)
    return()
  endif()
  file(MAKE_DIRECTORY ${tree}/${path})
  # A header added to such a folder reruns the configure step, which links it in.
  file(GLOB entries RELATIVE ${CMAKE_SOURCE_DIR} LIST_DIRECTORIES true CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${path}/*)
  foreach(entry ${entries})
    if(entry IN_LIST below)
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${entry} OR entry MATCHES "\\.(h|inc)$")
      _polyloop_link_tree(${tree} ${entry} "${below}")
    endif()
  endforeach()
endfunction()

# Runs once every library is declared (at the end of the top folder), since a folder's tree leaves
# out the subfolders that libraries declared later own. Rebuilt from nothing on each configure, so
# a moved header leaves no stale link.
function(_polyloop_make_include_trees)
  get_property(entries GLOBAL PROPERTY POLYLOOP_HEADER_TREES)
  file(REMOVE_RECURSE ${POLYLOOP_INCLUDE_ROOT})
  foreach(entry ${entries})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 tree)
    list(GET fields 1 path)
    set(claimed "")
    foreach(other ${entries})
      string(REPLACE "|" ";" other_fields "${other}")
      list(GET other_fields 0 other_tree)
      if(NOT other_tree STREQUAL tree)
        list(GET other_fields 1 other_path)
        list(APPEND claimed ${other_path})
      endif()
    endforeach()
    _polyloop_link_tree(${POLYLOOP_INCLUDE_ROOT}/${tree} ${path} "${claimed}")
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _polyloop_make_include_trees)

# polyloop_private_headers(TARGET LIBRARY) : TARGET (a test or benchmark of LIBRARY) includes the
# library's private headers too.
function(polyloop_private_headers target library)
  target_include_directories(${target} PRIVATE ${POLYLOOP_INCLUDE_ROOT}/${library}-private)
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
