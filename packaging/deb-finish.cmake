# Finishes the packages after CPack wrote them (cpack runs this with CPACK_PACKAGE_FILES, the
# packages made), for what CPack 3.25 gets wrong or cannot express:
# - a library package has its loader cache updated by dpkg's ldconfig trigger (its triggers
#   file), so the postinst and postrm that CPack generates, which only call ldconfig, go;
# - a library package and its -dbgsym package are "Multi-Arch: same": their files are in the
#   multiarch folder or the same on every architecture, so the packages of two architectures
#   can be installed together;
# - a -dbgsym package gets its md5sums with the packaged paths (CPack lists the staging paths),
#   debug files of mode 0644 and, as Debian's own -dbgsym packages do, /usr/share/doc/
#   <package>-dbgsym as a link to the folder of the package it belongs to (copyright and
#   changelog).
# Each such package is unpacked and built again with dpkg-deb; the files it ships are unchanged.
find_program(VQ_DPKG_DEB dpkg-deb REQUIRED)

#   vq_finish(FILE PACKAGE [MULTIARCH] [DBGSYM_OF <package>])
function(vq_finish deb package)
  cmake_parse_arguments(PARSE_ARGV 2 arg "MULTIARCH" "DBGSYM_OF" "")
  set(root "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/finish/${package}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")
  execute_process(COMMAND ${VQ_DPKG_DEB} -R "${deb}" "${root}" COMMAND_ERROR_IS_FATAL ANY)
  set(control "${root}/DEBIAN")

  if(EXISTS "${control}/triggers")
    file(STRINGS "${control}/triggers" triggers)
    if(NOT "activate-noawait ldconfig" IN_LIST triggers)
      message(FATAL_ERROR "${package}: a triggers file without the ldconfig trigger")
    endif()
    foreach(script postinst postrm)
      if(EXISTS "${control}/${script}")
        # Only CPack's own script goes: shell lines around one ldconfig call.
        file(STRINGS "${control}/${script}" lines)
        list(FILTER lines EXCLUDE REGEX "^(#!/bin/sh|set -e|if \\[ .*\\]; then|fi|[ \t]*ldconfig|)$")
        if(lines)
          message(FATAL_ERROR "${package}: ${script} does more than call ldconfig: ${lines}")
        endif()
        file(REMOVE "${control}/${script}")
      endif()
    endforeach()
  endif()

  if(arg_MULTIARCH)
    file(READ "${control}/control" fields)
    if(NOT fields MATCHES "(^|\n)Multi-Arch:")
      string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: same\n" fields
             "${fields}")
      file(WRITE "${control}/control" "${fields}")
    endif()
  endif()

  if(arg_DBGSYM_OF)
    file(MAKE_DIRECTORY "${root}/usr/share/doc")
    file(CREATE_LINK "${arg_DBGSYM_OF}" "${root}/usr/share/doc/${package}" SYMBOLIC)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/usr/*")
    list(SORT files)
    set(sums "")
    foreach(f IN LISTS files)
      if(NOT IS_SYMLINK "${root}/${f}")
        # Debug files are data, not programs (CPack keeps the binaries' mode).
        file(CHMOD "${root}/${f}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        file(MD5 "${root}/${f}" md5)
        string(APPEND sums "${md5}  ${f}\n")
      endif()
    endforeach()
    file(WRITE "${control}/md5sums" "${sums}")
  endif()

  execute_process(COMMAND ${VQ_DPKG_DEB} --root-owner-group -Zgzip --build "${root}" "${deb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${root}")
endfunction()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(dir "${deb}" DIRECTORY)
  get_filename_component(name "${deb}" NAME)
  if(NOT name MATCHES "^([^_]+)_([^_]+_[^_]+)\\.deb$")
    continue()
  endif()
  set(package ${CMAKE_MATCH_1})
  set(ddeb "${dir}/${package}-dbgsym_${CMAKE_MATCH_2}.ddeb")
  # The shared-library packages: lib<name><soversion>.
  set(multiarch "")
  if(package MATCHES "^lib[a-z0-9]*[0-9]$")
    set(multiarch MULTIARCH)
    vq_finish("${deb}" ${package} MULTIARCH)
  endif()
  if(EXISTS "${ddeb}")
    vq_finish("${ddeb}" ${package}-dbgsym ${multiarch} DBGSYM_OF ${package})
  endif()
endforeach()
