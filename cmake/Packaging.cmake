# Packages: a Debian package that installs /usr/bin/avgdev, and for Windows a
# .zip with avgdev.exe, its README and the licence. Which one a build makes
# follows from its target platform.
set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VENDOR "The avgdev developers")
# The project has no mail address of its own yet; .invalid is the top-level
# domain reserved for names that can never resolve, so nobody else's inbox
# is named here.
set(CPACK_PACKAGE_CONTACT "The avgdev developers <avgdev@avgdev.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "avgdev asks how many integers will follow, reads them from the console,
a pipe or a file, and prints their mean and their population standard
deviation with six significant digits. Both are computed exactly in
integers and rounded once, so every printed digit is the exact value's, on
every platform. It never asks again: at the first input it cannot read it
stops reading, takes a number beyond the 32-bit range as the nearest limit
and every value still missing as 0, prints the results and ends without
waiting. Its exit status is 1 only when the results could not be written or
memory ran out for the values.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

# The same source and the same toolchain give the same package bytes on any
# build host: times from the source, modes as Debian sets them whatever the
# umask, a checksum file beside each package for `sha256sum -c`, and a
# buildinfo file that names the Debian packages and versions that took part.
set(CPACK_AVGDEV_SOURCE_DATE_EPOCH "${AVGDEV_SOURCE_DATE_EPOCH}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                                WORLD_EXECUTE)
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/ReproduciblePackage.cmake")
set(CPACK_PACKAGE_CHECKSUM SHA256)

# The files whose Debian packages the buildinfo file names: the compiler,
# what it runs and links with, and the build tools. The packaging tools are
# added when the package is made (cmake/ReproduciblePackage.cmake).
set(toolchain_queries -print-prog-name=cc1plus -print-prog-name=as -print-prog-name=ld -print-libgcc-file-name
                      -print-file-name=libstdc++.a)
if(MINGW)
  list(APPEND toolchain_queries -print-file-name=crt2.o -print-file-name=libmingwex.a -print-file-name=libpthread.a)
else()
  list(APPEND toolchain_queries -print-file-name=libstdc++.so -print-file-name=libc.so)
endif()
set(CPACK_AVGDEV_BUILD_FILES "${CMAKE_CXX_COMPILER}" "${CMAKE_AR}" "${CMAKE_STRIP}" "${CMAKE_COMMAND}"
                             "${CMAKE_CPACK_COMMAND}" "${CMAKE_MAKE_PROGRAM}")
if(WIN32)
  list(APPEND CPACK_AVGDEV_BUILD_FILES "${CMAKE_RC_COMPILER}")
else()
  list(APPEND CPACK_AVGDEV_BUILD_FILES "${GZIP_PROGRAM}")
endif()
foreach(query IN LISTS toolchain_queries)
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" ${query} OUTPUT_VARIABLE tool OUTPUT_STRIP_TRAILING_WHITESPACE)
  # A program that the compiler finds on PATH comes back as a bare name.
  if(NOT IS_ABSOLUTE "${tool}")
    unset(tool_path)
    find_program(tool_path "${tool}" NO_CACHE)
    set(tool "${tool_path}")
  endif()
  if(tool)
    list(APPEND CPACK_AVGDEV_BUILD_FILES "${tool}")
  endif()
endforeach()
set(CPACK_AVGDEV_WRITE_BUILDINFO "${PROJECT_SOURCE_DIR}/packaging/write-buildinfo")
set(CPACK_AVGDEV_VERSION "${PROJECT_VERSION}")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-win64")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # dpkg-shlibdeps reads the libraries the binary links and writes the
  # matching Depends line, so it stays right on any Debian release.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/RequireDpkgShlibdeps.cmake")
endif()

include(CPack)
