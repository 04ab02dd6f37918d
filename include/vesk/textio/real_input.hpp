// Reading real literals into float, double and long double: decimal
// (2.124, -1.5E+10, 7.0e-3, and integer literals such as 42), or based
// (16#1.8#E+1 is 24.0, 2#0.1# is 0.5), rounded once to the nearest value of
// the type, ties to even, whatever rounding mode and precision the caller
// has set, which is given back unchanged (also when Get raises). A value
// past the type's largest finite one is DATA_ERROR; one too small for the
// type reads as a zero of its sign.
// Infinities and NaNs are not literals: the images that Put writes for them
// are DATA_ERROR.
//
// The literal's syntax, DATA_ERROR, END_ERROR, Width and the string form
// follow integer Get (integer_input.hpp), with a point and negative
// exponents allowed: "1.5." reads 1.5 and leaves ".", "1." takes "1." and
// fails.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>
#include <vesk/export.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/parse_result.hpp>
#include <vesk/textio/types.hpp>

namespace vesk::textio {

// These raise as integer Get does: CONSTRAINT_ERROR for a Width outside 0 .. 255;
// STATUS_ERROR, MODE_ERROR on a channel not open, or not for input; DATA_ERROR
// and END_ERROR as above; DEVICE_ERROR for a read refused. The string forms
// raise only DATA_ERROR and END_ERROR, and leave Item and Last as they were.
VESK_TEXTIO_API void Get(File_Type File, float& Item, Field Width = 0);
VESK_TEXTIO_API void Get(File_Type File, double& Item, Field Width = 0);
VESK_TEXTIO_API void Get(File_Type File, long double& Item, Field Width = 0);
VESK_TEXTIO_API void Get(float& Item, Field Width = 0);
VESK_TEXTIO_API void Get(double& Item, Field Width = 0);
VESK_TEXTIO_API void Get(long double& Item, Field Width = 0);
VESK_TEXTIO_API void Get(std::string_view From, float& Item, std::size_t& Last);
VESK_TEXTIO_API void Get(std::string_view From, double& Item, std::size_t& Last);
VESK_TEXTIO_API void Get(std::string_view From, long double& Item, std::size_t& Last);

// The string form's mistakes, refused with a word on why instead of a list of
// every overload: no Last, or a width (as on a channel) where Last goes.
template <std::floating_point T>
void Get(std::string_view, T&) {
  static_assert(detail::Refused<T>,
                "Get from a string needs Last: Get(From, Item, Last), with a std::size_t Last");
}
template <std::floating_point T, detail::Not_A_Last L>
void Get(std::string_view, T&, L&&) {
  static_assert(detail::Refused<T, L>,
                "Get from a string takes Last, a std::size_t& that is set to the characters "
                "taken, not a width: Get(From, Item, Last)");
}

// Get's string form without a failure, as Parse of the integers
// (integer_input.hpp): "1e400" for a double gives DATA_ERROR with the reason
// "past the largest double", Item unchanged. Raises nothing.
VESK_TEXTIO_API Parse_Result Parse(std::string_view From, float& Item) noexcept;
VESK_TEXTIO_API Parse_Result Parse(std::string_view From, double& Item) noexcept;
VESK_TEXTIO_API Parse_Result Parse(std::string_view From, long double& Item) noexcept;

}  // namespace vesk::textio
