# What `cmake --install` puts in place for hosts: the shared library, its C header, a CMake package
# (find_package(Tarvex) gives the target Tarvex::Tarvex64, Tarvex::Tarvex of a 32-bit build) and a
# pkg-config file (tarvex). The settings command tarvex-settings installs itself (tools/settings).
include(CMakePackageConfigHelpers)

set(TARVEX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tarvex)

install(FILES ${PROJECT_SOURCE_DIR}/api/Tarvex.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS ${TARVEX_LIBRARY} EXPORT TarvexTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT TarvexTargets NAMESPACE Tarvex:: DESTINATION ${TARVEX_INSTALL_CMAKEDIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TarvexConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cmake/TarvexConfig.cmake INSTALL_DESTINATION ${TARVEX_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/TarvexConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cmake/TarvexConfig.cmake ${PROJECT_BINARY_DIR}/cmake/TarvexConfigVersion.cmake
  DESTINATION ${TARVEX_INSTALL_CMAKEDIR})

# The pkg-config file finds the prefix from its own place, so that `cmake --install --prefix` holds.
file(RELATIVE_PATH TARVEX_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarvex.pc.in ${PROJECT_BINARY_DIR}/cmake/tarvex.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/cmake/tarvex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
