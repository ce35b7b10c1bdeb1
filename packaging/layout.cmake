# Where an installed suite puts the files of its programs, below the install prefix
# (GNUInstallDirs: bin/, share/), besides the package's headers, libraries and the Assimp module
# (cmake/VgaSuitePackage.cmake: VGA_INSTALL_MODULEDIR). The programs find the asset pack from
# their own folder by VGA_PACK_FROM_BIN, a path relative to bin/, never an absolute one, so an
# installed tree works wherever it is moved or unpacked (the module is found the same way).
include(GNUInstallDirs)
set(VGA_INSTALL_PACK_DIR ${CMAKE_INSTALL_DATADIR}/vga-suite/assets)
set(VGA_INSTALL_WEB_DIR ${CMAKE_INSTALL_DATADIR}/vga-suite/web)
set(VGA_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vga-suite)
file(RELATIVE_PATH VGA_PACK_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/vga-suite/assets)
