# The Windows package: a .zip with avgdev.exe, its README and the licence.
# The Debian package is made by Debian's own tools from debian/
# (dpkg-buildpackage), not here.
if(NOT WIN32)
  return()
endif()

set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VENDOR "The avgdev developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-win64")

# The same source and the same toolchain give the same zip bytes on any
# build host: times from the source, a checksum file beside it for
# `sha256sum -c`, and a buildinfo file that names the Debian packages and
# versions that took part. The source's time is the date of the
# changelog's top entry, as dpkg-parsechangelog reads it for the Debian
# package.
find_program(AVGDEV_DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(NOT AVGDEV_DPKG_PARSECHANGELOG)
  message(FATAL_ERROR "The zip takes its time from debian/changelog through dpkg-parsechangelog: "
                      "install dpkg-dev (apt-get install dpkg-dev) and configure again.")
endif()
execute_process(
  COMMAND "${AVGDEV_DPKG_PARSECHANGELOG}" --file "${PROJECT_SOURCE_DIR}/debian/changelog" --show-field Timestamp
  OUTPUT_VARIABLE CPACK_AVGDEV_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# Folders made for the install get Debian's modes whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                                WORLD_EXECUTE)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/cmake/CPackProjectConfig.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/cmake/ReproduciblePackage.cmake")
set(CPACK_PACKAGE_CHECKSUM SHA256)

# The files whose Debian packages the buildinfo file names: the compiler,
# what it runs and links with, and the build tools. The packaging tools are
# added when the zip is made (ReproduciblePackage.cmake).
set(toolchain_queries
    -print-prog-name=cc1plus
    -print-prog-name=as
    -print-prog-name=ld
    -print-libgcc-file-name
    -print-file-name=libstdc++.a
    -print-file-name=crt2.o
    -print-file-name=libmingwex.a
    -print-file-name=libpthread.a)
set(CPACK_AVGDEV_BUILD_FILES "${CMAKE_CXX_COMPILER}" "${CMAKE_AR}" "${CMAKE_STRIP}" "${CMAKE_COMMAND}"
                             "${CMAKE_CPACK_COMMAND}" "${CMAKE_MAKE_PROGRAM}" "${CMAKE_RC_COMPILER}")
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

include(CPack)
