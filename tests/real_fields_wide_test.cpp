// Real fields of double and long double: images against exact decimal
// expansions, the conversions of each long double format, the two image
// operations, and the caller's floating-point mode around a Put.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/real_fields.hpp>

#include "tests/failure_expectations.hpp"
#include "tests/sink_channel.hpp"
#include "textio/real/decimal_exponent.hpp"
#if defined(__x86_64__) || defined(__i386__)
#include "textio/real/hardware_extended.hpp"
#endif
#include "textio/real/real_image.hpp"
#include "textio/real/software_extended.hpp"
#include "textio/real/to_extended.hpp"

namespace vesk::textio {
namespace {

using K = Failure_Kind;
using detail::Real_Class;
using test::Failure_Of;

// The buffer is sized for long double whatever T is, since a fixed image of the largest long
// double runs to 5190 characters. It is static and overwritten by the next call for the same T, so
// the result is copied out into a string. The cursor starts at 0, which makes the returned end
// position also the length.
template <class T>
std::string Image(T v, int fore, int aft, int exp) {
  static char buffer[detail::Image_Buffer_Length_Of<long double>];
  const int p = Set_Image_Real(v, buffer, 0, fore, aft, exp);
  return std::string(buffer, static_cast<std::size_t>(p));
}

// Copies the bit pattern instead of parsing a decimal literal, so a case can name a subnormal, or
// the double one unit beside a power of ten, without any rounding on the way in.
double Double_Of(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// True for the 64-digit x87 format and the 113-digit binary128, both of which hold every 80-bit
// value exactly. Where long double has the 53 digits of a double, the 80-bit cases cannot be
// built, and the tests skip them or expect the images of a double.
constexpr bool Long_Double_Is_80_Bit = std::numeric_limits<long double>::digits >= 64;

// A long double holding the 80-bit value Significand * 2^(biased - 16383 -
// 63) exactly, in either of the formats that hold every such value.
long double Long_Double_Of(std::uint64_t significand, int biased, bool negative) {
  // With a 53-digit long double neither branch below is taken and this zero is returned, so
  // callers look at Long_Double_Is_80_Bit before they use the result.
  long double v = 0.0L;
  if constexpr (std::numeric_limits<long double>::digits == 64) {
    // The x87 value fills only ten bytes, and sizeof v is larger because of padding. Zeroing the
    // array first keeps the padding bytes defined when the whole object is copied.
    unsigned char bytes[sizeof v] = {};
    // The sign shares a 16-bit word with the 15-bit exponent: biased 0x3FFF gives 0x3FFF for 1 and
    // 0xBFFF for -1.
    const auto top = static_cast<std::uint16_t>(biased | (negative ? 0x8000 : 0));
    std::memcpy(bytes, &significand, 8);
    // The significand, with its explicit leading bit, lies in bytes 0 to 7 and the sign and
    // exponent word in bytes 8 and 9, the little-endian layout of the x87 format.
    std::memcpy(bytes + 8, &top, 2);
    std::memcpy(&v, bytes, sizeof v);
  } else if constexpr (std::numeric_limits<long double>::digits == 113) {
    // The leading bit implicit, the 63 below it at the top of the 112-bit
    // fraction: binary128 normal (1.f) * 2^(e - 16383), 80-bit normal
    // s * 2^(b - 16383 - 63). The two share the exponent range, so an 80-bit
    // subnormal s * 2^-16445 is the binary128 subnormal f * 2^-16494 with f
    // = s * 2^49, which the same shifts give, the leading bit being clear.
    std::uint64_t high = (negative ? std::uint64_t{1} << 63 : 0) |
                         (static_cast<std::uint64_t>(biased) << 48) | ((significand << 1) >> 16);
    // After the leading bit is shifted out, the upper 48 bits of the fraction go to the high half
    // and the remaining 16 to the top of the low half. Significand 2^63 + 1 becomes 2 after the
    // first shift, which leaves nothing for the high fraction and 2^49 in the low half, one unit
    // of the 80-bit format.
    std::uint64_t low = (significand << 1) << 48;
    std::uint64_t halves[2];
    // The two halves must lie in memory in the machine's own byte order, the low one first on a
    // little-endian machine. Swapped halves would put fraction bits where the sign and exponent
    // belong.
    if constexpr (std::endian::native == std::endian::little) {
      halves[0] = low;
      halves[1] = high;
    } else {
      halves[0] = high;
      halves[1] = low;
    }
    std::memcpy(&v, halves, sizeof v);
  }
  return v;
}

// One positive double by its bits, the field asked for and the exact text expected. Exp 0 selects
// fixed notation; any other Exp counts the sign of the exponent, so Exp 3 gives E-05 and grows to
// E-324 when it must. Fore is a minimum width too: 999999999999999.88 comes out whole with Fore 2.
// For 0.125 with Aft 2 the tie goes up, to 0.13.
struct Double_Case {
  std::uint64_t bits;
  int fore, aft, exp;
  const char* image;
};

// Each image agrees with the exact decimal expansion of the value rounded
// half up to its digits (at most 18 significant, then zeros): the powers of
// ten of the range and the doubles beside them, in scientific notation with
// 6 and 18 digits and in fixed notation; exact ties and their neighbours;
// the subnormals, the normal boundary and the largest value.
const Double_Case Double_Fields[] = {
    {0x0000000000000001, 2, 5, 3, " 4.94066E-324"},
    {0x0000000000000001, 2, 17, 3, " 4.94065645841246544E-324"},
    {0x0000000000000002, 2, 5, 3, " 9.88131E-324"},
    {0x0000000000000002, 2, 17, 3, " 9.88131291682493088E-324"},
    {0x0000000000000003, 2, 5, 3, " 1.48220E-323"},
    {0x0000000000000003, 2, 17, 3, " 1.48219693752373963E-323"},
    {0x000012688B70E62A, 2, 5, 3, " 1.00000E-310"},
    {0x000012688B70E62A, 2, 17, 3, " 9.99999999999947538E-311"},
    {0x000012688B70E62B, 2, 5, 3, " 1.00000E-310"},
    {0x000012688B70E62B, 2, 17, 3, " 9.99999999999996945E-311"},
    {0x000012688B70E62C, 2, 5, 3, " 1.00000E-310"},
    {0x000012688B70E62C, 2, 17, 3, " 1.00000000000004635E-310"},
    {0x000730D67819E8D1, 2, 5, 3, " 1.00000E-308"},
    {0x000730D67819E8D1, 2, 17, 3, " 9.99999999999999415E-309"},
    {0x000730D67819E8D2, 2, 5, 3, " 1.00000E-308"},
    {0x000730D67819E8D2, 2, 17, 3, " 9.99999999999999909E-309"},
    {0x000730D67819E8D3, 2, 5, 3, " 1.00000E-308"},
    {0x000730D67819E8D3, 2, 17, 3, " 1.00000000000000040E-308"},
    {0x01A56E1FC2F8F358, 2, 5, 3, " 1.00000E-300"},
    {0x01A56E1FC2F8F358, 2, 17, 3, " 9.99999999999999859E-301"},
    {0x01A56E1FC2F8F359, 2, 5, 3, " 1.00000E-300"},
    {0x01A56E1FC2F8F359, 2, 17, 3, " 1.00000000000000003E-300"},
    {0x01A56E1FC2F8F35A, 2, 5, 3, " 1.00000E-300"},
    {0x01A56E1FC2F8F35A, 2, 17, 3, " 1.00000000000000019E-300"},
    {0x2B2BFF2EE48E052F, 2, 5, 3, " 1.00000E-100"},
    {0x2B2BFF2EE48E052F, 2, 17, 3, " 9.99999999999999893E-101"},
    {0x2B2BFF2EE48E0530, 2, 5, 3, " 1.00000E-100"},
    {0x2B2BFF2EE48E0530, 2, 17, 3, " 1.00000000000000002E-100"},
    {0x2B2BFF2EE48E0531, 2, 5, 3, " 1.00000E-100"},
    {0x2B2BFF2EE48E0531, 2, 17, 3, " 1.00000000000000015E-100"},
    {0x3B5E392010175EE5, 2, 5, 3, " 1.00000E-22"},
    {0x3B5E392010175EE5, 2, 17, 3, " 9.99999999999999931E-23"},
    {0x3B5E392010175EE6, 2, 5, 3, " 1.00000E-22"},
    {0x3B5E392010175EE6, 2, 17, 3, " 1.00000000000000005E-22"},
    {0x3B5E392010175EE7, 2, 5, 3, " 1.00000E-22"},
    {0x3B5E392010175EE7, 2, 17, 3, " 1.00000000000000017E-22"},
    {0x3EE4F8B588E368F0, 2, 5, 3, " 1.00000E-05"},
    {0x3EE4F8B588E368F0, 2, 17, 3, " 9.99999999999999912E-06"},
    {0x3EE4F8B588E368F0, 2, 2, 0, " 0.00"},
    {0x3EE4F8B588E368F1, 2, 5, 3, " 1.00000E-05"},
    {0x3EE4F8B588E368F1, 2, 17, 3, " 1.00000000000000008E-05"},
    {0x3EE4F8B588E368F1, 2, 2, 0, " 0.00"},
    {0x3EE4F8B588E368F2, 2, 5, 3, " 1.00000E-05"},
    {0x3EE4F8B588E368F2, 2, 17, 3, " 1.00000000000000025E-05"},
    {0x3EE4F8B588E368F2, 2, 2, 0, " 0.00"},
    {0x3FB9999999999999, 2, 5, 3, " 1.00000E-01"},
    {0x3FB9999999999999, 2, 17, 3, " 9.99999999999999917E-02"},
    {0x3FB9999999999999, 2, 2, 0, " 0.10"},
    {0x3FB999999999999A, 2, 5, 3, " 1.00000E-01"},
    {0x3FB999999999999A, 2, 17, 3, " 1.00000000000000006E-01"},
    {0x3FB999999999999A, 2, 2, 0, " 0.10"},
    {0x3FB999999999999B, 2, 5, 3, " 1.00000E-01"},
    {0x3FB999999999999B, 2, 17, 3, " 1.00000000000000019E-01"},
    {0x3FB999999999999B, 2, 2, 0, " 0.10"},
    {0x3FEFFFFFFFFFFFFF, 2, 5, 3, " 1.00000E+00"},
    {0x3FEFFFFFFFFFFFFF, 2, 17, 3, " 9.99999999999999889E-01"},
    {0x3FEFFFFFFFFFFFFF, 2, 2, 0, " 1.00"},
    {0x3FF0000000000000, 2, 5, 3, " 1.00000E+00"},
    {0x3FF0000000000000, 2, 17, 3, " 1.00000000000000000E+00"},
    {0x3FF0000000000000, 2, 2, 0, " 1.00"},
    {0x3FF0000000000001, 2, 5, 3, " 1.00000E+00"},
    {0x3FF0000000000001, 2, 17, 3, " 1.00000000000000022E+00"},
    {0x3FF0000000000001, 2, 2, 0, " 1.00"},
    {0x4023FFFFFFFFFFFF, 2, 5, 3, " 1.00000E+01"},
    {0x4023FFFFFFFFFFFF, 2, 17, 3, " 9.99999999999999822E+00"},
    {0x4023FFFFFFFFFFFF, 2, 2, 0, "10.00"},
    {0x4024000000000000, 2, 5, 3, " 1.00000E+01"},
    {0x4024000000000000, 2, 17, 3, " 1.00000000000000000E+01"},
    {0x4024000000000000, 2, 2, 0, "10.00"},
    {0x4024000000000001, 2, 5, 3, " 1.00000E+01"},
    {0x4024000000000001, 2, 17, 3, " 1.00000000000000018E+01"},
    {0x4024000000000001, 2, 2, 0, "10.00"},
    {0x430C6BF52633FFFF, 2, 5, 3, " 1.00000E+15"},
    {0x430C6BF52633FFFF, 2, 17, 3, " 9.99999999999999875E+14"},
    {0x430C6BF52633FFFF, 2, 2, 0, "999999999999999.88"},
    {0x430C6BF526340000, 2, 5, 3, " 1.00000E+15"},
    {0x430C6BF526340000, 2, 17, 3, " 1.00000000000000000E+15"},
    {0x430C6BF526340000, 2, 2, 0, "1000000000000000.00"},
    {0x430C6BF526340001, 2, 5, 3, " 1.00000E+15"},
    {0x430C6BF526340001, 2, 17, 3, " 1.00000000000000013E+15"},
    {0x430C6BF526340001, 2, 2, 0, "1000000000000000.13"},
    {0x4341C37937E07FFF, 2, 5, 3, " 1.00000E+16"},
    {0x4341C37937E07FFF, 2, 17, 3, " 9.99999999999999800E+15"},
    {0x4341C37937E07FFF, 2, 2, 0, "9999999999999998.00"},
    {0x4341C37937E08000, 2, 5, 3, " 1.00000E+16"},
    {0x4341C37937E08000, 2, 17, 3, " 1.00000000000000000E+16"},
    {0x4341C37937E08000, 2, 2, 0, "10000000000000000.00"},
    {0x4341C37937E08001, 2, 5, 3, " 1.00000E+16"},
    {0x4341C37937E08001, 2, 17, 3, " 1.00000000000000020E+16"},
    {0x4341C37937E08001, 2, 2, 0, "10000000000000002.00"},
    {0x4480F0CF064DD591, 2, 5, 3, " 1.00000E+22"},
    {0x4480F0CF064DD591, 2, 17, 3, " 9.99999999999999790E+21"},
    {0x4480F0CF064DD591, 2, 2, 0, "9999999999999997900000.00"},
    {0x4480F0CF064DD592, 2, 5, 3, " 1.00000E+22"},
    {0x4480F0CF064DD592, 2, 17, 3, " 1.00000000000000000E+22"},
    {0x4480F0CF064DD592, 2, 2, 0, "10000000000000000000000.00"},
    {0x4480F0CF064DD593, 2, 5, 3, " 1.00000E+22"},
    {0x4480F0CF064DD593, 2, 17, 3, " 1.00000000000000021E+22"},
    {0x4480F0CF064DD593, 2, 2, 0, "10000000000000002100000.00"},
    {0x44B52D02C7E14AF5, 2, 5, 3, " 1.00000E+23"},
    {0x44B52D02C7E14AF5, 2, 17, 3, " 9.99999999999999748E+22"},
    {0x44B52D02C7E14AF5, 2, 2, 0, "99999999999999974800000.00"},
    {0x44B52D02C7E14AF6, 2, 5, 3, " 1.00000E+23"},
    {0x44B52D02C7E14AF6, 2, 17, 3, " 9.99999999999999916E+22"},
    {0x44B52D02C7E14AF6, 2, 2, 0, "99999999999999991600000.00"},
    {0x44B52D02C7E14AF7, 2, 5, 3, " 1.00000E+23"},
    {0x44B52D02C7E14AF7, 2, 17, 3, " 1.00000000000000008E+23"},
    {0x44B52D02C7E14AF7, 2, 2, 0, "100000000000000008000000.00"},
    {0x54B249AD2594C37C, 2, 5, 3, " 1.00000E+100"},
    {0x54B249AD2594C37C, 2, 17, 3, " 9.99999999999999822E+99"},
    {0x54B249AD2594C37D, 2, 5, 3, " 1.00000E+100"},
    {0x54B249AD2594C37D, 2, 17, 3, " 1.00000000000000002E+100"},
    {0x54B249AD2594C37E, 2, 5, 3, " 1.00000E+100"},
    {0x54B249AD2594C37E, 2, 17, 3, " 1.00000000000000021E+100"},
    {0x7E37E43C8800759B, 2, 5, 3, " 1.00000E+300"},
    {0x7E37E43C8800759B, 2, 17, 3, " 9.99999999999999904E+299"},
    {0x7E37E43C8800759C, 2, 5, 3, " 1.00000E+300"},
    {0x7E37E43C8800759C, 2, 17, 3, " 1.00000000000000005E+300"},
    {0x7E37E43C8800759D, 2, 5, 3, " 1.00000E+300"},
    {0x7E37E43C8800759D, 2, 17, 3, " 1.00000000000000020E+300"},
    {0x7FE1CCF385EBC89F, 2, 5, 3, " 1.00000E+308"},
    {0x7FE1CCF385EBC89F, 2, 17, 3, " 9.99999999999999811E+307"},
    {0x7FE1CCF385EBC8A0, 2, 5, 3, " 1.00000E+308"},
    {0x7FE1CCF385EBC8A0, 2, 17, 3, " 1.00000000000000001E+308"},
    {0x7FE1CCF385EBC8A1, 2, 5, 3, " 1.00000E+308"},
    {0x7FE1CCF385EBC8A1, 2, 17, 3, " 1.00000000000000021E+308"},
    {0x3FBFFFFFFFFFFFFF, 2, 1, 3, " 1.2E-01"},
    {0x3FBFFFFFFFFFFFFF, 2, 2, 0, " 0.12"},
    {0x3FC0000000000000, 2, 1, 3, " 1.3E-01"},
    {0x3FC0000000000000, 2, 2, 0, " 0.13"},
    {0x3FC0000000000001, 2, 1, 3, " 1.3E-01"},
    {0x3FC0000000000001, 2, 2, 0, " 0.13"},
    {0x3FD7FFFFFFFFFFFF, 2, 1, 3, " 3.7E-01"},
    {0x3FD7FFFFFFFFFFFF, 2, 2, 0, " 0.37"},
    {0x3FD8000000000000, 2, 1, 3, " 3.8E-01"},
    {0x3FD8000000000000, 2, 2, 0, " 0.38"},
    {0x3FD8000000000001, 2, 1, 3, " 3.8E-01"},
    {0x3FD8000000000001, 2, 2, 0, " 0.38"},
    {0x4003FFFFFFFFFFFF, 2, 1, 3, " 2.5E+00"},
    {0x4003FFFFFFFFFFFF, 2, 0, 0, " 2.5"},
    {0x4004000000000000, 2, 1, 3, " 2.5E+00"},
    {0x4004000000000000, 2, 0, 0, " 2.5"},
    {0x4004000000000001, 2, 1, 3, " 2.5E+00"},
    {0x4004000000000001, 2, 0, 0, " 2.5"},
    {0x3FCFFFFFFFFFFFFF, 2, 1, 3, " 2.5E-01"},
    {0x3FCFFFFFFFFFFFFF, 2, 1, 0, " 0.2"},
    {0x3FD0000000000000, 2, 1, 3, " 2.5E-01"},
    {0x3FD0000000000000, 2, 1, 0, " 0.3"},
    {0x3FD0000000000001, 2, 1, 3, " 2.5E-01"},
    {0x3FD0000000000001, 2, 1, 0, " 0.3"},
    {0x3FB9999999999999, 2, 1, 3, " 1.0E-01"},
    {0x3FB9999999999999, 2, 0, 0, " 0.1"},
    {0x3FB999999999999A, 2, 1, 3, " 1.0E-01"},
    {0x3FB999999999999A, 2, 0, 0, " 0.1"},
    {0x3FB999999999999B, 2, 1, 3, " 1.0E-01"},
    {0x3FB999999999999B, 2, 0, 0, " 0.1"},
    {0x0000000000000001, 2, 5, 3, " 4.94066E-324"},
    {0x0000000000000001, 2, 17, 4, " 4.94065645841246544E-324"},
    {0x0000000000000002, 2, 5, 3, " 9.88131E-324"},
    {0x0000000000000002, 2, 17, 4, " 9.88131291682493088E-324"},
    {0x000FFFFFFFFFFFFF, 2, 5, 3, " 2.22507E-308"},
    {0x000FFFFFFFFFFFFF, 2, 17, 4, " 2.22507385850720089E-308"},
    {0x0010000000000000, 2, 5, 3, " 2.22507E-308"},
    {0x0010000000000000, 2, 17, 4, " 2.22507385850720138E-308"},
    {0x0010000000000001, 2, 5, 3, " 2.22507E-308"},
    {0x0010000000000001, 2, 17, 4, " 2.22507385850720188E-308"},
    {0x7FEFFFFFFFFFFFFF, 2, 5, 3, " 1.79769E+308"},
    {0x7FEFFFFFFFFFFFFF, 2, 17, 4, " 1.79769313486231571E+308"},
    {0x7FEFFFFFFFFFFFFF, 2, 2, 0,
     "179769313486231571000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000.00"},
};

// The image of -V: the minus sign in the last blank before the digits, or
// before them when there is none.
std::string Negated(std::string image) {
  // Every image in the table holds a digit, so the search always finds one. In " 0.10" the digit
  // is at 1 and the blank at 0 turns into the minus, giving "-0.10" at the same width.
  const std::size_t first = image.find_first_not_of(' ');
  // An image that starts with a digit has no blank to give up, so it grows by one character:
  // "10.00" becomes "-10.00". This relies on Fore being a minimum and not a limit.
  if (first == 0) return "-" + image;
  image[first - 1] = '-';
  return image;
}

// Each row is tried with both signs. The digits must be the same for V and -V, which pins the
// rounding to the magnitude: a tie goes away from zero on either side, 0.125 to 0.13 and -0.125 to
// -0.13. The bits are printed in hexadecimal on failure, as the decimal image is the very thing in
// doubt.
TEST(Double_Fields, KnownImages) {
  for (const Double_Case& c : Double_Fields) {
    const double v = Double_Of(c.bits);
    EXPECT_EQ(Image(v, c.fore, c.aft, c.exp), c.image) << std::hex << c.bits;
    EXPECT_EQ(Image(-v, c.fore, c.aft, c.exp), Negated(c.image)) << std::hex << c.bits;
  }
}

// A value given as the fields of the 80-bit format, with the leading bit explicit in the
// significand. Significand 2^63 with biased exponent 0x3FFC is 2^63 * 2^(16380 - 16383 - 63) =
// 2^-3, or 0.125. Biased exponent 0 marks a subnormal, which has the scale of exponent 1. The sign
// is a column of its own, so the expected image already carries it and Negated is not applied.
struct Extended_Case {
  std::uint64_t significand;
  int biased;
  bool negative;
  int fore, aft, exp;
  const char* image;
};

// The same for the 80-bit values: powers of ten from 10^-4950 to 10^4932
// with their neighbours, ties, the subnormals, the normal boundary and the
// largest value.
const Extended_Case Extended_Fields[] = {
    {0x0000000000000002, 0x0000, false, 2, 5, 3, " 7.29040E-4951"},
    {0x0000000000000003, 0x0000, false, 2, 5, 3, " 1.09356E-4950"},
    {0x0000000000000003, 0x0000, false, 2, 17, 3, " 1.09355985956474238E-4950"},
    {0x0000000000000004, 0x0000, false, 2, 5, 3, " 1.45808E-4950"},
    {0x0000000000000004, 0x0000, false, 2, 17, 3, " 1.45807981275298984E-4950"},
    {0x0000000663278E61, 0x0000, false, 2, 5, 3, " 1.00000E-4940"},
    {0x0000000663278E61, 0x0000, false, 2, 17, 3, " 9.99999999959601257E-4941"},
    {0x0000000663278E62, 0x0000, false, 2, 5, 3, " 1.00000E-4940"},
    {0x0000000663278E62, 0x0000, false, 2, 17, 3, " 9.99999999996053252E-4941"},
    {0x0000000663278E63, 0x0000, false, 2, 5, 3, " 1.00000E-4940"},
    {0x0000000663278E63, 0x0000, false, 2, 17, 3, " 1.00000000003250525E-4940"},
    {0x9C3D73864F3805BF, 0x0C17, false, 2, 5, 3, " 1.00000E-4000"},
    {0x9C3D73864F3805BF, 0x0C17, false, 2, 17, 3, " 1.00000000000000000E-4000"},
    {0x9C3D73864F3805C0, 0x0C17, false, 2, 5, 3, " 1.00000E-4000"},
    {0x9C3D73864F3805C0, 0x0C17, false, 2, 17, 3, " 1.00000000000000000E-4000"},
    {0x9C3D73864F3805C1, 0x0C17, false, 2, 5, 3, " 1.00000E-4000"},
    {0x9C3D73864F3805C1, 0x0C17, false, 2, 17, 3, " 1.00000000000000000E-4000"},
    {0x95FE7E07C91EFAF9, 0x3ACE, false, 2, 5, 3, " 1.00000E-400"},
    {0x95FE7E07C91EFAF9, 0x3ACE, false, 2, 17, 3, " 1.00000000000000000E-400"},
    {0x95FE7E07C91EFAFA, 0x3ACE, false, 2, 5, 3, " 1.00000E-400"},
    {0x95FE7E07C91EFAFA, 0x3ACE, false, 2, 17, 3, " 1.00000000000000000E-400"},
    {0x95FE7E07C91EFAFB, 0x3ACE, false, 2, 5, 3, " 1.00000E-400"},
    {0x95FE7E07C91EFAFB, 0x3ACE, false, 2, 17, 3, " 1.00000000000000000E-400"},
    {0xA2425FF75E14FC31, 0x3F9B, false, 2, 5, 3, " 1.00000E-30"},
    {0xA2425FF75E14FC31, 0x3F9B, false, 2, 17, 3, " 1.00000000000000000E-30"},
    {0xA2425FF75E14FC32, 0x3F9B, false, 2, 5, 3, " 1.00000E-30"},
    {0xA2425FF75E14FC32, 0x3F9B, false, 2, 17, 3, " 1.00000000000000000E-30"},
    {0xA2425FF75E14FC33, 0x3F9B, false, 2, 5, 3, " 1.00000E-30"},
    {0xA2425FF75E14FC33, 0x3F9B, false, 2, 17, 3, " 1.00000000000000000E-30"},
    {0xCCCCCCCCCCCCCCCC, 0x3FFB, false, 2, 5, 3, " 1.00000E-01"},
    {0xCCCCCCCCCCCCCCCC, 0x3FFB, false, 2, 17, 3, " 1.00000000000000000E-01"},
    {0xCCCCCCCCCCCCCCCC, 0x3FFB, false, 2, 2, 0, " 0.10"},
    {0xCCCCCCCCCCCCCCCD, 0x3FFB, false, 2, 5, 3, " 1.00000E-01"},
    {0xCCCCCCCCCCCCCCCD, 0x3FFB, false, 2, 17, 3, " 1.00000000000000000E-01"},
    {0xCCCCCCCCCCCCCCCD, 0x3FFB, false, 2, 2, 0, " 0.10"},
    {0xCCCCCCCCCCCCCCCE, 0x3FFB, false, 2, 5, 3, " 1.00000E-01"},
    {0xCCCCCCCCCCCCCCCE, 0x3FFB, false, 2, 17, 3, " 1.00000000000000000E-01"},
    {0xCCCCCCCCCCCCCCCE, 0x3FFB, false, 2, 2, 0, " 0.10"},
    {0xFFFFFFFFFFFFFFFF, 0x3FFE, false, 2, 5, 3, " 1.00000E+00"},
    {0xFFFFFFFFFFFFFFFF, 0x3FFE, false, 2, 17, 3, " 1.00000000000000000E+00"},
    {0xFFFFFFFFFFFFFFFF, 0x3FFE, false, 2, 2, 0, " 1.00"},
    {0x8000000000000000, 0x3FFF, false, 2, 5, 3, " 1.00000E+00"},
    {0x8000000000000000, 0x3FFF, false, 2, 17, 3, " 1.00000000000000000E+00"},
    {0x8000000000000000, 0x3FFF, false, 2, 2, 0, " 1.00"},
    {0x8000000000000001, 0x3FFF, false, 2, 5, 3, " 1.00000E+00"},
    {0x8000000000000001, 0x3FFF, false, 2, 17, 3, " 1.00000000000000000E+00"},
    {0x8000000000000001, 0x3FFF, false, 2, 2, 0, " 1.00"},
    {0x9FFFFFFFFFFFFFFF, 0x4002, false, 2, 5, 3, " 1.00000E+01"},
    {0x9FFFFFFFFFFFFFFF, 0x4002, false, 2, 17, 3, " 1.00000000000000000E+01"},
    {0x9FFFFFFFFFFFFFFF, 0x4002, false, 2, 2, 0, "10.00"},
    {0xA000000000000000, 0x4002, false, 2, 5, 3, " 1.00000E+01"},
    {0xA000000000000000, 0x4002, false, 2, 17, 3, " 1.00000000000000000E+01"},
    {0xA000000000000000, 0x4002, false, 2, 2, 0, "10.00"},
    {0xA000000000000001, 0x4002, false, 2, 5, 3, " 1.00000E+01"},
    {0xA000000000000001, 0x4002, false, 2, 17, 3, " 1.00000000000000000E+01"},
    {0xA000000000000001, 0x4002, false, 2, 2, 0, "10.00"},
    {0xC9F2C9CD04674EDE, 0x4062, false, 2, 5, 3, " 1.00000E+30"},
    {0xC9F2C9CD04674EDE, 0x4062, false, 2, 17, 3, " 1.00000000000000000E+30"},
    {0xC9F2C9CD04674EDE, 0x4062, false, 2, 2, 0, "1000000000000000000000000000000.00"},
    {0xC9F2C9CD04674EDF, 0x4062, false, 2, 5, 3, " 1.00000E+30"},
    {0xC9F2C9CD04674EDF, 0x4062, false, 2, 17, 3, " 1.00000000000000000E+30"},
    {0xC9F2C9CD04674EDF, 0x4062, false, 2, 2, 0, "1000000000000000000000000000000.00"},
    {0xC9F2C9CD04674EE0, 0x4062, false, 2, 5, 3, " 1.00000E+30"},
    {0xC9F2C9CD04674EE0, 0x4062, false, 2, 17, 3, " 1.00000000000000000E+30"},
    {0xC9F2C9CD04674EE0, 0x4062, false, 2, 2, 0, "1000000000000000000000000000000.00"},
    {0xDA763FC8CB9FF9E5, 0x452F, false, 2, 5, 3, " 1.00000E+400"},
    {0xDA763FC8CB9FF9E5, 0x452F, false, 2, 17, 3, " 1.00000000000000000E+400"},
    {0xDA763FC8CB9FF9E6, 0x452F, false, 2, 5, 3, " 1.00000E+400"},
    {0xDA763FC8CB9FF9E6, 0x452F, false, 2, 17, 3, " 1.00000000000000000E+400"},
    {0xDA763FC8CB9FF9E7, 0x452F, false, 2, 5, 3, " 1.00000E+400"},
    {0xDA763FC8CB9FF9E7, 0x452F, false, 2, 17, 3, " 1.00000000000000000E+400"},
    {0xD1BA8323FE558C60, 0x73E6, false, 2, 5, 3, " 1.00000E+4000"},
    {0xD1BA8323FE558C60, 0x73E6, false, 2, 17, 3, " 1.00000000000000000E+4000"},
    {0xD1BA8323FE558C61, 0x73E6, false, 2, 5, 3, " 1.00000E+4000"},
    {0xD1BA8323FE558C61, 0x73E6, false, 2, 17, 3, " 1.00000000000000000E+4000"},
    {0xD1BA8323FE558C62, 0x73E6, false, 2, 5, 3, " 1.00000E+4000"},
    {0xD1BA8323FE558C62, 0x73E6, false, 2, 17, 3, " 1.00000000000000000E+4000"},
    {0xAC23C22116CBF8A3, 0x7FFB, false, 2, 5, 3, " 1.00000E+4931"},
    {0xAC23C22116CBF8A3, 0x7FFB, false, 2, 17, 3, " 1.00000000000000000E+4931"},
    {0xAC23C22116CBF8A4, 0x7FFB, false, 2, 5, 3, " 1.00000E+4931"},
    {0xAC23C22116CBF8A4, 0x7FFB, false, 2, 17, 3, " 1.00000000000000000E+4931"},
    {0xAC23C22116CBF8A5, 0x7FFB, false, 2, 5, 3, " 1.00000E+4931"},
    {0xAC23C22116CBF8A5, 0x7FFB, false, 2, 17, 3, " 1.00000000000000000E+4931"},
    {0xD72CB2A95C7EF6CC, 0x7FFE, false, 2, 5, 3, " 1.00000E+4932"},
    {0xD72CB2A95C7EF6CC, 0x7FFE, false, 2, 17, 3, " 1.00000000000000000E+4932"},
    {0xD72CB2A95C7EF6CD, 0x7FFE, false, 2, 5, 3, " 1.00000E+4932"},
    {0xD72CB2A95C7EF6CD, 0x7FFE, false, 2, 17, 3, " 1.00000000000000000E+4932"},
    {0xD72CB2A95C7EF6CE, 0x7FFE, false, 2, 5, 3, " 1.00000E+4932"},
    {0xD72CB2A95C7EF6CE, 0x7FFE, false, 2, 17, 3, " 1.00000000000000000E+4932"},
    {0x0000000000000001, 0x0000, false, 2, 5, 3, " 3.64520E-4951"},
    {0x0000000000000001, 0x0000, true, 2, 17, 5, "-3.64519953188247460E-4951"},
    {0x0000000000000002, 0x0000, false, 2, 5, 3, " 7.29040E-4951"},
    {0x7FFFFFFFFFFFFFFF, 0x0000, false, 2, 5, 3, " 3.36210E-4932"},
    {0x8000000000000000, 0x0001, false, 2, 5, 3, " 3.36210E-4932"},
    {0x8000000000000001, 0x0001, false, 2, 5, 3, " 3.36210E-4932"},
    {0x8000000000000001, 0x0001, true, 2, 17, 5, "-3.36210314311209351E-4932"},
    {0xFFFFFFFFFFFFFFFF, 0x7FFE, false, 2, 5, 3, " 1.18973E+4932"},
    {0xFFFFFFFFFFFFFFFF, 0x7FFE, true, 2, 17, 5, "-1.18973149535723177E+4932"},
    {0xFFFFFFFFFFFFFFFF, 0x3FFB, false, 2, 1, 3, " 1.2E-01"},
    {0xFFFFFFFFFFFFFFFF, 0x3FFB, true, 2, 1, 0, "-0.1"},
    {0x8000000000000000, 0x3FFC, false, 2, 1, 3, " 1.3E-01"},
    {0x8000000000000000, 0x3FFC, true, 2, 1, 0, "-0.1"},
    {0x8000000000000001, 0x3FFC, false, 2, 1, 3, " 1.3E-01"},
    {0x8000000000000001, 0x3FFC, true, 2, 1, 0, "-0.1"},
    {0x9FFFFFFFFFFFFFFF, 0x4000, false, 2, 1, 3, " 2.5E+00"},
    {0x9FFFFFFFFFFFFFFF, 0x4000, true, 2, 0, 0, "-2.5"},
    {0xA000000000000000, 0x4000, false, 2, 1, 3, " 2.5E+00"},
    {0xA000000000000000, 0x4000, true, 2, 0, 0, "-2.5"},
    {0xA000000000000001, 0x4000, false, 2, 1, 3, " 2.5E+00"},
    {0xA000000000000001, 0x4000, true, 2, 0, 0, "-2.5"},
    {0xBFFFFFFFFFFFFFFF, 0x3FFD, false, 2, 1, 3, " 3.7E-01"},
    {0xBFFFFFFFFFFFFFFF, 0x3FFD, true, 2, 1, 0, "-0.4"},
    {0xC000000000000000, 0x3FFD, false, 2, 1, 3, " 3.8E-01"},
    {0xC000000000000000, 0x3FFD, true, 2, 1, 0, "-0.4"},
    {0xC000000000000001, 0x3FFD, false, 2, 1, 3, " 3.8E-01"},
    {0xC000000000000001, 0x3FFD, true, 2, 1, 0, "-0.4"},
    // Normalisation's corrections by ten: the last probe lands just below
    // 10^9 and is multiplied by ten (the first), or at 10^10 and is divided
    // (the others); exactly rounded, each is 1 followed by zeros.
    {0xB1AA24852145088A, 0x37DF, false, 2, 9, 3, " 1.000000000E-626"},
    {0xD2E0D889C213FD5F, 0x38BA, false, 2, 9, 3, " 1.000000000E-560"},
    {0xD22FBF90AAF50DD0, 0x3B63, false, 2, 9, 3, " 1.000000000E-355"},
    {0xE56CB1BED6A8D8D0, 0x2DF8, false, 2, 9, 3, " 1.000000000E-1389"},
    // After the 225 coarse steps of the smallest values the roundings show
    // in the 18th digit: the exact expansions end in 921 and 351.
    {0x0000000000000002, 0x0000, false, 2, 17, 3, " 7.29039906376494920E-4951"},
    {0x8000000000000000, 0x0001, true, 2, 17, 5, "-3.36210314311209350E-4932"},
    {0x7FFFFFFFFFFFFFFF, 0x0000, true, 2, 17, 5, "-3.36210314311209350E-4932"},
};

// Takes the table through the native long double and Set_Image_Real, and so also covers the split
// of a long double into its fields on this platform.
TEST(Long_Double_Fields, KnownImages) {
  // The rows name values that a 53-digit long double cannot hold, such as 10^4000. Skipping shows
  // in the test report, where an early return would look like a pass.
  if (!Long_Double_Is_80_Bit) GTEST_SKIP() << "long double is a double here";
  for (const Extended_Case& c : Extended_Fields) {
    const long double v = Long_Double_Of(c.significand, c.biased, c.negative);
    EXPECT_EQ(Image(v, c.fore, c.aft, c.exp), c.image)
        << std::hex << c.significand << " " << c.biased;
  }
}

// Both arithmetics on the same table, through the 80-bit fields themselves.
TEST(Long_Double_Fields, TheSoftwareArithmeticGivesTheSameImages) {
  // Room for Fore, Aft and Exp of Max_Field characters each, with the point and the E between
  // them.
  char buffer[detail::Max_Field * 3 + 2];
  for (const Extended_Case& c : Extended_Fields) {
    // The fields go straight to the classifier and no long double is formed, so this test needs no
    // skip and checks the 80-bit images even where long double is only a double. The sign is
    // packed into bit 15 beside the exponent, as the format has it.
    const auto v = detail::Classify_X87(
        c.significand, static_cast<std::uint16_t>(c.biased | (c.negative ? 0x8000 : 0)));
    // Software_Extended is chosen explicitly here, whatever arithmetic Set_Image_Real uses on this
    // machine. The expected strings are those of the native test, so the two routes are held to
    // the same digit in every row.
    const int p =
        detail::Build_Real_Image<detail::Software_Extended>(v, buffer, 0, c.fore, c.aft, c.exp);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(p)), c.image)
        << std::hex << c.significand << " " << c.biased;
  }
}

// A small unsigned big integer, for exact decimal expansions.
struct Big {
  std::vector<std::uint32_t> limbs;  // least significant first

  // There are two limbs from the start, the upper one possibly zero. Decimal relies on at least
  // one limb being present, because it reads n[0] without a check on an empty vector.
  explicit Big(std::uint64_t v)
      : limbs{static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)} {}
  // Multiplies in place from the least significant limb upwards, handing the high half of each
  // product on to the next limb. Powers of two, five and ten are built by repeated calls with a
  // small factor.
  void Times(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (auto& l : limbs) {
      // The sum cannot overflow: the product is at most (2^32 - 1)^2 and the carry at most 2^32 -
      // 1, together less than 2^64. A limb of 0xFFFFFFFF times 10 gives 0x9FFFFFFF6, of which
      // 0xFFFFFFF6 stays and 9 is carried.
      carry += static_cast<std::uint64_t>(l) * m;
      l = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    // The number grows only when something is left over; dropping this carry would silently cut
    // off the top of the value.
    if (carry) limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  // Divides by ten again and again, and each remainder is the next digit from the right. The
  // result has no leading zeros, a property the tests depend on when they take its length as the
  // number of digits or compare two results by length.
  std::string Decimal() const {
    // The division destroys its operand, so it works on a copy and the number itself can still be
    // used.
    std::vector<std::uint32_t> n = limbs;
    std::string digits;
    // Ends when one limb is left and it is zero. Zero itself starts as two zero limbs, so it
    // passes through the loop once and gives the single digit 0.
    while (n.size() > 1 || n[0] != 0) {
      std::uint64_t rest = 0;
      // Long division has to run from the most significant limb down, as the remainder of each
      // limb is the head of the next one.
      for (std::size_t i = n.size(); i-- > 0;) {
        // The remainder is below 10, so cur is below 10 * 2^32 and the quotient fits in 32 bits
        // again.
        const std::uint64_t cur = (rest << 32) | n[i];
        n[i] = static_cast<std::uint32_t>(cur / 10);
        rest = cur % 10;
      }
      // The digits come out last one first, hence the insertion at the front.
      digits.insert(digits.begin(), static_cast<char>('0' + rest));
      while (n.size() > 1 && n.back() == 0) n.pop_back();
    }
    return digits.empty() ? "0" : digits;
  }
};

// The exact digits of Significand * 2^exponent and how many of them are
// fraction digits.
std::pair<std::string, int> Exact_Decimal(std::uint64_t significand, int exponent) {
  // No rounding happens here, which makes the result fit to judge the images by. The number of
  // fraction digits tells the caller where the point belongs in the digit string.
  Big n(significand);
  if (exponent >= 0) {
    // The value is an integer, so doubling gives all of it: 3 * 2^4 is "48" with no fraction
    // digits.
    for (int i = 0; i < exponent; ++i) n.Times(2);
    return {n.Decimal(), 0};
  }
  // Uses 2^-k = 5^k / 10^k: multiplying by 5^k gives the digits, and the division by 10^k only
  // moves the point k places. For 5 * 2^-2 the product is 125 with 2 fraction digits, that is
  // 1.25.
  for (int i = 0; i < -exponent; ++i) n.Times(5);
  return {n.Decimal(), -exponent};
}

// The most negative finite value in fixed notation with Aft 255, and the
// largest value with every width 255: the longest images of each type. The
// 18 significant digits agree with the exact expansion rounded half up but
// for the last (the roundings of some 200 divisions by 10^22); every later
// digit is 0.
TEST(Real_Fields, TheLongestImages) {
  // One type's largest value: its two images, and the same value as an integer pair from which the
  // exact digits are worked out independently of the code under test.
  struct Extreme {
    std::string fixed, scientific;
    std::uint64_t significand;
    int exponent;
    std::size_t fixed_length;
  };
  std::vector<Extreme> extremes;
  const double largest = std::numeric_limits<double>::max();
  // The largest double is (2^53 - 1) * 2^971. Its fixed image has a sign, 309 integer digits, the
  // point and 255 fraction digits, 566 in all.
  extremes.push_back({Image(-largest, 2, 255, 0), Image(largest, 255, 255, 255),
                      0x1F'FFFF'FFFF'FFFFU, 1023 - 52, 566});
  if (Long_Double_Is_80_Bit) {
    const long double l = Long_Double_Of(~std::uint64_t{0}, 0x7FFE, false);
    // The largest 80-bit value is (2^64 - 1) * 2^16320. With 4933 integer digits the length is 1 +
    // 4933 + 1 + 255 = 5190.
    extremes.push_back(
        {Image(-l, 2, 255, 0), Image(l, 255, 255, 255), ~std::uint64_t{0}, 16383 - 63, 5190});
    // The constant must equal the true longest image. A smaller one would leave a buffer of that
    // size too short, and a larger one would not be reached by any value.
    EXPECT_EQ(static_cast<std::size_t>(Max_Long_Double_Image), extremes.back().fixed.size());
  }
  for (const Extreme& e : extremes) {
    const auto [digits, fraction] = Exact_Decimal(e.significand, e.exponent);
    // Both exponents are positive, so the digits are all integer digits. The positions below count
    // on that when they use digits.size() as the place of the point.
    ASSERT_EQ(fraction, 0);
    EXPECT_EQ(e.fixed.size(), e.fixed_length);
    // Fore 255, the point, Aft 255, the E and Exp 255 make 767 characters. This length does not
    // depend on the type, unlike that of the fixed image.
    EXPECT_EQ(e.scientific.size(), static_cast<std::size_t>(Max_Real_Image));
    EXPECT_EQ(e.fixed[0], '-');
    // Starts at 1 to step over the minus sign checked just above.
    const std::string integer_part = e.fixed.substr(1, digits.size());
    EXPECT_EQ(e.fixed.substr(1 + digits.size(), 1), ".");
    // The search begins behind the sign and the 18 significant digits. The first character that is
    // not a zero must be the point, which proves that every integer digit from the 19th on is a
    // zero.
    EXPECT_EQ(e.fixed.find_first_not_of('0', 1 + 18), 1 + digits.size());
    // The same for the fraction: behind the point there is nothing but zeros up to the end.
    EXPECT_EQ(e.fixed.find_first_not_of('0', 2 + digits.size()), std::string::npos);
    // Rounded half up to 18 digits, against the image's 18, within one.
    const std::uint64_t exact = std::stoull(digits.substr(0, 18)) + (digits[18] >= '5' ? 1 : 0);
    // Eighteen digits stay below 10^18 and so fit in 64 bits, which lets the two be compared as
    // numbers. A text comparison could not allow for a difference of one that carries through
    // several digits.
    const std::uint64_t shown = std::stoull(integer_part.substr(0, 18));
    // The smaller is taken from the larger because the operands are unsigned, and a negative
    // difference would wrap to a huge number.
    EXPECT_LE(shown > exact ? shown - exact : exact - shown, 1U) << digits.substr(0, 20);
    // Scientific: 255 blanks less the first digit's place, the same digits.
    EXPECT_EQ(e.scientific.find_first_not_of(' '), 254U);
    EXPECT_EQ(e.scientific.substr(254, 1), integer_part.substr(0, 1));
    // Position 255 holds the point, so the other 17 digits start at 256. They are compared with
    // the fixed image and not with the exact digits, so that both notations must round the same
    // way.
    EXPECT_EQ(e.scientific.substr(256, 17), integer_part.substr(1, 17));
    // One of the 255 places of Exp is taken by the sign, which leaves 254 for zeros and digits.
    // The exponent is one less than the number of integer digits: 309 digits give 308 behind 251
    // zeros.
    const std::string exponent = "E+" +
                                 std::string(254 - std::to_string(digits.size() - 1).size(), '0') +
                                 std::to_string(digits.size() - 1);
    EXPECT_EQ(e.scientific.substr(e.scientific.size() - 256), exponent);
  }
  // The smallest values round to zero with Aft 255, and keep 6 digits in
  // scientific notation with Exp 255.
  EXPECT_EQ(Image(std::numeric_limits<double>::denorm_min(), 2, 255, 0),
            " 0." + std::string(255, '0'));
  // The sign is that of the value and not of the rounded digits, so a negative number that rounds
  // to zero keeps its minus.
  EXPECT_EQ(Image(-std::numeric_limits<double>::denorm_min(), 2, 255, 0),
            "-0." + std::string(255, '0'));
  // Zeros fill the exponent here as well: 254 places after the sign, of which 324 takes the last
  // three.
  EXPECT_EQ(Image(std::numeric_limits<double>::denorm_min(), 2, 5, 255),
            " 4.94066E-" + std::string(251, '0') + "324");
}

// Values without ordinary digits must still follow the field's width and sign rules, in both
// types.
TEST(Real_Fields, SpecialValuesAndZerosOfEveryType) {
  struct Case {
    std::string got, want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const long double linf = std::numeric_limits<long double>::infinity();
  // An infinity or NaN is filled up with asterisks to the width Fore + 1 + Aft, plus 1 + Exp when
  // Exp is not 0. Fore 2, Aft 5, Exp 3 give 12 characters, so +Inf takes eight asterisks; Fore 4
  // with Aft and Exp 0 gives 5, so NaN takes two. An infinity always shows its sign and a NaN
  // never does. A zero keeps its minus, and Exp 1 still writes one digit after the sign, as in
  // E+0.
  const Case cases[] = {
      {Image(inf, 2, 5, 3), "+Inf********"},
      {Image(-inf, 2, 5, 3), "-Inf********"},
      {Image(std::numeric_limits<double>::quiet_NaN(), 2, 5, 3), "NaN*********"},
      {Image(-std::numeric_limits<double>::quiet_NaN(), 4, 0, 0), "NaN**"},
      {Image(std::numeric_limits<double>::signaling_NaN(), 4, 0, 0), "NaN**"},
      {Image(0.0, 2, 5, 3), " 0.00000E+00"},
      {Image(-0.0, 2, 5, 3), "-0.00000E+00"},
      {Image(-0.0, 2, 2, 0), "-0.00"},
      {Image(linf, 4, 0, 0), "+Inf*"},
      {Image(-linf, 2, 5, 3), "-Inf********"},
      {Image(std::numeric_limits<long double>::quiet_NaN(), 2, 5, 3), "NaN*********"},
      {Image(0.0L, 2, 0, 0), " 0.0"},
      {Image(-0.0L, 2, 5, 1), "-0.00000E+0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

using Wide_Channel = test::Sink_Channel;

// Covers Put to a given file, to the current output and into a character array, each for double
// and long double. The sink records the writes one by one, so the four expected strings also show
// that every Put to a file arrives as a single write.
TEST_F(Wide_Channel, TheThreeFormsOfPut) {
  Put(file, 2.124);
  Put(file, -2.124L, 3, 6, 6);
  // The current output is shared by the whole program. It is remembered here and put back right
  // after the two calls that need it, since otherwise later output would still go to this
  // fixture's file.
  const File_Type previous = Current_Output();
  Set_Output(file);
  // Aft 20 asks for more digits than the 18 that are produced. The double nearest 0.1 is
  // 0.1000000000000000055..., which rounds to 0.100000000000000006 and is filled up with two
  // zeros. The 80-bit value nearest 0.1 is off only beyond those digits and shows zeros
  // throughout.
  Put(0.1, 1, 20, 0);
  Put(0.1L, 1, 20, 0);
  if (previous) Set_Output(previous);
  EXPECT_EQ(sink.writes,
            (std::vector<std::string>{
                " 2.12400E+00", " -2.124000E+00000", "0.10000000000000000600",
                Long_Double_Is_80_Bit ? "0.10000000000000000000" : "0.10000000000000000600"}));
  // The length of the array is the width of the field. The default image of 2.124 has exactly 12
  // characters, so every '#' must be gone afterwards.
  char to[12];
  std::memset(to, '#', sizeof to);
  Put(to, 2.124);
  EXPECT_EQ(std::string(to, sizeof to), " 2.12400E+00");
  // The image "-1.00E+300" has 10 characters and is set to the right, so the first two places must
  // be overwritten with blanks and not left from the previous Put.
  Put(to, -1e300L, 2);
  EXPECT_EQ(std::string(to, sizeof to), "  -1.00E+300");
  // Even without its leading blank, 2.12400E+00 needs 11 characters, one more than there are. The
  // Put has to raise before it stores anything, which the untouched '#' characters show at the
  // end.
  char short_to[10];
  std::memset(short_to, '#', sizeof short_to);
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Put(short_to, 2.124); }), K::LAYOUT_ERROR));
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Put(short_to, 2.124L); }), K::LAYOUT_ERROR));
  EXPECT_EQ(std::string(short_to, sizeof short_to), std::string(10, '#'));
}

// binary128 patterns from their halves: rounding to 64 bits to nearest,
// ties to even, carries into the exponent and past the largest value, the
// subnormals to the 80-bit subnormals or a zero of the same sign.
TEST(To_Extended, Binary128IsRoundedToTheExtendedFormat) {
  // The two halves of a binary128 pattern, and the class, significand, biased exponent and sign
  // expected after the reduction to 64 bits.
  struct Case {
    std::uint64_t high, low;
    Real_Class c;
    std::uint64_t significand;
    int biased;
    bool negative;
  };
  constexpr std::uint64_t top = std::uint64_t{1} << 63;
  // The result keeps the leading bit, the 48 fraction bits of the high half and the top 15 of the
  // low half. The 49 bits below are dropped, so one unit of the result is 2^49 in the low half.
  constexpr std::uint64_t half = std::uint64_t{1} << 48;  // half a unit of the 64-bit result
  // A tie goes to the even significand: half a unit above 2^63 falls back to 2^63, while one and a
  // half units go up to 2^63 + 2. In the row ending in 0xFFFF'0000'0000'0000 all kept bits are
  // ones, so the tie carries through the whole significand and gives 2^63 with exponent 0x4000.
  // The same carry at exponent 0x7FFE leaves the range and makes an infinity, and from the largest
  // subnormal it gives the smallest normal.
  const Case cases[] = {
      {0x3FFF'0000'0000'0000U, 0, Real_Class::Finite, top, 0x3FFF, false},             // 1
      {0xBFFF'0000'0000'0000U, 0, Real_Class::Finite, top, 0x3FFF, true},              // -1
      {0x3FFF'0000'0000'0000U, half, Real_Class::Finite, top, 0x3FFF, false},          // tie, even
      {0x3FFF'0000'0000'0000U, 3 * half, Real_Class::Finite, top + 2, 0x3FFF, false},  // tie, odd
      {0x3FFF'0000'0000'0000U, half + 1, Real_Class::Finite, top + 1, 0x3FFF, false},  // above
      {0x3FFF'0000'0000'0000U, half - 1, Real_Class::Finite, top, 0x3FFF, false},      // below
      {0x3FFF'FFFF'FFFF'FFFFU, 0xFFFF'0000'0000'0000U, Real_Class::Finite, top, 0x4000, false},
      {0x7FFE'FFFF'FFFF'FFFFU, 0xFFFE'FFFF'FFFF'FFFFU, Real_Class::Finite, ~std::uint64_t{0},
       0x7FFE, false},  // just below the tie at the largest 80-bit value
      {0x7FFE'FFFF'FFFF'FFFFU, 0xFFFF'0000'0000'0000U, Real_Class::Infinite, top, 0x7FFF, false},
      {0xFFFE'FFFF'FFFF'FFFFU, 0xFFFF'FFFF'FFFF'FFFFU, Real_Class::Infinite, top, 0x7FFF, true},
      {0x0001'0000'0000'0000U, 0, Real_Class::Finite, top, 1, false},  // the smallest normal
      // Subnormals: fraction * 2^-16494, that is fraction / 2^49 80-bit units.
      {0x0000'0000'0000'0000U, std::uint64_t{1} << 49, Real_Class::Finite, 1, 0, false},
      {0x0000'0000'0000'0000U, std::uint64_t{3} << 48, Real_Class::Finite, 2, 0, false},  // 1.5
      {0x0000'0000'0000'0000U, std::uint64_t{5} << 48, Real_Class::Finite, 2, 0, false},  // 2.5
      {0x8000'0000'0000'0000U, std::uint64_t{1} << 48, Real_Class::Zero, 0, 0, true},     // 0.5
      {0x0000'0000'0000'0000U, (std::uint64_t{1} << 48) + 1, Real_Class::Finite, 1, 0, false},
      {0x0000'0000'0000'0000U, 1, Real_Class::Zero, 0, 0, false},
      {0x0000'FFFF'FFFF'FFFFU, 0xFFFF'FFFF'FFFF'FFFFU, Real_Class::Finite, top, 1, false},
      {0x0000'FFFF'FFFF'FFFFU, 0xFFFE'0000'0000'0000U, Real_Class::Finite, top - 1, 0, false},
      {0x8000'0000'0000'0000U, 0, Real_Class::Zero, 0, 0, true},
      {0x7FFF'0000'0000'0000U, 0, Real_Class::Infinite, top, 0x7FFF, false},
      {0x7FFF'8000'0000'0000U, 0, Real_Class::NaN, 0, 0, false},
      {0xFFFF'0000'0000'0000U, 1, Real_Class::NaN, 0, 0, true},
  };
  for (const Case& c : cases) {
    // The halves are passed as integers, so the test runs on machines whose long double is not
    // binary128.
    const auto v = detail::Classify_Binary128(c.high, c.low);
    EXPECT_EQ(v.Class, c.c) << std::hex << c.high << " " << c.low;
    EXPECT_EQ(v.Negative, c.negative) << std::hex << c.high << " " << c.low;
    // Significand and exponent are compared only where they carry meaning. The zeros written in
    // the rows for Zero and NaN are placeholders and are not checked, though the sign is, for NaNs
    // too.
    if (c.c == Real_Class::Finite || c.c == Real_Class::Infinite) {
      EXPECT_EQ(v.Magnitude.Significand, c.significand) << std::hex << c.high << " " << c.low;
      EXPECT_EQ(v.Magnitude.Biased_Exponent, c.biased) << std::hex << c.high << " " << c.low;
    }
  }
}

// The x87 encodings that the unit does not make itself: a pseudo-denormal
// is its value, the rest are NaNs.
TEST(To_Extended, X87EncodingsAreClassifiedAsTheUnitTakesThem) {
  constexpr std::uint64_t top = std::uint64_t{1} << 63;
  // The raw encoding, with the sign in bit 15 of the second word, and the class it must be given.
  struct Case {
    std::uint64_t significand;
    std::uint16_t sign_exponent;
    Real_Class c;
  };
  // The leading bit is explicit in this format, so encodings exist that contradict themselves.
  // With any exponent but 0 that bit must be set: 2^63 - 1 with 0x3FFF is therefore a NaN and not
  // a number below 1. With exponent 0x7FFF only the significand 2^63 is an infinity, and one more
  // bit makes a NaN.
  const Case cases[] = {
      {top, 0x3FFF, Real_Class::Finite},   {top - 1, 0x3FFF, Real_Class::NaN},  // unnormal
      {0, 0x3FFF, Real_Class::NaN},                                             // pseudo-zero
      {0, 0x7FFF, Real_Class::NaN},                                             // pseudo-infinity
      {1, 0x7FFF, Real_Class::NaN},                                             // pseudo-NaN
      {top, 0xFFFF, Real_Class::Infinite}, {top | 1, 0x7FFF, Real_Class::NaN},
      {top, 0x0000, Real_Class::Finite},  // pseudo-denormal
      {1, 0x8000, Real_Class::Finite},     {0, 0x8000, Real_Class::Zero},
  };
  for (const Case& c : cases)
    EXPECT_EQ(detail::Classify_X87(c.significand, c.sign_exponent).Class, c.c)
        << std::hex << c.significand << " " << c.sign_exponent;
  // The pseudo-denormal is written as the smallest normal value it equals.
  char a[64], b[64];
  // Exponent 0 has the same scale as exponent 1, so 2^63 stands for 2^-16382 under both. Seventeen
  // fraction digits would show a value taken at half that size or shifted by a bit.
  const int n = detail::Build_Real_Image<detail::Software_Extended>(
      detail::Classify_X87(top, 0x0000), a, 0, 2, 17, 5);
  const int m = detail::Build_Real_Image<detail::Software_Extended>(
      detail::Classify_X87(top, 0x0001), b, 0, 2, 17, 5);
  EXPECT_EQ(std::string(a, static_cast<std::size_t>(n)),
            std::string(b, static_cast<std::size_t>(m)));
}

// The hint must be the exact decimal exponent wherever it is given; beside
// every power of ten it is refused. Exact comparisons with 10^p in integers.
TEST(Decimal_Exponent_Hint, DoublesBesideEveryPowerOfTen) {
  // These are the powers of ten that a double can come near: 10^-324 is less than half the
  // smallest subnormal, and 10^309 exceeds the largest value.
  for (int p = -323; p <= 308; ++p) {
    const std::uint64_t nearest = detail::Double_Powers[p];
    // Positive doubles are ordered as their bit patterns are, so adding d to the bits moves d
    // doubles up or down, across the end of a binade as well.
    for (int d = -8; d <= 8; ++d) {
      const std::uint64_t bits = nearest + static_cast<std::uint64_t>(d);
      // Near 10^-323 the pattern is a tiny number, so a negative d can reach zero or wrap around
      // to a huge unsigned value. Both are left out, as are infinities and NaNs.
      if (bits == 0 || bits >= 0x7FF0'0000'0000'0000U) continue;
      const double v = Double_Of(bits);
      const int hint = detail::Decimal_Exponent_Hint(v);
      // Takes the double apart into an integer times 2^e. A normal value gets its implicit bit
      // back and e is the biased exponent less 1075, so 1.0 is 2^52 * 2^-52. A subnormal has no
      // such bit and the fixed exponent -1074.
      const int e = (bits >> 52) == 0 ? -1074 : static_cast<int>(bits >> 52) - 1075;
      const std::uint64_t significand =
          (bits >> 52) == 0 ? bits : (bits & 0xF'FFFF'FFFF'FFFFU) | (std::uint64_t{1} << 52);
      // v >= 10^p: significand * 2^e * 10^-p >= 1, compared as integers.
      Big left(significand), right(1);
      // Only one of the first two loops and one of the last two does any work. Each negative power
      // is moved to the other side as a positive one, so both sides stay whole numbers and nothing
      // is rounded.
      for (int i = 0; i < (e > 0 ? e : 0); ++i) left.Times(2);
      for (int i = 0; i < (e < 0 ? -e : 0); ++i) right.Times(2);
      for (int i = 0; i < (p < 0 ? -p : 0); ++i) left.Times(10);
      for (int i = 0; i < (p > 0 ? p : 0); ++i) right.Times(10);
      // Neither string has leading zeros, so the longer one is the greater, and at equal length
      // the order of the text is the order of the numbers.
      const std::string l = left.Decimal(), r = right.Decimal();
      const bool at_or_above = l.size() != r.size() ? l.size() > r.size() : l >= r;
      // Up to four doubles away from the nearest one the hint must be refused. From five to eight
      // it may be refused or given, but a hint that is given has to be right, since the
      // normalisation trusts it without comparing.
      if (d >= -4 && d <= 4) {
        EXPECT_EQ(hint, detail::No_Hint) << std::hex << bits;
      } else if (hint != detail::No_Hint) {
        // Eight doubles are too few to reach another power of ten, so the exponent can only be p
        // from 10^p upwards and p - 1 below it.
        EXPECT_EQ(hint, at_or_above ? p : p - 1) << std::hex << bits;
      }
    }
  }
  // Away from the powers the hint must be given at all, which the loop above does not demand. The
  // second value shows that the sign plays no part.
  EXPECT_EQ(detail::Decimal_Exponent_Hint(2.124), 0);
  EXPECT_EQ(detail::Decimal_Exponent_Hint(-2.124e-300), -300);
  EXPECT_EQ(detail::Decimal_Exponent_Hint(std::numeric_limits<double>::max()), 308);
}

// Where the hint is given, the normalisation that it decides ends on the
// very value and scale of the search that compares each probe: for doubles
// just outside the refused neighbourhood of every power of ten, where a
// comparison has the least room, and for doubles of every binade, at every
// number of digits.
template <class X>
void Expect_Hinted_As_Searched() {
  // Lives until the function returns, so all arithmetic on X below, in both normalisations, takes
  // place within its lifetime.
  const detail::Arithmetic_Mode<X> mode;
  std::vector<double> values;
  for (int p = -323; p <= 308; ++p) {
    // The range takes in the refused doubles as well; they are passed over below, where the hint
    // itself decides which values take part.
    for (int d = -40; d <= 40; ++d) {
      const std::uint64_t bits = detail::Double_Powers[p] + static_cast<std::uint64_t>(d);
      if (bits != 0 && bits < 0x7FF0'0000'0000'0000U) values.push_back(Double_Of(bits));
    }
  }
  // A fixed start value gives the same sequence in every run, so a failure can be repeated. The
  // multiplication is meant to wrap modulo 2^64.
  std::uint64_t state = 0x9E37'79B9'7F4A'7C15U;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005U + 1442695040888963407U;
    // The shift clears the sign bit and leaves every other pattern possible. Because the exponent
    // bits vary like the rest, the values spread over all binades and not just over the large
    // numbers. The patterns of infinities and NaNs are dropped by the test that follows.
    const std::uint64_t bits = state >> 1;
    if (bits != 0 && bits < 0x7FF0'0000'0000'0000U) values.push_back(Double_Of(bits));
  }
  for (const double v : values) {
    const int hint = detail::Decimal_Exponent_Hint(v);
    // Without a hint the normalisation searches anyway, so there would be nothing to compare.
    if (hint == detail::No_Hint) continue;
    for (int S = 2; S <= 18; ++S) {
      // The two calls differ only in the last argument, so a difference in the result can come
      // only from the hint. Both the digits and the scale must agree, since equal digits at
      // different scales would be values apart by a power of ten.
      const auto hinted = detail::Adjust_Scale(X::Of(v), 0, S, hint);
      const auto searched = detail::Adjust_Scale(X::Of(v), 0, S);
      // The assertion stops at the first difference and prints the value in hexadecimal floating
      // form, which names it exactly.
      ASSERT_EQ(hinted.Value.Truncated(), searched.Value.Truncated())
          << std::hexfloat << v << " S " << S;
      ASSERT_EQ(hinted.Scale, searched.Scale) << std::hexfloat << v << " S " << S;
    }
  }
}

TEST(Decimal_Exponent_Hint, DoublesNormaliseAsTheSearchDoes) {
  // The software arithmetic is checked on every platform; the hardware one exists only where the
  // x87 unit does.
  Expect_Hinted_As_Searched<detail::Software_Extended>();
#if defined(__x86_64__) || defined(__i386__)
  Expect_Hinted_As_Searched<detail::Hardware_Extended>();
#endif
}

// 80-bit values, as Significand and biased exponent: the hint is the exact
// decimal exponent at the ends of the range and inside it, and is given
// just outside the refused neighbourhood of a power of ten.
TEST(Decimal_Exponent_Hint, ExtendedValues) {
  constexpr std::uint64_t top = std::uint64_t{1} << 63;
  struct Case {
    std::uint64_t significand;
    int biased;
    int hint;
  };
  // Around 1 and 10 the hint has to change between neighbours: just below 10 it is 0, just above
  // it is 1, and just below 1 it is -1. At a distance of 2^14 units it is still refused, and at
  // 2^15 it is given. The terms that start with 0 rely on unsigned wrapping: 0 - 2^16 is 2^64 -
  // 2^16, with exponent 0x3FFE the value 1 less 2^16 units.
  const Case cases[] = {
      {0x87EF'9DB2'2D0E'5800U, 0x4000, 0},         // the double nearest 2.124
      {0xFFFF'FFFF'FFFF'FFFFU, 0x7FFE, 4932},      // the largest value
      {1, 0, -4951},                               // the smallest subnormal
      {top, 1, -4932},                             // the smallest normal
      {top, 0x3FFF, detail::No_Hint},              // 1
      {top + (1 << 14), 0x3FFF, detail::No_Hint},  // 1 and 2^14 units
      {top + (1 << 15), 0x3FFF, 0},                // 1 and 2^15 units
      {0 - (std::uint64_t{1} << 16), 0x3FFE, -1},  // 1 less 2^16 of its units
      {0 - (std::uint64_t{1} << 14), 0x3FFE, detail::No_Hint},
      {0xA000'0000'0000'0000U - (1 << 15), 0x4002, 0},  // 10 less 2^15 units
      {0xA000'0000'0000'0000U + (1 << 15), 0x4002, 1},
      {0xA000'0000'0000'0000U, 0x4002, detail::No_Hint},
  };
  for (const Case& c : cases) {
    // The value is put together from its fields, so no long double is needed and the cases hold on
    // every platform.
    EXPECT_EQ(detail::Decimal_Exponent_Hint(detail::Extended_Value{c.significand, c.biased, false}),
              c.hint)
        << std::hex << c.significand << " " << c.biased;
  }
}

// Where an 80-bit value gets a hint, the normalisation that it decides ends
// on the very value and scale of the search: beside every power of ten,
// just outside the refused neighbourhood and further off, and for patterns
// of every binade.
template <class X>
void Expect_Extended_Hinted_As_Searched() {
  const detail::Arithmetic_Mode<X> mode;
  std::vector<detail::Extended_Value> values;
  // Distances from the power in units of the significand, on both sides: 2^14 + 1, 2^15 and 2^20.
  constexpr std::int64_t offsets[] = {-(1 << 20),    -(1 << 15), -(1 << 14) - 1,
                                      (1 << 14) + 1, 1 << 15,    1 << 20};
  for (int p = -4951; p <= 4932; ++p) {
    const detail::Binary_Value power = detail::Truncated_Power_Of_Ten(p);
    for (const std::int64_t offset : offsets) {
      // A negative offset becomes a large unsigned number, and adding it modulo 2^64 is the wanted
      // subtraction.
      const std::uint64_t s = power.Significand + static_cast<std::uint64_t>(offset);
      // For powers below the smallest normal value, about 3.36E-4932, this is 0 or less. The
      // condition below leaves those out, so the powers contribute normal values only.
      const int biased = power.Exponent + detail::Extended_Bias;
      // Not across a binade: no power of ten but 1 is near one's end.
      if ((s >> 63) != 0 && biased > 0 && biased < 0x7FFF) values.push_back({s, biased, false});
    }
  }
  std::uint64_t state = 0x9E37'79B9'7F4A'7C15U;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005U + 1442695040888963407U;
    // Setting the top bit makes the significand that of a normal number, so that no
    // self-contradicting encoding is produced.
    const std::uint64_t significand = state | (std::uint64_t{1} << 63);
    state = state * 6364136223846793005U + 1442695040888963407U;
    // The remainder is between 0 and 0x7FFD, so the biased exponent runs from 1 to 0x7FFE, the
    // whole normal range without the exponent of infinities and NaNs. It comes from a second step
    // of the generator and from its upper bits, apart from the significand.
    values.push_back({significand, 1 + static_cast<int>((state >> 33) % 0x7FFE), false});
  }
  int hinted_count = 0;
  for (const detail::Extended_Value& v : values) {
    const int hint = detail::Decimal_Exponent_Hint(v);
    if (hint == detail::No_Hint) continue;
    ++hinted_count;
    // The least and the greatest number of digits tried for the doubles, with two between them.
    for (const int S : {2, 6, 17, 18}) {
      const auto hinted = detail::Adjust_Scale(X::Of(v), 0, S, hint);
      const auto searched = detail::Adjust_Scale(X::Of(v), 0, S);
      ASSERT_EQ(hinted.Value.Truncated(), searched.Value.Truncated())
          << std::hex << v.Significand << " " << v.Biased_Exponent << " S " << std::dec << S;
      ASSERT_EQ(hinted.Scale, searched.Scale)
          << std::hex << v.Significand << " " << v.Biased_Exponent << " S " << std::dec << S;
    }
  }
  // Values without a hint are skipped silently, so a hint that was always refused would pass the
  // loop without a single comparison. More than nine in ten must have been compared.
  EXPECT_GT(hinted_count, static_cast<int>(values.size()) * 9 / 10);
}

TEST(Decimal_Exponent_Hint, ExtendedValuesNormaliseAsTheSearchDoes) {
  // Software arithmetic everywhere, hardware arithmetic where the machine has it, on the same list
  // of values.
  Expect_Extended_Hinted_As_Searched<detail::Software_Extended>();
#if defined(__x86_64__) || defined(__i386__)
  Expect_Extended_Hinted_As_Searched<detail::Hardware_Extended>();
#endif
}

// Writing starts at cursor 1, behind a bracket that stays in the result. An image that began at
// the wrong place, or an end position counted from the start of the image, would show in the
// compared text.
std::string Floating(auto v, int digits) {
  char buffer[800];
  buffer[0] = '[';
  const int p = Image_Floating_Point(v, buffer, 1, digits);
  return std::string(buffer, static_cast<std::size_t>(p));
}

// The fixed counterpart of Floating, with the number of fraction digits given directly and the
// same bracket in front.
std::string Fixed(auto v, int aft) {
  char buffer[800];
  buffer[0] = '[';
  const int p = Image_Ordinary_Fixed_Point(v, buffer, 1, aft);
  return std::string(buffer, static_cast<std::size_t>(p));
}

// A blank before a value that is not negative; Fore 1, and Exp 3 with Aft
// Digits - 1, or the given Aft and Exp 0. The cursor goes in and out.
TEST(Real_Images, FloatingAndOrdinaryFixedPoint) {
  struct Case {
    std::string got, want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // With 6 digits Aft is 5, so 2.124 becomes 2.12400E+00. The exact tie -2.125 goes away from zero
  // to -2.13, and -0.0004 keeps its minus though only zeros are left. The special values are
  // filled to the width of the field, as for Floating with 3 digits: 1 + 1 + 2 + 1 + 3 = 8
  // characters. A field that is too narrow does not cut them, so +Inf appears whole with Aft 0. A
  // NaN has a blank before it in fixed form and none in floating form.
  const Case cases[] = {
      {Floating(2.124F, 6), "[ 2.12400E+00"},
      {Floating(-2.124, 6), "[-2.12400E+00"},
      {Floating(2.124L, 18), "[ 2.12400000000000000E+00"},
      {Floating(0.0, 3), "[ 0.00E+00"},
      {Floating(-0.0F, 3), "[-0.00E+00"},
      {Floating(123456.0, 2), "[ 1.2E+05"},
      {Floating(123456.0, 1), "[ 1.2E+05"},  // Aft 0 is written as 1
      {Floating(inf, 3), "[ +Inf****"},
      {Floating(-inf, 1), "[-Inf**"},
      {Floating(std::numeric_limits<double>::quiet_NaN(), 1), "[NaN***"},
      {Fixed(2.124F, 2), "[ 2.12"},
      {Fixed(-2.125, 2), "[-2.13"},
      {Fixed(12345.678L, 1), "[ 12345.7"},
      {Fixed(0.0, 0), "[ 0.0"},
      {Fixed(-0.0, 1), "[-0.0"},
      {Fixed(-0.0004F, 2), "[-0.00"},
      {Fixed(std::numeric_limits<float>::quiet_NaN(), 1), "[ NaN"},
      {Fixed(inf, 0), "[ +Inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  char buffer[8];
  // Digits 0 would make Aft -1, which is out of range and must raise.
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Image_Floating_Point(2.0, buffer, 0, 0); }),
                                  K::CONSTRAINT_ERROR, "", true));
}

#if defined(__x86_64__) || defined(__i386__)

// The form of the instruction that does not wait: it reads the control word without first
// delivering a pending x87 exception.
std::uint16_t Control_Word() {
  std::uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

// If the new word unmasks an exception whose flag is already set, the next waiting x87 instruction
// traps. Callers therefore clear the flags before they load a word.
void Load_Control_Word(std::uint16_t word) {
  __asm__ volatile("fldcw %0" : : "m"(word));
}

// Also the form that does not wait, so a flag left set can be read here without trapping on it.
std::uint16_t Status_Word() {
  std::uint16_t word;
  __asm__ volatile("fnstsw %0" : "=m"(word));
  return word;
}

// The caller's rounding, precision and exception masks are its own again
// after a Put, when the Put succeeds and when it raises; the digits are the
// builder's in any mode.
TEST(Floating_Point_Mode, ThePutKeepsTheCallersMode) {
  const std::uint16_t saved = Control_Word();
  const int rounding = std::fegetround();
  char to[16];
  // Upward rounding is a mode that the caller could plausibly have set and that differs from the
  // default, so a Put that left its own mode behind would be noticed.
  std::fesetround(FE_UPWARD);
  Put(std::span<char>(to, 12), 2.124L, 5, 3);
  const std::uint16_t upward = Control_Word();
  // The image does not fit in 4 characters, so this Put leaves by an exception. The mode has to be
  // restored on that path too.
  const bool raised = Failure_Of([&] { Put(std::span<char>(to, 4), 2.124, 5, 3); }).has_value();
  const int after = std::fegetround();
  const std::uint16_t after_failure = Control_Word();
  // The rounding is put back before the first expectation, so the test framework and later tests
  // do not run with it. For that reason the results are collected in variables first.
  std::fesetround(rounding);
  EXPECT_TRUE(raised);
  EXPECT_EQ(after, FE_UPWARD);
  EXPECT_EQ(after_failure, upward);
  // 53-bit significand; then inexact unmasked with its flag clear, which
  // must not be left raised to trap at the next instruction.
  for (std::uint16_t mode : {std::uint16_t{0x027F}, std::uint16_t{0x035F}}) {
    // Flags left by earlier arithmetic would trap as soon as the second mode unmasks inexact, and
    // the failure would be blamed on the Put.
    __asm__ volatile("fnclex");
    Load_Control_Word(mode);
    // A float converts to the wider formats exactly, so the expected digits are those of the float
    // nearest 2.124 and do not depend on the precision that the caller has set.
    std::string image = Image(2.124F, 2, 17, 2);
    // Two characters are too few for any image of this value, so the path by exception is tried in
    // this mode as well.
    const bool failed = Failure_Of([&] { Put(std::span<char>(to, 2), 2.124F, 17, 2); }).has_value();
    // Both words must be read before the flags are cleared and the saved word is loaded, as those
    // two steps destroy what is being tested. The expectations come after them, so that no foreign
    // code runs with inexact unmasked.
    const std::uint16_t word = Control_Word(), status = Status_Word();
    __asm__ volatile("fnclex");
    Load_Control_Word(saved);
    EXPECT_EQ(image, " 2.12400007247924805E+0");
    EXPECT_TRUE(failed);
    EXPECT_EQ(word, mode);
    // The low six bits of the status word are the exception flags. They are checked only where
    // inexact is unmasked; with all exceptions masked a flag that stays set cannot trap.
    if (mode == 0x035F) {
      EXPECT_EQ(status & 0x3F, 0) << std::hex << status;
    }
  }
}

#endif

}  // namespace
}  // namespace vesk::textio
