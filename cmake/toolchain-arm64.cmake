# The arm64 build (make test-cross ARCH=arm64): little-endian like x86-64, but char is unsigned
# and long double is IEEE quadruple precision. Its libraries are multiarch (tools/packages.txt,
# group cross).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VGA_CROSS_TRIPLE aarch64-linux-gnu)
set(VGA_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
