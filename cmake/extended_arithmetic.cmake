# The real builder computes in the 80-bit extended format. Where long double
# is that format (x87) the hardware does it; elsewhere, or when asked, the
# software arithmetic does.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([=[
  #include <limits>
  static_assert(std::numeric_limits<long double>::digits == 64 &&
                std::numeric_limits<long double>::max_exponent == 16384);
  #if !defined(__x86_64__) && !defined(__i386__)
  #error not x87
  #endif
  int main() {}
]=] VESK_HAVE_X87_EXTENDED)
if(VESK_HAVE_X87_EXTENDED AND NOT VESK_SOFT_EXTENDED)
  set(VESK_EXTENDED_PATH hardware)
else()
  set(VESK_EXTENDED_PATH software)
endif()
message(STATUS "Extended arithmetic: ${VESK_EXTENDED_PATH}")
