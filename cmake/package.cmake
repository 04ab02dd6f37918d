# `cpack` (or the package workflow preset) makes a .deb and a .tar.gz of what
# `cmake --install` puts in the prefix: the libraries, the headers, the CMake
# and pkg-config files and the documentation. The package preset builds the
# shared libraries for it, with /usr as the prefix.
set(CPACK_PACKAGE_NAME vesk)
set(CPACK_PACKAGE_VENDOR vesk)
set(CPACK_PACKAGE_CONTACT "vesk developers <vesk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# The debug information stays in the build tree.
set(CPACK_STRIP_FILES ON)

# The .deb installs under /usr, where the build's libdir (on Debian
# lib/<multiarch>) is meant to go; its dependencies are read from the
# libraries by dpkg-shlibdeps.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The first line of the package's description is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The same bytes on every platform: integer fields in any base from 2 to 16,
real fields with correctly rounded digits from 80-bit arithmetic,
enumeration fields, line and page counters and bounded lines, on standard
channels, streams and named files; every field read back, reals rounded
once to nearest.")

include(CPack)
