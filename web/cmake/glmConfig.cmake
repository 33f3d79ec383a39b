# glm for the web build: Debian's headers through the staging folder.
include(${CMAKE_CURRENT_LIST_DIR}/StagingIncludes.cmake)
if(NOT TARGET glm::glm)
  add_library(glm::glm INTERFACE IMPORTED)
  set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${POLYLOOP_WEB_INCLUDE}")
endif()
set(glm_FOUND TRUE)
