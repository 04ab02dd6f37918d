# Fails when a shared library exports anything but the public interface:
# cmake -DNM=nm -DLIBRARY=libvesk_textio.so -P check_exports.cmake
#
# Every defined dynamic symbol, demangled, must be a name in namespace vesk,
# outside any detail or anonymous namespace: a function, an object, or what
# the C++ ABI makes for an exported class of ours (its vtable and type
# information, which a catch in the program needs). The symbol's own name is
# what is checked: a public function may take a parameter whose type is
# spelled with a detail template argument, but none does today, and a
# parameter type is checked too, so that the signatures stay free of them.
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
