# What `cmake --install` puts under the prefix: the two programs, libhylra
# (shared and static), the public headers, the CMake package hylra (targets
# hylra::hylra and hylra::hylra_static), the pkg-config file hylra.pc and the
# Python package (when the module is built).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(HYLRA_VERSION 0.1.0)
set(HYLRA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/hylra)

if(TARGET hylra AND TARGET hylra-smt2)
  install(TARGETS hylra hylra-smt2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS hylra_shared hylra_static EXPORT hylraTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/api/include/hylra DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT hylraTargets NAMESPACE hylra:: DESTINATION ${HYLRA_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/hylraConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/hylraConfig.cmake INSTALL_DESTINATION ${HYLRA_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/hylraConfigVersion.cmake VERSION ${HYLRA_VERSION}
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/hylraConfig.cmake ${CMAKE_BINARY_DIR}/hylraConfigVersion.cmake
        DESTINATION ${HYLRA_CMAKE_DIR})
string(REGEX REPLACE "[^/]+" ".." HYLRA_PC_UP "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
configure_file(${PROJECT_SOURCE_DIR}/cmake/hylra.pc.in ${CMAKE_BINARY_DIR}/hylra.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/hylra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
