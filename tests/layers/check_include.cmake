# Compiles a file that includes HEADER with the include folders listed in DIRS.
# EXPECT=fail: the compile must fail, because HEADER is not found (any other error is a fault of
# the setup, not a proof of the layering). EXPECT=pass: the compile must succeed.
#   cmake -DCXX=... -DDIRS=file -DHEADER=name -DEXPECT=fail|pass -DWORK=dir -P check_include.cmake
file(READ ${DIRS} dirs)
set(flags)
foreach(dir ${dirs})
  list(APPEND flags -I${dir})
endforeach()
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/probe.cpp "#include \"${HEADER}\"\n")
execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only ${flags} ${WORK}/probe.cpp
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(EXPECT STREQUAL "pass")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "including ${HEADER} should build:\n${out}")
  endif()
else()
  if(rc EQUAL 0)
    message(FATAL_ERROR "including ${HEADER} built, but it is a header of a layer above")
  endif()
  string(REGEX MATCH "${HEADER}[^\n]*(No such file|not found)" missing "${out}")
  if(NOT missing)
    message(FATAL_ERROR "including ${HEADER} failed, but not because it was not found:\n${out}")
  endif()
endif()
