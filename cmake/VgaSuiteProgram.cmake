# vga_add_program: a program of one's own on the VGA suite, as the suite makes its own.
#
#   vga_add_program(NAME SOURCES file... [VERSION x.y.z] [SUMMARY "one line"]
#                   [LIBRARIES target...])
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
# Under emscripten (emcmake cmake, with the suite's browser build installed) the same call makes
# NAME.js and NAME.wasm for the browser instead: the program runs in a web worker of the
# suite's player page (host/browser/canvas_backend.cpp).
include_guard(GLOBAL)

function(vga_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;SUMMARY" "SOURCES;LIBRARIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vga_add_program(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "vga_add_program(${name}): no SOURCES")
  endif()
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
  set_target_properties(${name} PROPERTIES VGA_PROGRAM_VERSION "${version}")
  include(GNUInstallDirs)
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  if(NOT EMSCRIPTEN AND NOT CMAKE_CROSSCOMPILING)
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
endfunction()
