# Run by CPack after it has made the zip, before it copies it out and writes
# its checksum. It mends, in place, what CPack 3.25 leaves to the build
# host, so that the same source gives the same bytes anywhere.
#
# The zip's members come in the order the file system lists them, with the
# files' times in the local time zone and the builder's user and group IDs.
# strip-nondeterminism, Debian's tool for exactly this, sorts them, sets
# their times to SOURCE_DATE_EPOCH (see CPackProjectConfig.cmake), and
# drops the IDs; the time zone is fixed to UTC for it. Beside the zip goes
# a buildinfo file (packaging/write-buildinfo).

function(run)
  execute_process(COMMAND ${ARGV} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

find_program(STRIP_NONDETERMINISM strip-nondeterminism)
if(NOT STRIP_NONDETERMINISM)
  message(FATAL_ERROR "Making the zip reproducible needs strip-nondeterminism: install it "
                      "(apt-get install strip-nondeterminism) and package again.")
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  run("${CMAKE_COMMAND}" -E env TZ=UTC0 "${STRIP_NONDETERMINISM}" --type zip --timestamp "$ENV{SOURCE_DATE_EPOCH}"
      "${package}")
  # Beside the zip, the Debian packages and versions of the toolchain that
  # made it: what a rebuild needs to give the same bytes.
  cmake_path(GET package FILENAME name)
  execute_process(
    COMMAND "${CPACK_AVGDEV_WRITE_BUILDINFO}" "${package}" "${CPACK_AVGDEV_VERSION}" ${CPACK_AVGDEV_BUILD_FILES}
            "${STRIP_NONDETERMINISM}" perl:File::StripNondeterminism perl:Archive::Zip
    OUTPUT_FILE "${CPACK_PACKAGE_DIRECTORY}/${name}.buildinfo" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
