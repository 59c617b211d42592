# What an install holds. On Windows: avgdev.exe with a README, the licence
# and the notices of the toolchain code inside it, as text files that
# Notepad opens, side by side, so an unzipped copy starts by double-click.
# Elsewhere: the program and its manual page; the Debian package adds its
# own documents (debian/).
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

install(TARGETS avgdev RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES man/avgdev.1 DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
