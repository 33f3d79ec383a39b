# The web build sees header-only Debian packages through a folder of symlinks that holds only
# them: pointing the compiler at all of /usr/include would mix the host's C library headers with
# emscripten's.
set(POLYLOOP_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include" CACHE PATH "Staging folder of header-only packages")
if(NOT DEFINED _polyloop_web_staged)
  set(_polyloop_web_staged TRUE)
  file(MAKE_DIRECTORY "${POLYLOOP_WEB_INCLUDE}")
  foreach(_pkg nlohmann glm hwy stb)
    if(EXISTS "/usr/include/${_pkg}" AND NOT EXISTS "${POLYLOOP_WEB_INCLUDE}/${_pkg}")
      file(CREATE_LINK "/usr/include/${_pkg}" "${POLYLOOP_WEB_INCLUDE}/${_pkg}" SYMBOLIC)
    endif()
  endforeach()
endif()
