# Facts about a release that several files carry, checked or read here for
# every build, Linux or Windows, so that no package describes another
# version or names another copyright.

# A bumped version needs its changelog entry, or the Debian package would
# describe an older release.
file(STRINGS debian/changelog changelog_top_line LIMIT_COUNT 1)
string(REGEX MATCH "^${PROJECT_NAME} \\(([^)]*)\\)" changelog_top_entry "${changelog_top_line}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog begins with version '${CMAKE_MATCH_1}', "
                      "the project is ${PROJECT_VERSION}: add an entry for it at the top")
endif()

# The manual page names the version in its footer, and is read from the
# source tree as it stands, so it is checked rather than generated.
file(STRINGS man/avgdev.1 manual_os_line REGEX "^\\.Os " LIMIT_COUNT 1)
if(NOT manual_os_line STREQUAL ".Os ${PROJECT_NAME} ${PROJECT_VERSION}")
  message(FATAL_ERROR "man/avgdev.1 has '${manual_os_line}': make it '.Os ${PROJECT_NAME} ${PROJECT_VERSION}'")
endif()

# The copyright line is written once, in LICENSE: "Copyright (c) <years>
# <holders>". The Windows version resource and README.txt use it whole;
# Debian's copyright file says it without its "Copyright (c) ", and is
# checked to say the same.
file(STRINGS LICENSE AVGDEV_COPYRIGHT REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
if(NOT AVGDEV_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no line beginning 'Copyright (c) '")
endif()
string(REPLACE "Copyright (c) " "" AVGDEV_COPYRIGHT_HOLDERS "${AVGDEV_COPYRIGHT}")
file(STRINGS debian/copyright debian_copyright REGEX "^Copyright: " LIMIT_COUNT 1)
if(NOT debian_copyright STREQUAL "Copyright: ${AVGDEV_COPYRIGHT_HOLDERS}")
  message(FATAL_ERROR "debian/copyright has '${debian_copyright}': make it 'Copyright: ${AVGDEV_COPYRIGHT_HOLDERS}', as LICENSE says")
endif()
