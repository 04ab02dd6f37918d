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
# From 1.0 on, a release of the same major version keeps the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vesk-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vesk-config.cmake ${PROJECT_BINARY_DIR}/vesk-config-version.cmake
  DESTINATION ${vesk_config_dir})

# For builds without CMake: pkg-config --cflags --libs vesk. Relocatable: the
# prefix is found from where the file lies, as many levels up as the libdir
# is deep (lib/pkgconfig, or lib/x86_64-linux-gnu/pkgconfig on Debian). An
# absolute libdir or includedir is written as it is.
function(vesk_pc_dir variable dir)
  if(IS_ABSOLUTE "${dir}")
    set(${variable} "${dir}" PARENT_SCOPE)
  else()
    set(${variable} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(vesk_pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
  # The path from <prefix>/<libdir>/pkgconfig back up to <prefix>.
  file(RELATIVE_PATH vesk_pc_up "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" vesk_pc_up "${vesk_pc_up}")
  set(vesk_pc_prefix "\${pcfiledir}/${vesk_pc_up}")
endif()
vesk_pc_dir(vesk_pc_libdir "${CMAKE_INSTALL_LIBDIR}")
vesk_pc_dir(vesk_pc_includedir "${CMAKE_INSTALL_INCLUDEDIR}")
# Users of shared libraries import the marked functions (vesk/export.hpp).
if(BUILD_SHARED_LIBS)
  set(vesk_pc_cflags " -DVESK_SHARED")
else()
  set(vesk_pc_cflags "")
endif()
configure_file(cmake/vesk.pc.in ${PROJECT_BINARY_DIR}/vesk.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vesk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# What a user reads beside the headers.
install(FILES README.md CHANGELOG.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
