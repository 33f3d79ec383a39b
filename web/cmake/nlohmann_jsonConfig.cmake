# nlohmann-json for the web build: Debian's headers through the staging folder.
include(${CMAKE_CURRENT_LIST_DIR}/StagingIncludes.cmake)
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${POLYLOOP_WEB_INCLUDE}")
endif()
set(nlohmann_json_VERSION 3.11.2)
set(nlohmann_json_FOUND TRUE)
