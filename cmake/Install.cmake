# What an install holds. On Windows: avgdev.exe with a README, the licence
# and the notices of the toolchain code inside it, as text files that
# Notepad opens, side by side, so an unzipped copy starts by double-click.
# Elsewhere: the program, its manual page, the README and
# the licence, and the Debian copyright file and changelog that a Debian
# package must carry.
if(WIN32)
  # The title's underline is as long as the title, whatever the version.
  string(LENGTH "${PROJECT_NAME} ${PROJECT_VERSION}" title_length)
  string(REPEAT "=" ${title_length} README_TITLE_UNDERLINE)
  configure_file(packaging/windows/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(packaging/windows/THIRD-PARTY-NOTICES.txt THIRD-PARTY-NOTICES.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS avgdev RUNTIME DESTINATION .)
  install(FILES "${PROJECT_BINARY_DIR}/README.txt" "${PROJECT_BINARY_DIR}/LICENSE.txt"
                "${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt" DESTINATION .)
  return()
endif()

# Debian's copyright file carries the licence's own text, so LICENSE stays
# the one place it is written: each line indented, blank lines as " .".
file(READ LICENSE license_text)
string(FIND "${license_text}" "Permission is hereby granted" permission_start)
string(SUBSTRING "${license_text}" ${permission_start} -1 permission_text)
string(STRIP "${permission_text}" permission_text)
string(REPLACE "\n\n" "\n.\n" permission_text "${permission_text}")
string(REPLACE "\n" "\n " DEBIAN_LICENSE_TEXT " ${permission_text}")
configure_file(packaging/debian/copyright.in copyright @ONLY)

# Debian wants the manual page and the changelog compressed, and -n keeps
# the file's name and time out, so the same sources give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed_documents)
foreach(document IN ITEMS man/avgdev.1 packaging/debian/changelog)
  cmake_path(GET document FILENAME name)
  set(copy "${PROJECT_BINARY_DIR}/compressed/${name}")
  add_custom_command(
    OUTPUT "${copy}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/${document}" "${copy}"
    COMMAND "${GZIP_PROGRAM}" -9nf "${copy}"
    DEPENDS "${document}"
    COMMENT "Compressing ${document}"
    VERBATIM)
  list(APPEND compressed_documents "${copy}.gz")
endforeach()
add_custom_target(avgdev_compressed_documents ALL DEPENDS ${compressed_documents})

install(TARGETS avgdev RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# A stripped program keeps the compilers' version strings in .comment, which
# nothing reads at run time; Debian's own dh_strip removes it, and .note,
# and so does a stripped install here.
install(
  CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:avgdev>\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
install(FILES "${PROJECT_BINARY_DIR}/compressed/avgdev.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
# lintian's notes on what is meant, each with its reason.
install(
  FILES packaging/debian/lintian-overrides
  DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides"
  RENAME avgdev)
install(FILES README.md "${PROJECT_BINARY_DIR}/copyright" "${PROJECT_BINARY_DIR}/compressed/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
