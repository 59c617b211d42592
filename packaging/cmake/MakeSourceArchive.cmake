# Makes NAME.tar.gz in OUTPUT_DIRECTORY: every file that git tracks at the
# commit checked out in SOURCE_DIRECTORY (HEAD), and nothing else, under
# NAME/, with NAME.tar.gz.sha256 beside it for `sha256sum -c`.
#
# The same commit gives the same bytes whatever the files' times, the
# umask, the user or the machine: `git archive` takes every time from the
# commit, owner and group from nobody (0, root), and each mode from git's
# record, through tar.umask, set here as Debian's packages have it; no
# setting of the user's changes line ends (core.autocrlf off); and gzip -n
# writes no name or time of its own.

function(run)
  execute_process(COMMAND ${ARGV} WORKING_DIRECTORY "${SOURCE_DIRECTORY}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(run_status "${status}" PARENT_SCOPE)
  set(run_output "${output}" PARENT_SCOPE)
  set(run_errors "${errors}" PARENT_SCOPE)
endfunction()

if(NOT GIT)
  message(FATAL_ERROR "The source archive is made from git's record of a commit, and git is missing: install git.")
endif()
# As root in a clone of another user's, git asks to be told that the tree
# is safe: it is the one being built.
set(git "${GIT}" -c "safe.directory=${SOURCE_DIRECTORY}")
run(${git} rev-parse --show-toplevel)
if(NOT run_status EQUAL 0 OR NOT run_output STREQUAL SOURCE_DIRECTORY)
  message(FATAL_ERROR "${SOURCE_DIRECTORY} is not a git clone (an unpacked source archive, say), and the source "
                      "archive is made from git's record of a commit: make it in a clone of the repository.")
endif()
run(${git} rev-parse --short HEAD)
set(commit "${run_output}")
run(${git} status --porcelain --untracked-files=no)
if(run_output)
  message(STATUS "The archive holds commit ${commit}; the changes in the work tree are not in it")
endif()

set(tar "${OUTPUT_DIRECTORY}/${NAME}.tar")
file(REMOVE "${tar}" "${tar}.gz" "${tar}.gz.sha256")
run(${git} -c tar.umask=0022 -c core.autocrlf=false archive --format=tar "--prefix=${NAME}/" "--output=${tar}" HEAD)
if(NOT run_status EQUAL 0)
  message(FATAL_ERROR "git archive failed: ${run_errors}")
endif()
run("${GZIP}" -n -9 "${tar}")
if(NOT run_status EQUAL 0)
  message(FATAL_ERROR "gzip failed: ${run_errors}")
endif()
file(SHA256 "${tar}.gz" checksum)
file(WRITE "${tar}.gz.sha256" "${checksum}  ${NAME}.tar.gz\n")
message(STATUS "${tar}.gz: the files of commit ${commit}")
