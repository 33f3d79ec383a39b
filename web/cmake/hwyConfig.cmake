# Highway for the web build: Debian's headers through the staging folder (static dispatch with
# -msimd128; there is no libhwy for WebAssembly).
include(${CMAKE_CURRENT_LIST_DIR}/StagingIncludes.cmake)
if(NOT TARGET hwy::hwy)
  add_library(hwy::hwy INTERFACE IMPORTED)
  set_target_properties(hwy::hwy PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${POLYLOOP_WEB_INCLUDE}"
    INTERFACE_COMPILE_OPTIONS "-msimd128")
endif()
set(hwy_FOUND TRUE)
