# Lets CTest run the cross-built Windows test programs on Linux: every test
# command is started through a small script that runs it under Wine.
if(NOT (CMAKE_CROSSCOMPILING AND WIN32) OR CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()

# Debian keeps Wine's own programs out of PATH unless the wine package's
# wrappers are installed too: /usr/lib/wine/wine64 up to Debian 13, and
# /usr/lib/x86_64-linux-gnu/wine/wine after it, each with its preloader
# beside it. Each folder is searched for every name before PATH, whose
# wrappers have no preloader beside them.
set(wine_folders /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine)
find_program(WINE_PROGRAM NAMES wine64 wine NAMES_PER_DIR HINTS ${wine_folders})
find_program(WINESERVER_PROGRAM NAMES wineserver64 wineserver NAMES_PER_DIR HINTS ${wine_folders})
if(NOT WINE_PROGRAM OR NOT WINESERVER_PROGRAM)
  list(JOIN wine_folders " or " wine_folder_names)
  message(FATAL_ERROR "Wine is missing: no wine64, wine or wineserver in ${wine_folder_names} or PATH, and the "
                      "Windows tests run under it. On Debian, install the packages wine64 and wine64-preloader, "
                      "where the release has them.")
endif()
# Wine's loader starts each program through the preloader beside it, which
# claims the addresses that Windows programs expect before anything else
# lands there. Debian only suggests it (package wine64-preloader); without
# it, one start in several thousand finds its brk heap over one of
# them and ends at once with status 1, silently (tests/RECORDS.md), and a
# test fails at random.
if(NOT EXISTS "${WINE_PROGRAM}-preloader")
  message(FATAL_ERROR "${WINE_PROGRAM}-preloader is missing: without it Wine fails to start a program now and then, "
                      "and tests fail at random. On Debian, install the package wine64-preloader.")
endif()

set(script_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A prefix of the build's own, thrown away with the build tree.
set(WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set(WINE_RUNNER "${CMAKE_BINARY_DIR}/run-under-wine.sh")
configure_file("${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh.in" "${WINE_RUNNER}" @ONLY
               FILE_PERMISSIONS ${script_permissions})
set(WINE_SERVER_STOPPER "${CMAKE_BINARY_DIR}/stop-wine-server.sh")
configure_file("${CMAKE_CURRENT_LIST_DIR}/stop-wine-server.sh.in" "${WINE_SERVER_STOPPER}" @ONLY
               FILE_PERMISSIONS ${script_permissions})
set(CMAKE_CROSSCOMPILING_EMULATOR "${WINE_RUNNER}")
