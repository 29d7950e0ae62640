# Include folders cannot refuse a header reached through a relative path ("../markup/X.h"), so
# the layered folders must have none. Lists every such include under ROOTS (a ;-list) and fails
# on any (EXPECT=none) or, for the check's own fixture, fails unless it finds one (EXPECT=some).
#   cmake -DROOTS=dir;dir -DEXPECT=none|some -P check_relative_includes.cmake
set(found)
foreach(root ${ROOTS})
  file(GLOB_RECURSE files ${root}/*.h ${root}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
    foreach(line ${lines})
      list(APPEND found "${file}: ${line}")
    endforeach()
  endforeach()
endforeach()
list(JOIN found "\n" report)
if(EXPECT STREQUAL "none" AND found)
  message(FATAL_ERROR "includes through a relative path, past the layers' include folders:\n"
                      "${report}")
elseif(EXPECT STREQUAL "some" AND NOT found)
  message(FATAL_ERROR "the check found no relative include in its fixture")
endif()
