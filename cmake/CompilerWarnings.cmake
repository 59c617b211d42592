# Every warning the project's own targets are built with, in one place.
# Warnings become errors only where a preset sets
# CMAKE_COMPILE_WARNING_AS_ERROR, so a newer compiler's new warning never
# breaks somebody's plain build; and only when avgdev is built on its own,
# never when another project includes it. They are the C++ compiler's only:
# the Windows resource compiler takes none of them.
add_library(avgdev_warnings INTERFACE)

if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

if(MSVC)
  target_compile_options(
    avgdev_warnings
    INTERFACE $<$<COMPILE_LANGUAGE:CXX>:
              /W4 # the highest level without system-header noise
              /permissive- # the standard's rules, as GCC and Clang apply them
              >)
else()
  target_compile_options(
    avgdev_warnings
    INTERFACE $<$<COMPILE_LANGUAGE:CXX>:
              -Wall
              -Wextra # the common mistakes
              -Wpedantic # extensions that another compiler would refuse
              -Wconversion # silent narrowing between counts, sizes and doubles
              -Wsign-conversion # the signed count mixed with unsigned sizes
              -Wshadow # a name that hides another one
              -Wold-style-cast # every cast says which conversion it means
              -Wdouble-promotion # float arithmetic widened without being asked
              -Wnull-dereference # a path the optimiser proves dereferences null
              -Wformat=2 # printf-style formats that do not match their arguments
              >)
endif()
