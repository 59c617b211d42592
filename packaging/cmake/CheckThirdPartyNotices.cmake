# Run after every link of the static avgdev.exe: it holds code from the
# toolchain's libraries, whose licences ask for their notices to travel with
# it. Reads the linker's map of the program and fails, naming it, for every
# library or start-up object in it that THIRD-PARTY-NOTICES.txt does not
# cover, so that a toolchain update that pulls in new code cannot pass
# unnoticed.
#   cmake -D MAP_FILE=avgdev.map -D NOTICES_FILE=THIRD-PARTY-NOTICES.txt
#         -D BUILD_DIRECTORY=<where the linker ran> -P CheckThirdPartyNotices.cmake
# Whatever lives in the build directory is avgdev's own code, however the
# generator hands it to the linker: Ninja gives the objects themselves,
# Makefiles first archive them into objects.a.
cmake_minimum_required(VERSION 3.25)

foreach(required IN ITEMS MAP_FILE NOTICES_FILE BUILD_DIRECTORY)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "CheckThirdPartyNotices.cmake needs -D ${required}=...")
  endif()
endforeach()

# What the notices cover: the file names listed after "In avgdev.exe from:",
# up to the blank line that ends that paragraph.
file(STRINGS "${NOTICES_FILE}" notice_lines)
set(covered)
set(in_list FALSE)
foreach(line IN LISTS notice_lines)
  if(line MATCHES "^In avgdev\\.exe from: (.*)$")
    set(in_list TRUE)
    set(line "${CMAKE_MATCH_1}")
  elseif(line STREQUAL "")
    set(in_list FALSE)
  endif()
  if(in_list)
    string(REGEX REPLACE "[, ]+" ";" names "${line}")
    list(APPEND covered ${names})
  endif()
endforeach()
list(REMOVE_ITEM covered "")
if(NOT covered)
  message(FATAL_ERROR "${NOTICES_FILE} names no library after 'In avgdev.exe from:'")
endif()

# What the program holds, in GNU ld's map: the archive members that it
# pulled in, one "path/libname.a(member.o)" line each, and the objects that
# it loaded whole, such as the start-up code ("LOAD /path/crt2.o"). A
# relative path is relative to the build directory, where the linker runs.
function(is_own_code path result)
  cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${BUILD_DIRECTORY}" NORMALIZE OUTPUT_VARIABLE absolute)
  cmake_path(IS_PREFIX BUILD_DIRECTORY "${absolute}" NORMALIZE own)
  set(${result} ${own} PARENT_SCOPE)
endfunction()

file(STRINGS "${MAP_FILE}" map_lines)
set(held)
foreach(line IN LISTS map_lines)
  if(line MATCHES "^([^ ][^(]*\\.a)\\(([^)]+)\\)")
    set(path "${CMAKE_MATCH_1}")
    set(part "(${CMAKE_MATCH_2})")
  elseif(line MATCHES "^LOAD (.*\\.o)$")
    set(path "${CMAKE_MATCH_1}")
    set(part "")
  else()
    continue()
  endif()
  is_own_code("${path}" own)
  if(NOT own)
    cmake_path(GET path FILENAME file_name)
    list(APPEND held "${file_name}${part}")
  endif()
endforeach()
if(NOT held)
  message(FATAL_ERROR "${MAP_FILE} lists no toolchain library member or start-up object: is it a GNU ld map?")
endif()

set(uncovered)
foreach(part IN LISTS held)
  string(REGEX REPLACE "\\(.*$" "" file_name "${part}")
  if(NOT file_name IN_LIST covered)
    list(APPEND uncovered "${part}")
  endif()
endforeach()
if(uncovered)
  list(JOIN uncovered "\n  " uncovered_text)
  message(FATAL_ERROR "avgdev.exe holds code that ${NOTICES_FILE} does not cover:\n  ${uncovered_text}\n"
                      "Find its licence in the toolchain's copyright files and add its notice there.")
endif()
