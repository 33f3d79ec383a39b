# What `cmake --install` puts where, the CMake and pkg-config packages for other projects, and the
# Debian packages CPack makes from the same tree:
#   bin/                      polyloop, voxeltool
#   share/polyloop/           the assets, with the build's copy of the font in fonts/
#   include/polyloop/         the public headers of the libraries below, by their repository path
#   lib/                      those libraries (static archives, libpolyloop_*.a)
#   lib/cmake/Polyloop/       PolyloopConfig.cmake: find_package(Polyloop CONFIG)
#   lib/pkgconfig/            polyloop-noise.pc, polyloop-engine.pc, polyloop-voxel.pc
# Components: "runtime" (the game and the tool) and "development" (headers, archives, packages).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(POLYLOOP_INSTALL_ASSET_DIR ${CMAKE_INSTALL_DATADIR}/polyloop)
set(POLYLOOP_INSTALL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/polyloop)
set(POLYLOOP_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Polyloop)

# The libraries other projects link: the host (`engine` and the modules it gathers) and the
# terrain engine with its noise layer. The platform backends and the game stay inside.
set(POLYLOOP_EXPORTED_LIBRARIES
  noise
  engine_core engine_physics2d engine_render engine_ui engine_anim engine_audio engine
  voxel_core voxel_overlay voxel)

# Called once every target exists (at the end of the top folder).
function(polyloop_install)
  install(TARGETS polyloop voxeltool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  install(DIRECTORY ${POLYLOOP_ASSET_DIR}/ DESTINATION ${POLYLOOP_INSTALL_ASSET_DIR} COMPONENT runtime)
  # The installed game carries the font it was built and tested with, so its text lays out as the
  # build's does and the tree works wherever it is unpacked.
  install(FILES ${POLYLOOP_BUILD_ASSET_DIR}/fonts/DejaVuSans.ttf
    DESTINATION ${POLYLOOP_INSTALL_ASSET_DIR}/fonts COMPONENT runtime)

  install(TARGETS ${POLYLOOP_EXPORTED_LIBRARIES} EXPORT PolyloopExports
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    # <polyloop/voxel/...> for users; "engine/core/..." for the headers' own includes.
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} ${POLYLOOP_INSTALL_INCLUDE_DIR})
  install(EXPORT PolyloopExports NAMESPACE Polyloop:: DESTINATION ${POLYLOOP_INSTALL_CMAKE_DIR}
    COMPONENT development)
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/install/PolyloopConfig.cmake.in
    ${CMAKE_BINARY_DIR}/install/PolyloopConfig.cmake INSTALL_DESTINATION ${POLYLOOP_INSTALL_CMAKE_DIR})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/PolyloopConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/install/PolyloopConfig.cmake ${CMAKE_BINARY_DIR}/install/PolyloopConfigVersion.cmake
    DESTINATION ${POLYLOOP_INSTALL_CMAKE_DIR} COMPONENT development)

  file(RELATIVE_PATH POLYLOOP_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" POLYLOOP_PC_TO_PREFIX "${POLYLOOP_PC_TO_PREFIX}")
  foreach(pc polyloop-noise polyloop-engine polyloop-voxel)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/install/${pc}.pc.in ${CMAKE_BINARY_DIR}/install/${pc}.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/install/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
      COMPONENT development)
  endforeach()
endfunction()

# The headers a library exports are those of its public include folder (cmake/PolyloopTargets.cmake
# makes it of links), installed as the files they link to. Runs after the folders are made.
function(_polyloop_install_headers)
  if(EMSCRIPTEN)
    return()
  endif()
  # A header reached through two folders is installed once.
  set(installed "")
  foreach(library ${POLYLOOP_EXPORTED_LIBRARIES})
    set(tree ${POLYLOOP_INCLUDE_ROOT}/${library})
    file(GLOB_RECURSE headers FOLLOW_SYMLINKS RELATIVE ${tree} ${tree}/*.h ${tree}/*.inc)
    list(REMOVE_ITEM headers ${installed})
    list(APPEND installed ${headers})
    foreach(header ${headers})
      file(REAL_PATH ${tree}/${header} source)
      get_filename_component(folder ${header} DIRECTORY)
      install(FILES ${source} DESTINATION ${POLYLOOP_INSTALL_INCLUDE_DIR}/${folder} COMPONENT development)
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _polyloop_install_headers)

# The Debian packages: `polyloop` (the game, its tool and assets) and `polyloop-dev` (what
# find_package and pkg-config give). Run-time libraries come from dpkg-shlibdeps; what the game
# opens at run time without linking it (libepoxy loads EGL and GL, EGL loads Mesa's drivers) is
# listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME polyloop)
set(CPACK_PACKAGE_VENDOR "Polyloop")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Polyloop: a rhythm arcade game, its game-engine host and voxel terrain engine")
set(CPACK_PACKAGE_CONTACT "Polyloop developers <polyloop@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The executables lose their debug information; the archives keep theirs (install never strips them).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "The game (polyloop), the terrain tool (voxeltool) and their assets.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "The host and the terrain engine as static libraries with their headers (include/polyloop/), the CMake package (find_package(Polyloop)) and pkg-config files (polyloop-engine, polyloop-noise, polyloop-voxel).")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME polyloop)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libegl1, libgl1, libgles2, libgl1-mesa-dri")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME polyloop-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "libglm-dev, nlohmann-json3-dev, libhwy-dev, libepoxy-dev, libopenal-dev, pkg-config")
include(CPack)
