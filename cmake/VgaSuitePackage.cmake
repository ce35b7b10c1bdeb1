# The suite as a package other programs build on: the public headers under
# include/vga-suite/<layer>/, the libraries as static archives, the CMake package VgaSuite
# (find_package(VgaSuite 1.0 CONFIG): VgaSuite::pc, ::display, ::engine_raster, ::engine,
# ::host, ::meshimport, and vga_add_program) and the pkg-config file vga-suite.pc.
#
# Each layer's CMakeLists.txt names what it installs with the two functions below; the top-level
# CMakeLists.txt calls vga_install_package() once every layer is known. Installed files belong to
# the component `dev` (headers, archives, the package files), except the mesh import's Assimp
# module, which installed programs open at run time too (component `runtime`). The browser build
# (emscripten, make web) installs the same package built for the browser, with its zlib, libpng
# and the player page; a native install puts that in lib/vga-suite/emscripten/ when the browser
# build is there, where vga_add_program finds it for a program's browser build.
#
# Static archives, not shared libraries: the suite's results are exact to the bit, and a static
# archive fixes the code a program was built and tested with; the engine's module-wide state and
# the header templates (the triangle walk) would make a shared library's ABI a promise about
# internals; one Debian package can hold archives without the shared-library policy (a package
# of its own per soname, symbols, ldconfig triggers); and the browser build links statically
# anyway. What an archive needs at link time is few libraries (libpng, giflib, the threads and
# dl of the C library): SDL2, FFmpeg and libchafa are opened on first use by soname
# (host/lazy_library.h), so a program that never opens a window does not load them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VGA_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vga-suite)
set(VGA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VgaSuite)
# The mesh import's Assimp module, in a folder of the suite's own (it is no library to link).
set(VGA_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/vga-suite)

# vga_public_headers(FOLDER header...): installs the headers into include/vga-suite/FOLDER, the
# folder the headers' own includes name ("pc/dac.h", "engine/object.h").
function(vga_public_headers folder)
  install(FILES ${ARGN} DESTINATION ${VGA_INSTALL_INCLUDEDIR}/${folder} COMPONENT dev)
  # The headers' sources and their installed names, for the reference and the header test.
  foreach(header IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY VGA_PUBLIC_HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    set_property(GLOBAL APPEND PROPERTY VGA_PUBLIC_HEADER_NAMES ${folder}/${header})
  endforeach()
endfunction()

# vga_install_library(TARGET EXPORT_NAME): installs the archive as libvga-suite-NAME.a (a name no
# other library's archive has) and exports it as VgaSuite::EXPORT_NAME.
function(vga_install_library target export_name)
  string(REPLACE "_" "-" file_name "vga-suite-${export_name}")
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${file_name} EXPORT_NAME ${export_name})
  install(TARGETS ${target} EXPORT VgaSuiteTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  add_library(VgaSuite::${export_name} ALIAS ${target})
endfunction()

# The export set, the package configuration and its version, and the pkg-config file.
function(vga_install_package)
  install(EXPORT VgaSuiteTargets NAMESPACE VgaSuite:: DESTINATION ${VGA_INSTALL_CMAKEDIR}
          COMPONENT dev)
  # What the consumer's find_package must find again: the libraries the archives were linked
  # with when this build found them.
  set(VGA_FOUND_GIFLIB ${VGA_HAVE_GIFLIB})
  set(VGA_FOUND_MESHIMPORT ${VGA_HAVE_MESHIMPORT})
  set(VGA_FOUND_SANITIZERS ${SANITIZE})
  set(VGA_FOUND_THREADS ON)  # the terminal's thread; the browser build has neither
  set(VGA_FOR_BROWSER OFF)
  if(EMSCRIPTEN)
    set(VGA_FOUND_THREADS OFF)
    set(VGA_FOR_BROWSER ON)
  endif()
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VgaSuiteConfig.cmake.in
                                ${PROJECT_BINARY_DIR}/package/VgaSuiteConfig.cmake
                                INSTALL_DESTINATION ${VGA_INSTALL_CMAKEDIR}
                                PATH_VARS VGA_INSTALL_INCLUDEDIR VGA_INSTALL_MODULEDIR)
  # 1.x answers find_package(VgaSuite 1.0): a minor version adds, a major one may break.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/VgaSuiteConfigVersion.cmake
                                   VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/package/VgaSuiteConfig.cmake
                ${PROJECT_BINARY_DIR}/package/VgaSuiteConfigVersion.cmake
                ${PROJECT_SOURCE_DIR}/cmake/VgaSuiteProgram.cmake
          DESTINATION ${VGA_INSTALL_CMAKEDIR} COMPONENT dev)

  if(EMSCRIPTEN)
    vga_install_browser_extras()
    return()  # pkg-config serves the native libraries only
  endif()
  # The browser build's package, when one was built (make web): installed with this one, a tree
  # of its own in the suite's library folder, where vga_add_program looks for it.
  set(VGA_WEB_BUILD "${PROJECT_SOURCE_DIR}/build-web" CACHE PATH
      "a browser build (make web) whose package is installed beside this one")
  install(CODE "
    if(EXISTS \"${VGA_WEB_BUILD}/cmake_install.cmake\")
      execute_process(COMMAND \"${CMAKE_COMMAND}\" --install \"${VGA_WEB_BUILD}\" --component dev
                              --prefix \"\${CMAKE_INSTALL_PREFIX}/${VGA_INSTALL_MODULEDIR}/emscripten\"
                      RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR \"installing the browser build ${VGA_WEB_BUILD} failed\")
      endif()
    endif()" COMPONENT dev)

  # pkg-config: the whole of a program's libraries, in link order, and what they need. The
  # archives' own dependencies are in Libs and Requires (not .private): a static archive needs
  # them on every link, not only on a --static one.
  set(VGA_PC_REQUIRES "libpng")
  if(VGA_HAVE_GIFLIB)
    string(APPEND VGA_PC_REQUIRES " libgif")
  endif()
  set(VGA_PC_LIBS "-lvga-suite-host -lvga-suite-engine -lvga-suite-engine-raster")
  string(APPEND VGA_PC_LIBS " -lvga-suite-display -lvga-suite-pc -pthread")
  foreach(library IN LISTS CMAKE_DL_LIBS)
    string(APPEND VGA_PC_LIBS " -l${library}")
  endforeach()
  if(SANITIZE)  # a sanitizer build's archives call the sanitizers' run time
    list(JOIN VGA_SANITIZER_FLAGS " " flags)
    string(APPEND VGA_PC_LIBS " ${flags}")
  endif()
  set(VGA_PC_CFLAGS "-std=c++20")  # the headers need it, and g++ 12 defaults to C++17
  file(RELATIVE_PATH VGA_PC_PREFIX_FROM_PCFILEDIR /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" VGA_PC_PREFIX_FROM_PCFILEDIR "${VGA_PC_PREFIX_FROM_PCFILEDIR}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vga-suite.pc.in
                 ${PROJECT_BINARY_DIR}/package/vga-suite.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/vga-suite.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endfunction()

# What the browser build's package holds besides its archives: zlib and libpng built for the
# browser (web/build-libs.sh), which its host side links, and the player page (web/) that a
# program's site is made of.
function(vga_install_browser_extras)
  install(FILES ${PNG_LIBRARY} ${ZLIB_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  install(FILES ${PNG_PNG_INCLUDE_DIR}/png.h ${PNG_PNG_INCLUDE_DIR}/pngconf.h
                ${PNG_PNG_INCLUDE_DIR}/pnglibconf.h ${ZLIB_INCLUDE_DIR}/zlib.h
                ${ZLIB_INCLUDE_DIR}/zconf.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
  install(FILES ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/web/player.js
                ${PROJECT_SOURCE_DIR}/web/worker.js ${PROJECT_SOURCE_DIR}/web/style.css
          DESTINATION ${CMAKE_INSTALL_DATADIR}/vga-suite/player COMPONENT dev)
endfunction()
