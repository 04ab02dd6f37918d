# Fails when a shared library exports anything but the public interface:
# cmake -DNM=nm -DLIBRARY=libvesk_textio.so -P check_exports.cmake
#
# Every defined dynamic symbol, demangled, must be a name in namespace vesk,
# outside any detail or anonymous namespace: a function, an object, or what
# the C++ ABI makes for an exported class of ours, its vtable and type
# information, which a catch in the program needs. Nothing else is needed
# (no instantiation of the standard library's templates: each library keeps
# its own). The whole demangled line is checked, parameter types too: a
# detail type in an exported signature is frozen into the ABI as surely as a
# detail function.
execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(count 0)
set(bad "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  # "ADDRESS TYPE NAME": the name is the rest after the type letter.
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  math(EXPR count "${count} + 1")
  if(name MATCHES "detail::|\\(anonymous namespace\\)")
    string(APPEND bad "  internal: ${name}\n")
  elseif(NOT name MATCHES "^((vtable|typeinfo|typeinfo name) for )?vesk::")
    string(APPEND bad "  not ours: ${name}\n")
  endif()
endforeach()
if(NOT bad STREQUAL "")
  message(FATAL_ERROR "${LIBRARY} exports what it must not:\n${bad}")
endif()
if(count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports nothing: is it a shared library?")
endif()
message(STATUS "${LIBRARY}: ${count} symbols, all of the public interface")
