# The Debian package (make deb): one binary package, vga-suite_VERSION_ARCH.deb, made by CPack from
# the install rules. Its version is the project's (project(VERSION) at the top); Depends come from
# dpkg-shlibdeps, which reads the libraries the programs and the module link; the libraries the
# programs open only when a run uses them (SDL2, FFmpeg's, libchafa: host/lazy_library.h) are not
# linked, so dpkg-shlibdeps cannot see them, and they are Recommends, found from the sonames the
# build gives to dlopen. The copyright file names every licence of the tree.

set(VGA_PACKAGE_MAINTAINER "VGA suite maintainers <maintainers@vga-suite.invalid>"
    CACHE STRING "the Maintainer of the Debian package")

# The Debian packages holding the libraries that host/ opens at run time.
set(recommends)
get_target_property(host_definitions host COMPILE_DEFINITIONS)
foreach(definition IN LISTS host_definitions)
  if(definition MATCHES "^VGA_[A-Z0-9]+_SONAME=\"?([^\"]+)\"?$")
    execute_process(COMMAND dpkg-query -S "*/${CMAKE_MATCH_1}" OUTPUT_VARIABLE owner
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(owner MATCHES "^([^:, ]+)")
      list(APPEND recommends ${CMAKE_MATCH_1})
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES recommends)
list(SORT recommends)
list(JOIN recommends ", " recommends)

# A native package's changelog: the one entry of this version.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${VGA_SOURCE_DATE_EPOCH})  # what string(TIMESTAMP) tells
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
configure_file(changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_CURRENT_BINARY_DIR}/changelog
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${VGA_INSTALL_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vga-suite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VGA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# CPack puts the summary before the description, as the control file's first line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "real-time 320x200 256-colour graphics programs and a software 3D engine")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Graphics programs of the 320x200, 256-colour era, rebuilt bit-exact: a leaf-
and a stone-textured torus from a software 3D engine, a lit rotozoom, a tunnel,
a lens glow and a shaded triangle, run in a window, in a terminal or headless,
with screenshots and recordings (GIF, MP4, WebM). meshview shows any mesh file
the same way, and mesh2cof and asc2cof convert meshes into the engine's format.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${recommends}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
