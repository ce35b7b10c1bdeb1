# Where an installed suite puts each kind of file, below the install prefix (GNUInstallDirs:
# bin/, share/, lib/), and the two places the programs find from their own folder: the asset pack
# and the module that reads meshes through Assimp. Those are baked in as paths relative to bin/,
# never absolute, so an installed tree works wherever it is moved or unpacked.
include(GNUInstallDirs)
set(VGA_INSTALL_PACK_DIR ${CMAKE_INSTALL_DATADIR}/vga-suite/assets)
set(VGA_INSTALL_WEB_DIR ${CMAKE_INSTALL_DATADIR}/vga-suite/web)
# A folder of modules below the suite's own, so that no packaging takes it for a folder of shared
# libraries to run ldconfig on: the module is opened by its path, never by its soname.
set(VGA_INSTALL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/vga-suite/modules)
set(VGA_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vga-suite)
file(RELATIVE_PATH VGA_PACK_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/vga-suite/assets)
file(RELATIVE_PATH VGA_MODULE_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/vga-suite/modules)
