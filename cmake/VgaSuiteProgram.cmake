# vga_add_program: a program of one's own on the VGA suite, as the suite makes its own.
#
#   vga_add_program(NAME SOURCES file... [VERSION x.y.z] [SUMMARY "one line"]
#                   [KEYS "what the keys do"] [LIBRARIES target...])
#
# makes the executable NAME of the sources, linked with the engine (and through it the display
# units and the PC model) and the host side: the common options (--video, --frames,
# --ticks-per-frame, --screenshot, --record, ...), --help and the window, terminal and headless
# backends come with host::Start. LIBRARIES are linked as well (VgaSuite::meshimport, one's own).
#
# The sources see VGA_PROGRAM_NAME and VGA_PROGRAM_VERSION (VERSION, else the project's version,
# else 0.0.0) as string literals, for host::ProgramInfo's .name and .version: --version, --help
# and the window's title then say the program's own name and version. With help2man on the
# machine, NAME.1 is made from the program's --help and --version (SUMMARY is its NAME line).
# `install` puts the program in bin/ and its manual page in share/man/man1/.
#
# The browser build beside it: where emscripten is on the machine (emcmake) and the suite was
# installed with its browser build (make web before installing), the project is configured a
# second time with emscripten, in browser/ of the build folder, and each of its programs is
# built there for the browser too. browser/site/ is then a site of plain files, the suite's
# player page with the project's programs (SUMMARY and KEYS are what the page says of each):
# serve it with any static web server and open index.html?program=NAME. -DVGA_BROWSER=OFF
# leaves it out; a program whose LIBRARIES the browser build does not have is built natively
# only.
include_guard(GLOBAL)

option(VGA_BROWSER "Build the programs for the browser too, where emscripten is there" ON)

function(vga_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;SUMMARY;KEYS" "SOURCES;LIBRARIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vga_add_program(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "vga_add_program(${name}): no SOURCES")
  endif()
  foreach(library IN LISTS arg_LIBRARIES)
    if(NOT TARGET ${library} AND EMSCRIPTEN)
      message(STATUS "${name}: no browser build (the browser build has no ${library})")
      return()
    elseif(NOT TARGET ${library} AND library MATCHES "^VgaSuite::")
      message(FATAL_ERROR "vga_add_program(${name}): the suite installed in ${VgaSuite_DIR} "
                          "has no ${library}")
    endif()
  endforeach()
  set(version "${arg_VERSION}")
  if(version STREQUAL "")
    set(version "${PROJECT_VERSION}")
  endif()
  if(version STREQUAL "")
    set(version 0.0.0)
  endif()
  set(summary "${arg_SUMMARY}")
  if(summary STREQUAL "")
    set(summary "a program on the VGA suite")
  endif()

  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE VgaSuite::engine VgaSuite::host ${arg_LIBRARIES})
  target_compile_definitions(${name} PRIVATE VGA_PROGRAM_NAME="${name}"
                                             VGA_PROGRAM_VERSION="${version}")
  include(GNUInstallDirs)
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  if(EMSCRIPTEN)
    _vga_add_to_site(${name} "${summary}" "${arg_KEYS}")
    return()
  endif()
  if(NOT CMAKE_CROSSCOMPILING)
    find_program(VGA_HELP2MAN help2man)
    if(VGA_HELP2MAN)
      set(page ${CMAKE_CURRENT_BINARY_DIR}/${name}.1)
      add_custom_command(OUTPUT ${page}
        COMMAND ${VGA_HELP2MAN} --no-info --section=1 --name=${summary}
                --output=${page} $<TARGET_FILE:${name}>
        DEPENDS ${name}
        COMMENT "Manual page ${name}.1"
        VERBATIM)
      add_custom_target(${name}_manual ALL DEPENDS ${page})
      install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endif()
  _vga_add_browser_build()
endfunction()

# The project once more, configured with emscripten against the suite's browser package (one
# build for all the project's programs, made with the native build).
function(_vga_add_browser_build)
  get_property(added GLOBAL PROPERTY VGA_BROWSER_BUILD_ADDED)
  set(package ${VgaSuite_MODULE_DIR}/emscripten/lib/cmake/VgaSuite)
  if(added OR NOT VGA_BROWSER OR NOT EXISTS ${package}/VgaSuiteConfig.cmake)
    return()
  endif()
  find_program(VGA_EMCMAKE emcmake)
  if(NOT VGA_EMCMAKE)
    return()
  endif()
  set_property(GLOBAL PROPERTY VGA_BROWSER_BUILD_ADDED ON)
  set(browser ${CMAKE_BINARY_DIR}/browser)
  message(STATUS "Browser build: ${browser}/site")
  # emcc's optimiser needs Debian's acorn for Node.js.
  set(environment ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  add_custom_target(vga_browser ALL
    COMMAND ${environment} ${VGA_EMCMAKE} ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${browser}
            -DVgaSuite_DIR=${package} -DCMAKE_BUILD_TYPE=Release --log-level=WARNING
    COMMAND ${environment} ${CMAKE_COMMAND} --build ${browser}
    COMMENT "The browser build in ${browser}/site"
    VERBATIM)
endfunction()

# Under emscripten: the program's .js and .wasm in the site's programs/, and its entry in the
# page's list of programs, written once the whole project is known.
function(_vga_add_to_site name summary keys)
  set(site ${CMAKE_BINARY_DIR}/site)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site}/programs)
  if(keys STREQUAL "")
    set(keys "Any key ends the program.")
  endif()
  string(REPLACE "\\" "\\\\" summary "${summary}")
  string(REPLACE "\"" "\\\"" summary "${summary}")
  string(REPLACE "\"" "\\\"" keys "${keys}")
  set_property(GLOBAL APPEND_STRING PROPERTY VGA_SITE_PROGRAMS
    "  {name: \"${name}\", summary: \"${summary}\", keys: \"${keys}\"},\n")
  get_property(deferred GLOBAL PROPERTY VGA_SITE_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY VGA_SITE_DEFERRED ON)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vga_write_site)
  endif()
endfunction()

function(_vga_write_site)
  set(site ${CMAKE_BINARY_DIR}/site)
  get_property(programs GLOBAL PROPERTY VGA_SITE_PROGRAMS)
  file(COPY ${VgaSuite_PLAYER_DIR}/ DESTINATION ${site})
  file(WRITE ${site}/programs.js
       "// The programs of this site, as the player page lists them.\n\"use strict\";\n\n"
       "const PROGRAMS = [\n${programs}];\n")
  file(WRITE ${site}/assets/assets.json "[]\n")  # the page loads no files for the programs
endfunction()
