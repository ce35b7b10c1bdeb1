# Finds libchafa through pkg-config as the imported target Chafa::Chafa (Chafa_FOUND,
# Chafa_VERSION). Being a find module, it can be switched off like any other optional library:
# -DCMAKE_DISABLE_FIND_PACKAGE_Chafa=ON builds the terminal backend without it.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(CHAFA QUIET IMPORTED_TARGET chafa)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Chafa REQUIRED_VARS CHAFA_LINK_LIBRARIES VERSION_VAR CHAFA_VERSION)
if(Chafa_FOUND AND NOT TARGET Chafa::Chafa)
  add_library(Chafa::Chafa INTERFACE IMPORTED)
  target_link_libraries(Chafa::Chafa INTERFACE PkgConfig::CHAFA)
  set(Chafa_VERSION ${CHAFA_VERSION})
endif()
