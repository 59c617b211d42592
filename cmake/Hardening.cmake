# The hardening Debian builds its own packages with, for the program that
# reads what people type: a stack protector, _FORTIFY_SOURCE (which checks
# the C library calls that glibc fortifies; avgdev makes none today, but a
# later one is covered), read-only relocations resolved at start, and a
# position-independent executable. Linux only: MinGW's stack protector
# needs a library of its own that a static avgdev.exe would have to carry,
# and the linker options are ELF's.
add_library(avgdev_hardening INTERFACE)

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

include(CheckPIESupported)
check_pie_supported()
set_target_properties(avgdev_hardening PROPERTIES INTERFACE_POSITION_INDEPENDENT_CODE ON)

# Fortification needs an optimised build (glibc warns without one), and a
# compiler that defines its own level by default must not see two.
set(optimised_build "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
target_compile_options(
  avgdev_hardening INTERFACE -fstack-protector-strong "$<${optimised_build}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
target_link_options(avgdev_hardening INTERFACE "LINKER:-z,relro" "LINKER:-z,now")
