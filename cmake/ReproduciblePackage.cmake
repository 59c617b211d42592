# Run by CPack after it has made a package, before it copies the package out
# and writes its checksum. It mends, in place, what CPack 3.25 leaves to the
# build host, so that the same source gives the same bytes anywhere; the
# times come from SOURCE_DATE_EPOCH (see CPackProjectConfig.cmake).
#
# .deb: CPack adds up Installed-Size from the file system's own sizes,
# directories included (56 on ext4, 29 on tmpfs for the same files), and the
# ar container's members take their mode from the umask. The package is
# unpacked with dpkg-deb, Installed-Size is counted as dpkg-gencontrol counts
# it (see installed_size), every time is set to SOURCE_DATE_EPOCH, every
# mode is set as Debian's own packaging sets it (directories and
# executables 0755, every other file 0644, whatever the umask or the staged
# modes), and dpkg-deb packs it again: names in order, root as owner.
#
# .zip: its members come in the order the file system lists them, with the
# files' times in the local time zone and the builder's user and group IDs.
# strip-nondeterminism, Debian's tool for exactly this, sorts them, sets
# their times, and drops the IDs; the time zone is fixed to UTC for it.
#
# Beside each package goes a buildinfo file (packaging/write-buildinfo).

set(epoch "$ENV{SOURCE_DATE_EPOCH}")

function(run)
  execute_process(COMMAND ${ARGV} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

function(require_program variable name package)
  find_program(${variable} ${name})
  if(NOT ${variable})
    message(FATAL_ERROR "Making the package reproducible needs ${name}: install ${package} "
                        "(apt-get install ${package}) and package again.")
  endif()
endfunction()

# deb-substvars(5)'s Installed-Size, in KiB, of the unpacked tree's
# `entries`: the package's files and directories, not its DEBIAN control
# files. Each regular file counts its size rounded up to a KiB, and every
# other object 1 KiB: the directories, and the tree's top directory too,
# which dpkg-gencontrol counts though it is no entry of the package. The
# prefix is compared as a path, since a build path may hold characters that
# a regular expression would read as operators.
function(installed_size tree entries result)
  set(control_directory "${tree}/DEBIAN")
  set(size 1)
  foreach(entry IN LISTS entries)
    cmake_path(IS_PREFIX control_directory "${entry}" NORMALIZE is_control_file)
    if(is_control_file)
      continue()
    endif()
    if(IS_DIRECTORY "${entry}")
      math(EXPR size "${size} + 1")
    else()
      file(SIZE "${entry}" bytes)
      math(EXPR size "${size} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()
  set(${result} ${size} PARENT_SCOPE)
endfunction()

function(repack_debian_package package)
  require_program(DPKG_DEB dpkg-deb dpkg)
  require_program(TOUCH touch coreutils)
  require_program(CHMOD chmod coreutils)
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/reproducible")
  file(REMOVE_RECURSE "${tree}")
  run("${DPKG_DEB}" --raw-extract "${package}" "${tree}")
  file(GLOB_RECURSE everything LIST_DIRECTORIES true "${tree}/*")

  installed_size("${tree}" "${everything}" size)
  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${size}\n" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")

  # dpkg-deb records the modes as they are: the directories' were left to
  # the umask by unpacking, and a file installed with its source's
  # permissions keeps the umask's too. As dh_fixperms does: 0755 for
  # directories and for files that anyone may run, 0644 for every other
  # file; symbolic links keep theirs. dpkg-deb also clamps times at
  # SOURCE_DATE_EPOCH but keeps older ones.
  run("${CHMOD}" -R u=rwX,go=rX "${tree}")
  run("${TOUCH}" --no-dereference --date=@${epoch} "${tree}" ${everything})

  run("${DPKG_DEB}" --root-owner-group -Zgzip --build "${tree}" "${package}")
  file(REMOVE_RECURSE "${tree}")
endfunction()

function(normalize_zip package)
  require_program(STRIP_NONDETERMINISM strip-nondeterminism strip-nondeterminism)
  run("${CMAKE_COMMAND}" -E env TZ=UTC0 "${STRIP_NONDETERMINISM}" --type zip --timestamp "${epoch}" "${package}")
endfunction()

# Beside the package, the Debian packages and versions of the toolchain that
# made it: what a rebuild needs to give the same bytes.
function(write_buildinfo package)
  set(files ${CPACK_AVGDEV_BUILD_FILES} ${ARGN})
  cmake_path(GET package FILENAME name)
  execute_process(COMMAND "${CPACK_AVGDEV_WRITE_BUILDINFO}" "${package}" "${CPACK_AVGDEV_VERSION}" ${files}
                  OUTPUT_FILE "${CPACK_PACKAGE_DIRECTORY}/${name}.buildinfo" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    repack_debian_package("${package}")
    find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
    find_program(FILE_PROGRAM file)
    write_buildinfo("${package}" "${DPKG_DEB}" "${DPKG_SHLIBDEPS}" perl:Dpkg::Shlibs "${FILE_PROGRAM}")
  elseif(package MATCHES "\\.zip$")
    normalize_zip("${package}")
    write_buildinfo("${package}" "${STRIP_NONDETERMINISM}" perl:File::StripNondeterminism perl:Archive::Zip)
  endif()
endforeach()
