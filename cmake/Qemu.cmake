# Lets CTest run the tests of a Linux cross build for another processor on
# this one: every test command is started through a small script that runs
# it under qemu-user. CI containers have no binfmt_misc to do that by
# itself, so the dialogue tests start the avgdev under test through the
# same script.
if(NOT (CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux") OR CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()

# qemu names the 32-bit x86 processor by its family, i386.
string(REGEX REPLACE "^i[3-6]86$" "i386" qemu_processor "${CMAKE_SYSTEM_PROCESSOR}")
# Debian's qemu-user-static names its programs qemu-ARCH-static up to
# qemu 10; from qemu 11 on, qemu-user's static programs are qemu-ARCH.
find_program(QEMU_PROGRAM NAMES "qemu-${qemu_processor}-static" "qemu-${qemu_processor}" REQUIRED)
# The dynamic loader and the C and C++ libraries of the target processor,
# which Debian's cross compilers install under /usr/<triplet>.
list(GET CMAKE_FIND_ROOT_PATH 0 QEMU_LIBRARY_ROOT)

configure_file("${CMAKE_CURRENT_LIST_DIR}/run-under-qemu.sh.in" "${CMAKE_BINARY_DIR}/run-under-qemu.sh" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/run-under-qemu.sh")
