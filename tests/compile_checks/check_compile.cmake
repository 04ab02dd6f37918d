# Compiles one case of calls.cpp on its own and checks what the compiler says:
#   cmake -DCOMPILER=c++ -DSOURCE=calls.cpp -DINCLUDE=dir -DGENERATED_INCLUDE=dir
#         -DSTANDARD=c++20 -DCASE=NAME [-DREFUSED=regex] [-DMAX_LINES=n]
#         [-DFIRST=ON] -P check_compile.cmake
# Without REFUSED the case must compile. With it, the case must fail and
# REFUSED must be in the diagnostic (in its first error with FIRST), which has
# at most MAX_LINES lines when that is given.
set(ENV{LC_ALL} C)  # the compiler's own words in English, quotes in ASCII
execute_process(
  COMMAND ${COMPILER} -std=${STANDARD} -fsyntax-only -I${INCLUDE} -I${GENERATED_INCLUDE}
          -D${CASE} ${SOURCE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
string(APPEND out "${err}")

if(NOT DEFINED REFUSED)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CASE} does not compile:\n${out}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "${CASE} compiles, but must be refused")
endif()
if(FIRST)
  string(REGEX MATCH "[^\n]*error[^\n]*" searched "${out}")
else()
  set(searched "${out}")
endif()
if(NOT searched MATCHES "${REFUSED}")
  message(FATAL_ERROR "${CASE} is refused without saying \"${REFUSED}\":\n${out}")
endif()
string(REGEX MATCHALL "\n" newlines "${out}")
list(LENGTH newlines lines)
if(DEFINED MAX_LINES AND lines GREATER MAX_LINES)
  message(FATAL_ERROR "${CASE} is refused in ${lines} lines, more than ${MAX_LINES}:\n${out}")
endif()
message(STATUS "${CASE}: refused in ${lines} lines, saying \"${REFUSED}\"")
