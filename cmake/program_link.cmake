# How the program is linked, and with it every test program that stands in for
# it, so that the tests see the program as it ships.
#
# Fully static, as a static PIE (address randomisation kept): no dynamic
# loader, libraries or symbol lookups at start-up, and one copy of the
# unwinder for the C library and the C++ runtime alike, so that a failure
# raised inside a C library call (a fault in fwrite's copy) unwinds through
# the library's own clean-up frames. A static libgcc beside a dynamic libc
# has two unwinders, and such a throw aborts.
#
# The sanitizers' runtimes need the dynamic loader, and a build of shared
# libraries is linked against them: those builds link as usual.
# A static PIE is a Linux form; other systems link as their toolchain file says
# (Windows: -static).
include(CheckLinkerFlag)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  check_linker_flag(CXX -static-pie VESK_LINKER_HAS_STATIC_PIE)
endif()

function(vesk_link_program target)
  if(VESK_SANITIZE OR VESK_TSAN OR BUILD_SHARED_LIBS OR NOT VESK_LINKER_HAS_STATIC_PIE)
    return()
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_options(${target} PRIVATE -static-pie)
  # No code or data of the linked-in libraries that nothing reaches, and the
  # relocations the start-up applies to itself packed into a few loops. A
  # linker that takes an option but ignores it for the target (packed
  # relocations on AArch64 and s390x) only warns: a warning counts as "no".
  foreach(option IN ITEMS --gc-sections -z,pack-relative-relocs)
    string(MAKE_C_IDENTIFIER "VESK_LINKER_HAS-Wl,${option}" known)
    check_linker_flag(CXX -Wl,--fatal-warnings,${option} ${known})
    if(${known})
      target_link_options(${target} PRIVATE -Wl,${option})
    endif()
  endforeach()
endfunction()
