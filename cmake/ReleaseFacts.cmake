# Facts about a release that several files carry, checked or read here for
# every build, Linux or Windows, so that no package describes another
# version or names another copyright.

# A bumped version needs its changelog entry, or the Debian package would
# describe an older release.
file(STRINGS packaging/debian/changelog changelog_top_line LIMIT_COUNT 1)
string(REGEX MATCH "^${PROJECT_NAME} \\(([^)]*)\\)" changelog_top_entry "${changelog_top_line}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/debian/changelog begins with version '${CMAKE_MATCH_1}', "
                      "the project is ${PROJECT_VERSION}: add an entry for it at the top")
endif()

# The manual page names the version in its footer, and is read from the
# source tree as it stands, so it is checked rather than generated.
file(STRINGS man/avgdev.1 manual_os_line REGEX "^\\.Os " LIMIT_COUNT 1)
if(NOT manual_os_line STREQUAL ".Os ${PROJECT_NAME} ${PROJECT_VERSION}")
  message(FATAL_ERROR "man/avgdev.1 has '${manual_os_line}': make it '.Os ${PROJECT_NAME} ${PROJECT_VERSION}'")
endif()

# The copyright line is written once, in LICENSE: "Copyright (c) <years>
# <holders>". The Windows version resource and README.txt use it whole,
# Debian's copyright file without its "Copyright (c) ".
file(STRINGS LICENSE AVGDEV_COPYRIGHT REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
if(NOT AVGDEV_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no line beginning 'Copyright (c) '")
endif()
string(REPLACE "Copyright (c) " "" AVGDEV_COPYRIGHT_HOLDERS "${AVGDEV_COPYRIGHT}")

# The packages' timestamps come from the source, not the build's clock: the
# date of the changelog's top entry, as seconds since 1970 (the form that
# SOURCE_DATE_EPOCH takes). Its trailer line ends in an RFC 5322 date such
# as "Mon, 14 Dec 2026 12:00:00 +0000".
file(STRINGS packaging/debian/changelog changelog_trailers REGEX "^ -- ")
list(GET changelog_trailers 0 changelog_top_trailer)
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(NOT changelog_top_trailer MATCHES
   ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
  message(FATAL_ERROR "packaging/debian/changelog: cannot read the date of the top entry from '${changelog_top_trailer}'")
endif()
set(day "${CMAKE_MATCH_1}")
set(month_name "${CMAKE_MATCH_2}")
set(year "${CMAKE_MATCH_3}")
math(EXPR seconds_of_day "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
math(EXPR zone_offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
list(FIND month_names "${month_name}" month_index)
if(month_index LESS 0)
  message(FATAL_ERROR "packaging/debian/changelog: '${month_name}' is not a month")
endif()
# Days since 1970-01-01 of a civil date, counted in years that begin on
# 1 March so that the leap day comes last (Howard Hinnant's days_from_civil).
# Dates before 2000 are of no interest here, so every number stays positive.
math(EXPR month "${month_index} + 1")
math(EXPR shifted_year "${year} - (14 - ${month}) / 12")
math(EXPR era "${shifted_year} / 400")
math(EXPR year_of_era "${shifted_year} - ${era} * 400")
math(EXPR day_of_shifted_year "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1")
math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_shifted_year}")
math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
math(EXPR AVGDEV_SOURCE_DATE_EPOCH "${days} * 86400 + ${seconds_of_day} - ${zone_offset}")
