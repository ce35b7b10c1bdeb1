# Lays out the site (run by the `site` target): the page's files from SOURCE, the programs' files
# (PROGRAM_FILES) in programs/, the README's screenshots in pictures/ and the site's icons made
# from one of them, the files of the asset pack in ASSETS that some program reads (programs.js
# names them) in assets/, and the service worker with the list of every file of the site and a
# version that changes with any of them; meshes from MODELS in models/. PYTHON runs the icons'
# script.
if(NOT EXISTS "${ASSETS}/torus.cof")
  message(FATAL_ERROR "no asset pack in ${ASSETS}: build the native programs first (make build)")
endif()
# What an earlier layout left (files no longer part of the site) goes.
file(REMOVE_RECURSE "${SITE}/assets" "${SITE}/programs")
file(MAKE_DIRECTORY "${SITE}/programs" "${SITE}/assets" "${SITE}/pictures")
file(GLOB page_files "${SOURCE}/*.html" "${SOURCE}/*.js" "${SOURCE}/*.css"
     "${SOURCE}/*.webmanifest")
list(REMOVE_ITEM page_files "${SOURCE}/sw.js")  # written below, with the list
file(COPY ${page_files} DESTINATION "${SITE}")
file(COPY ${PROGRAM_FILES} DESTINATION "${SITE}/programs")
file(GLOB pictures "${SOURCE}/../docs/*.png")  # the gallery's tiles: the README's screenshots
file(COPY ${pictures} DESTINATION "${SITE}/pictures")
execute_process(COMMAND "${PYTHON}" "${SOURCE}/make_icons.py" "${SOURCE}/../docs/leaftorus.png"
                        "${SITE}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the site's icons could not be made")
endif()

# meshview's examples: the meshes the tests hold, with their licence.
if(MODELS)
  file(GLOB models "${MODELS}/*")
  file(REMOVE_RECURSE "${SITE}/models")
  file(COPY ${models} DESTINATION "${SITE}/models")
endif()

# The pack's files the programs read, from the `files: [...]` lists of programs.js.
file(READ "${SOURCE}/programs.js" programs)
string(REGEX MATCHALL "files: \\[[^]]*\\]" lists "${programs}")
set(needed)
foreach(list IN LISTS lists)
  string(REGEX MATCHALL "\"[^\"]+\"" names "${list}")
  foreach(name IN LISTS names)
    string(REPLACE "\"" "" name "${name}")
    list(APPEND needed "${name}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES needed)
foreach(name IN LISTS needed)
  if(NOT EXISTS "${ASSETS}/${name}")
    message(FATAL_ERROR "programs.js names ${name}, which the asset pack in ${ASSETS} lacks")
  endif()
  file(COPY "${ASSETS}/${name}" DESTINATION "${SITE}/assets")
endforeach()

# The service worker's list: every file of the site but its own, and the folder's address
# (which is index.html), in a fixed order; the version is the digest of their names and bytes.
file(GLOB_RECURSE files RELATIVE "${SITE}" "${SITE}/*")
list(REMOVE_ITEM files "sw.js")
list(SORT files)
set(quoted "\"./\"")
set(digests)
foreach(file IN LISTS files)
  file(SHA256 "${SITE}/${file}" digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND quoted ",\n  \"${file}\"")
endforeach()
string(SHA256 SITE_VERSION "${digests}")
string(SUBSTRING "${SITE_VERSION}" 0 16 SITE_VERSION)
set(SITE_FILES "[\n  ${quoted}\n]")
configure_file("${SOURCE}/sw.js" "${SITE}/sw.js" @ONLY)
