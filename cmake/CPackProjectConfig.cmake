# Read by CPack before it installs and packs anything. The packages' times
# come from the source (the changelog's top entry, see ReleaseFacts.cmake),
# unless the caller sets SOURCE_DATE_EPOCH, which then wins, as
# reproducible-builds.org asks. CPack's Debian generator stamps the
# package's members with it, binutils' strip stamps avgdev.exe's PE header
# with it, and cmake/ReproduciblePackage.cmake uses it for what is left.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_AVGDEV_SOURCE_DATE_EPOCH}")
endif()
