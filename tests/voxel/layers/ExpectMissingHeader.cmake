# cmake -DBUILD_DIR=... -DPROBES=target:header,target:header,... -P ExpectMissingHeader.cmake
# Builds each target in turn and passes only when every compile stops at its header not being
# found: the header is outside the include folders of the libraries the target links.
string(REPLACE "," ";" probes "${PROBES}")
foreach(probe ${probes})
  string(REPLACE ":" ";" fields "${probe}")
  list(GET fields 0 target)
  list(GET fields 1 header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(result EQUAL 0)
    message(FATAL_ERROR "${target} compiled: ${header} is reachable from it")
  endif()
  # The header itself is missing (GCC: "error: H: No such file", Clang: "error: 'H' file not
  # found"), not one it includes.
  string(REGEX MATCH "error: '?${header}'?:? (No such file|file not found)" missing "${out}")
  if(NOT missing)
    message(FATAL_ERROR "${target} failed for another reason than ${header} missing:\n${out}")
  endif()
  message(STATUS "${target}: ${header} is out of reach")
endforeach()
