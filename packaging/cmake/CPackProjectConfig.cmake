# Read by CPack before it installs and packs anything. The zip's times come
# from the source (the changelog's top entry, see Packaging.cmake), unless
# the caller sets SOURCE_DATE_EPOCH, which then wins, as
# reproducible-builds.org asks. binutils' strip stamps avgdev.exe's PE
# header with it, and ReproduciblePackage.cmake the zip's members.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_AVGDEV_SOURCE_DATE_EPOCH}")
endif()
