# What the cross builds' toolchain files share (cmake/toolchain-ARCH.cmake, make test-cross):
# Debian's cross compiler for VGA_CROSS_TRIPLE, the libraries of that architecture (under
# VGA_CROSS_SYSROOT when they are unpacked into a folder of their own, otherwise installed
# beside this machine's own, multiarch), and qemu-user to run what the build made: CMake runs
# the test programs through CMAKE_CROSSCOMPILING_EMULATOR, with QEMU_LD_PREFIX the sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${VGA_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VGA_CROSS_TRIPLE})

if(VGA_CROSS_SYSROOT)
  set(CMAKE_SYSROOT ${VGA_CROSS_SYSROOT})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VGA_CROSS_SYSROOT})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VGA_CROSS_QEMU} -L ${VGA_CROSS_SYSROOT})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VGA_CROSS_QEMU})
endif()
# pkg-config answers for this architecture's libraries only, never this machine's.
set(ENV{PKG_CONFIG_LIBDIR}
    ${VGA_CROSS_SYSROOT}/usr/lib/${VGA_CROSS_TRIPLE}/pkgconfig:${VGA_CROSS_SYSROOT}/usr/share/pkgconfig)
