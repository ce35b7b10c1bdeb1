# The s390x build (make test-cross ARCH=s390x): big-endian, char unsigned, long double IEEE
# quadruple precision. Its libraries are unpacked into a sysroot (tools/packages.txt, group
# sysroot); VGA_CROSS_SYSROOT says where, when not where tools/install-deps.sh puts it.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VGA_CROSS_TRIPLE s390x-linux-gnu)
set(VGA_CROSS_QEMU qemu-s390x)
if(NOT VGA_CROSS_SYSROOT)
  set(VGA_CROSS_SYSROOT /opt/vgasuite/sysroots/s390x)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
