# Debian's cross toolchain for the device: 32-bit little-endian MIPS.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE mipsel-linux-gnu)
# Multiarch -dev packages live in the host's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/mipsel-linux-gnu /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
# Programs run under qemu with the multiarch runtime (libc6:mipsel and
# friends in /lib/mipsel-linux-gnu). The cross toolchain's own copy under
# /usr/mipsel-linux-gnu is older and crashes in fork() children under
# qemu-user 7.2, so it is not used as the loader prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mipsel -L /)
