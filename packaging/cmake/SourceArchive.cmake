# The source archive of a release: avgdev-VERSION.tar.gz, made by the
# source_archive target (the source preset) from the commit checked out,
# with its checksum file beside it (MakeSourceArchive.cmake, beside this
# file). It is made from git's record, so an unpacked archive, which has no
# git, cannot make another.
find_program(AVGDEV_GIT_PROGRAM git)
find_program(AVGDEV_GZIP_PROGRAM gzip)
add_custom_target(
  source_archive
  COMMAND "${CMAKE_COMMAND}" -D "GIT=${AVGDEV_GIT_PROGRAM}" -D "GZIP=${AVGDEV_GZIP_PROGRAM}"
          -D "SOURCE_DIRECTORY=${PROJECT_SOURCE_DIR}" -D "OUTPUT_DIRECTORY=${PROJECT_BINARY_DIR}"
          -D "NAME=${PROJECT_NAME}-${PROJECT_VERSION}" -P "${PROJECT_SOURCE_DIR}/packaging/cmake/MakeSourceArchive.cmake"
  COMMENT "Making the source archive ${PROJECT_NAME}-${PROJECT_VERSION}.tar.gz from the commit checked out"
  VERBATIM)
