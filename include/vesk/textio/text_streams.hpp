// Blocks of bytes and values in their representation, on the same channels
// as text: a header line, then a block of samples; a length, then its bytes.
//
// A block goes through the channel as text does, under its lock, and moves
// its counters: the byte 10 to the next line at column 1, the byte 12 to the
// next page at line and column 1, any other byte one column on. Line and page
// bounds are not applied to a block: it is never broken. So Col, Line and
// Page stay true after any mix of text and blocks, and every byte goes
// through once and in order: a Write after a Put continues its line, and what
// a text read has looked at ahead (a character, or a line or page mark held
// as the end of a line) is what the next Read gives first.
//
// A block is bytes, not text: it is written and read as it is, also on a
// channel whose text has its line marks stored as 13 10 (a named file on
// Windows), where a block's byte 10 stays one byte and a stored 13 10 reads
// as the two bytes. Only what a text read holds ahead comes as the text read
// saw it: a line mark as the byte 10.
//
// Each operation is one operation of the channel, atomic for threads as the
// others are (see channel.hpp). Each has a twin without a File, on the
// current output (writes) or the current input (reads) as it is at the
// moment of the call. None allocates.
//
// Failures, as for the other operations: a null File is STATUS_ERROR; a
// write to a channel open for input, or a read from one open for output, is
// MODE_ERROR. A refused write is DEVICE_ERROR and counts nothing of the
// block, as a refused Put of a string. A failed read is DEVICE_ERROR, raised
// once; the bytes read before it are in Item, Last says how many, and they
// are counted. A block that would take a counter past 2147483647 is
// CONSTRAINT_ERROR: a write makes nothing of it, a read stops before the byte.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>
#include <vesk/textio/channel.hpp>

namespace vesk::textio {

// The bytes of Item, as they are, in one write, on a channel open for output.
// STATUS_ERROR, MODE_ERROR; DEVICE_ERROR when refused (nothing counted);
// CONSTRAINT_ERROR when a counter would pass 2147483647 (nothing written).
VESK_TEXTIO_API void Write(File_Type File, std::span<const std::byte> Item);
VESK_TEXTIO_API void Write(std::span<const std::byte> Item);

// Up to Item.size() bytes, on a channel open for input; Last is how many were
// read, fewer than Item.size() only at the end of the file, where nothing is
// raised (Last 0 when nothing is left). STATUS_ERROR, MODE_ERROR; DEVICE_ERROR
// once when the read fails (Last says what came before); CONSTRAINT_ERROR
// before a byte that would take a counter past 2147483647.
VESK_TEXTIO_API void Read(File_Type File, std::span<std::byte> Item, std::size_t& Last);
VESK_TEXTIO_API void Read(std::span<std::byte> Item, std::size_t& Last);

// Exactly Item.size() bytes, as one Read, raising what Read raises. Fewer
// left in the file is END_ERROR, with the bytes that were left read into
// Item and counted.
VESK_TEXTIO_API void Read_Exactly(File_Type File, std::span<std::byte> Item);
VESK_TEXTIO_API void Read_Exactly(std::span<std::byte> Item);

namespace detail {

// A value whose bytes are its value; a channel handle is none.
template <typename T>
concept Value_Representation =
    std::is_trivially_copyable_v<T> && !std::is_same_v<std::remove_cv_t<T>, File_Type>;

// The values with a byte order of their own: integers, float and double,
// whose layout is the same on every platform once the order is set. A long
// double has none: its layout differs (80 bits in 16 bytes on x86-64, in 12
// on i686; 128 bits on AArch64 and s390x Linux; 64 bits with MSVC), so its
// bytes would be no value elsewhere; it is written and read in the machine's
// own representation only.
template <typename T>
concept Ordered_Value =
    (std::is_integral_v<T> && !std::is_same_v<std::remove_cv_t<T>, bool>) ||
    std::is_same_v<std::remove_cv_t<T>, float> || std::is_same_v<std::remove_cv_t<T>, double>;

template <typename T>
concept Not_A_Value = !Value_Representation<T>;
template <typename T>
concept Unordered_Value = !Ordered_Value<T>;

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "the byte order of values needs a little- or big-endian machine");
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "a float or double in a byte order is taken for its IEC 60559 bits");

template <typename T>
void Reorder(std::byte (&Bytes)[sizeof(T)], std::endian Order) noexcept {
  if (Order == std::endian::native) return;
  for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
    const std::byte b = Bytes[i];
    Bytes[i] = Bytes[sizeof(T) - 1 - i];
    Bytes[sizeof(T) - 1 - i] = b;
  }
}

}  // namespace detail

// Item in the machine's own representation: its sizeof(T) bytes, as one
// Write, raising what Write raises. A type that is not trivially copyable
// does not compile.
template <detail::Value_Representation T>
void Write_Value(File_Type File, const T& Item) {
  Write(File, std::as_bytes(std::span<const T, 1>(&Item, 1)));
}
template <detail::Value_Representation T>
void Write_Value(const T& Item) {
  Write(std::as_bytes(std::span<const T, 1>(&Item, 1)));
}

// sizeof(T) bytes into Item, as one Read, raising what Read raises. Fewer
// left in the file is END_ERROR: the bytes that were left are read and
// counted, and Item is unchanged.
template <detail::Value_Representation T>
void Read_Value(File_Type File, T& Item) {
  std::byte bytes[sizeof(T)];
  Read_Exactly(File, bytes);
  std::memcpy(&Item, bytes, sizeof(T));
}
template <detail::Value_Representation T>
void Read_Value(T& Item) {
  std::byte bytes[sizeof(T)];
  Read_Exactly(bytes);
  std::memcpy(&Item, bytes, sizeof(T));
}

// An integer, float or double in the given byte order (std::endian::big or
// std::endian::little), so that a file written on one machine reads the same
// on any other. Not for long double (see Ordered_Value above). Raises as the
// forms above.
template <detail::Ordered_Value T>
void Write_Value(File_Type File, const T& Item, std::endian Order) {
  std::byte bytes[sizeof(T)];
  std::memcpy(bytes, &Item, sizeof(T));
  detail::Reorder<T>(bytes, Order);
  Write(File, bytes);
}
template <detail::Ordered_Value T>
void Write_Value(const T& Item, std::endian Order) {
  std::byte bytes[sizeof(T)];
  std::memcpy(bytes, &Item, sizeof(T));
  detail::Reorder<T>(bytes, Order);
  Write(bytes);
}
template <detail::Ordered_Value T>
void Read_Value(File_Type File, T& Item, std::endian Order) {
  std::byte bytes[sizeof(T)];
  Read_Exactly(File, bytes);
  detail::Reorder<T>(bytes, Order);
  std::memcpy(&Item, bytes, sizeof(T));
}
template <detail::Ordered_Value T>
void Read_Value(T& Item, std::endian Order) {
  std::byte bytes[sizeof(T)];
  Read_Exactly(bytes);
  detail::Reorder<T>(bytes, Order);
  std::memcpy(&Item, bytes, sizeof(T));
}

// Refused, so that the diagnostic of a call is one of these lines, first.
template <detail::Not_A_Value T>
void Write_Value(File_Type, const T&) = delete;  // a value is its bytes: trivially copyable only
template <detail::Not_A_Value T>
void Write_Value(const T&) = delete;  // a value is its bytes: trivially copyable only
template <detail::Not_A_Value T>
void Read_Value(File_Type, T&) = delete;  // a value is its bytes: trivially copyable only
template <detail::Not_A_Value T>
void Read_Value(T&) = delete;  // a value is its bytes: trivially copyable only
template <detail::Unordered_Value T>
void Write_Value(File_Type, const T&, std::endian) = delete;  // ordered: integer, float, double
template <detail::Unordered_Value T>
void Write_Value(const T&, std::endian) = delete;  // ordered: integer, float, double
template <detail::Unordered_Value T>
void Read_Value(File_Type, T&, std::endian) = delete;  // ordered: integer, float, double
template <detail::Unordered_Value T>
void Read_Value(T&, std::endian) = delete;  // ordered: integer, float, double

}  // namespace vesk::textio
