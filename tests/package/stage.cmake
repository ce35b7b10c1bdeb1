# Installs the build into a staging folder, afresh: the installed package that the package tests
# build the examples, the guide's code and the headers against (cmake -DBUILD=... -DSTAGING=...
# -P stage.cmake).
file(REMOVE_RECURSE "${STAGING}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${STAGING}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installing ${BUILD} into ${STAGING} failed (${result})")
endif()
