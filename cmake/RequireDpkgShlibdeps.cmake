# Run by CPack before it builds the Debian package. Without dpkg-shlibdeps,
# CPack would quietly leave out the Depends line, and the package would
# install on systems that cannot run it.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_SHLIBDEPS)
  message(FATAL_ERROR "The Debian package needs dpkg-shlibdeps to write its Depends line: "
                      "install dpkg-dev (apt-get install dpkg-dev) and run the deb workflow again.")
endif()
