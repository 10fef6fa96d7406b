# SPDX-License-Identifier: MIT
# What `cpack` makes from an installed tree: a .tar.gz of it, and a Debian package
# (`cpack -G DEB`) that installs under /usr; for Windows, a .zip.
set(D88CUT_PACKAGE_MAINTAINER "d88cut developers <d88cut@example.org>"
  CACHE STRING "Maintainer named in the Debian package")

# The package's copyright file and changelog, where Debian looks for them.
find_program(D88CUT_GZIP gzip)
if(UNIX)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  if(D88CUT_GZIP)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
    set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
    add_custom_command(OUTPUT ${changelog}
      COMMAND ${D88CUT_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog}
      DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
      COMMENT "Compressing the package changelog")
    add_custom_target(package-changelog ALL DEPENDS ${changelog})
    install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endif()

# The README, which d88cut's help points to, beside them on every platform.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The sample image, made at build time, to try the installed programs on:
# share/d88cut/sample.d88 (/usr/share/d88cut/sample.d88 from the Debian package). A
# cross build makes none, so installs none.
if(TARGET sample-image)
  install(FILES ${PROJECT_BINARY_DIR}/sample.d88 DESTINATION ${CMAKE_INSTALL_DATADIR}/d88cut)
endif()

# The licence: on Unix it is in the copyright file above, which Debian wants as the only
# licence file; elsewhere the LICENSE file goes beside the documentation. Installers
# that show a licence before they install show this one.
if(NOT UNIX)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RPM_PACKAGE_LICENSE MIT)

set(CPACK_PACKAGE_NAME d88cut)
set(CPACK_PACKAGE_VENDOR "d88cut developers")
set(CPACK_PACKAGE_CONTACT ${D88CUT_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description, in lines that fit a terminal of 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "d88cut looks at every disk of a D88 floppy image, tells by signature bytes\n"
  "which of the six disks of one particular game it is, and writes the game's\n"
  "data files on that disk into the current directory. d88info shows what an\n"
  "image holds and why d88cut takes or skips each of its disks; d88put writes\n"
  "edited files back into a copy of the image, where d88cut cut them from;\n"
  "d88patch makes a patch of the edited files (BPS parts in a zip) that applies\n"
  "to any copy of the game whose files are the original's, whatever its layout.\n"
  "\n"
  "The package also holds the D88 image reader as a static C++ library, with\n"
  "its header and a CMake package: find_package(d88image).")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ DEB)
endif()
set(CPACK_D88CUT_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripPackageFiles.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${D88CUT_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(D88CUT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(D88CUT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

include(CPack)
