# `cmake --install` puts the libraries, their public headers and a package
# config in the prefix, for find_package(vesk CONFIG) and vesk::textio.
#
# Headers go to include/vesk/, and users write <vesk/textio/channel.hpp> as
# the sources do; nothing else of the source tree is installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(vesk_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vesk)

install(TARGETS vesk_runtime vesk_textio
  EXPORT vesk-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT vesk-targets
  NAMESPACE vesk::
  DESTINATION ${vesk_config_dir})

configure_package_config_file(cmake/vesk-config.cmake.in
  ${PROJECT_BINARY_DIR}/vesk-config.cmake
  INSTALL_DESTINATION ${vesk_config_dir})
# Before 1.0 a minor release may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vesk-config-version.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vesk-config.cmake ${PROJECT_BINARY_DIR}/vesk-config-version.cmake
  DESTINATION ${vesk_config_dir})

# For builds without CMake: pkg-config --cflags --libs vesk. Relocatable: the
# prefix is found from where the file lies.
configure_file(cmake/vesk.pc.in ${PROJECT_BINARY_DIR}/vesk.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vesk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
