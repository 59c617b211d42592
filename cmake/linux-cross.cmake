# Cross-builds avgdev for Linux on another processor with Debian's cross
# compilers (g++-<processor>-linux-gnu), so that its tests can run under
# qemu-user. The preset names the processor in AVGDEV_CROSS_PROCESSOR:
# aarch64, i686 or s390x.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR "${AVGDEV_CROSS_PROCESSOR}")
# CMake's test compilations read this file again, and need the processor too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES AVGDEV_CROSS_PROCESSOR)

set(cross_triplet "${AVGDEV_CROSS_PROCESSOR}-linux-gnu")
# C only for GoogleTest, whose project enables it.
set(CMAKE_C_COMPILER "${cross_triplet}-gcc")
set(CMAKE_CXX_COMPILER "${cross_triplet}-g++")

# Libraries and headers come from the cross sysroot only, never from the
# host; programs (the compiler's helpers) from the host.
set(CMAKE_FIND_ROOT_PATH "/usr/${cross_triplet}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
