# Lays out the site (run by the `site` target): the page's files from SOURCE, the programs'
# files (PROGRAM_FILES) in programs/, the README's screenshots in pictures/, the asset pack from ASSETS in assets/ with assets.json,
# the list of its files the page loads.
if(NOT EXISTS "${ASSETS}/torus.cof")
  message(FATAL_ERROR "no asset pack in ${ASSETS}: build the native programs first (make build)")
endif()
file(MAKE_DIRECTORY "${SITE}/programs" "${SITE}/assets")
file(GLOB page_files "${SOURCE}/*.html" "${SOURCE}/*.js" "${SOURCE}/*.css")
file(COPY ${page_files} DESTINATION "${SITE}")
file(COPY ${PROGRAM_FILES} DESTINATION "${SITE}/programs")
file(GLOB pictures "${SOURCE}/../docs/*.png")  # the gallery's tiles: the README's screenshots
file(COPY ${pictures} DESTINATION "${SITE}/pictures")
file(GLOB assets RELATIVE "${ASSETS}" "${ASSETS}/*")
list(SORT assets)
set(names)
foreach(asset ${assets})
  file(COPY "${ASSETS}/${asset}" DESTINATION "${SITE}/assets")
  list(APPEND names "\"${asset}\"")
endforeach()
list(JOIN names ", " joined)
file(WRITE "${SITE}/assets/assets.json" "[${joined}]\n")
