// One operation repeated, for counting its instructions under callgrind
// (bench/count_operations.sh): `vesk_operation_count NAME` sets up, then runs
// the operation Count times inside Measure, which the script alone collects;
// the count divided by Count is one operation's. Each operation's result is
// checked against the peer's (or the value written) first, and a difference
// ends the run with status 1. Only public functions are called.
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>
#include <vesk/textio.hpp>

namespace {

namespace t = vesk::textio;

// The text of Count literals, as input_bench makes them.
std::string Literals(const char* kind, std::size_t count) {
  // The seed is fixed, so every call with the same kind and count makes the same text: a Get run
  // and its peer's run, in separate processes, read identical literals.
  std::mt19937_64 random(18);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) text += ' ';
    char image[64];
    if (std::strcmp(kind, "int32") == 0) {
      text.append(
          image,
          std::to_chars(image, image + sizeof image, static_cast<std::int32_t>(random())).ptr);
    } else if (std::strcmp(kind, "uint32") == 0) {
      text.append(
          image,
          std::to_chars(image, image + sizeof image, static_cast<std::uint32_t>(random())).ptr);
    } else if (std::strcmp(kind, "int64") == 0) {
      text.append(
          image,
          std::to_chars(image, image + sizeof image, static_cast<std::int64_t>(random())).ptr);
    } else if (std::strcmp(kind, "double") == 0) {
      double v;
      // Random bits give doubles of every magnitude. Infinities and NaNs are drawn again, since
      // their text has no exponent to work on below and a NaN would differ from itself in the
      // check.
      do {
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
      } while (!std::isfinite(v));
      char* end = std::to_chars(image, image + sizeof image, v, std::chars_format::scientific).ptr;
      std::string literal(image, end);
      // The shortest form may lack a point: 1e+100 becomes 1.0e+100. Scientific format writes an
      // exponent for every finite value, so the search for 'e' succeeds.
      if (literal.find('.') == std::string::npos) literal.insert(literal.find('e'), ".0");
      text += literal;
    } else {
      // long double, 21 digits: "whole" exponents up to +-4900, else +-30.
      const bool whole = std::strcmp(kind, "long_double_whole") == 0;
      // Any kind not matched above ends here, so "long_double_common" is simply the case that is
      // not whole.
      std::uniform_int_distribution<int> exponent(whole ? -4900 : -30, whole ? 4900 : 30);
      if (random() & 1) text += '-';
      // A first digit of 1 to 9 keeps all 21 digits significant: this one and the 20 after the
      // point.
      text += static_cast<char>('1' + random() % 9);
      text += '.';
      for (int d = 0; d < 20; ++d) text += static_cast<char>('0' + random() % 10);
      text += 'e';
      text += std::to_string(exponent(random));
    }
  }
  return text;
}

// The view is taken by value, so cutting off each literal read leaves the caller's text whole.
// Each Get starts where the one before stopped, and the blank between literals is left for it to
// pass. The text must hold at least count literals.
template <typename T>
std::vector<T> Get_All(std::string_view text, std::size_t count) {
  std::vector<T> values(count);
  for (T& v : values) {
    std::size_t last;
    t::Get(text, v, last);
    text.remove_prefix(last);
  }
  return values;
}

// Reads the same literals as Get_All with the standard functions, so that the two vectors can be
// compared element by element. The text must hold at least count well-formed literals; strtold
// also relies on the terminating null that c_str gives.
template <typename T>
std::vector<T> Peer_All(const std::string& text, std::size_t count) {
  std::vector<T> values(count);
  const char* p = text.c_str();
  for (T& v : values) {
    while (*p == ' ') ++p;
    if constexpr (std::is_same_v<T, long double>) {
      char* end;
      v = std::strtold(p, &end);
      p = end;
    } else {
      p = std::from_chars(p, text.data() + text.size(), v).ptr;
    }
  }
  return values;
}

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "vesk_operation_count: %s\n", why);
  std::exit(1);
}

// Everything counted runs in here.
[[gnu::noinline]] void Measure(const std::function<void()>& operations) {
  // Being kept out of line gives Measure calls of its own, by which a tool can collect; inlined,
  // it would vanish into its callers. The one indirect call made here is counted too, but is
  // spread over all the repetitions.
  operations();
}

template <typename T>
int String_Get(const char* kind, bool peer, std::size_t count) {
  const std::string text = Literals(kind, count);
  // Under valgrind an x87 long double is computed in 64 bits: the check is
  // the native run's (VESK_COUNT_UNCHECKED set by the script under valgrind).
  if (std::getenv("VESK_COUNT_UNCHECKED") == nullptr &&
      Get_All<T>(text, count) != Peer_All<T>(text, count))
    Fail("Get and its peer differ");
  // Declared outside the lambda so that the result is still used after the counted part.
  std::vector<T> values;
  // Allocating and zeroing the vector is counted along with the reads, equally for Get and the
  // peer.
  Measure([&] { values = peer ? Peer_All<T>(text, count) : Get_All<T>(text, count); });
  return values.empty() ? 1 : 0;
}

// Count fields read from a file, int32 or double, eight to a line.
template <typename T>
int Channel_Get(std::size_t count) {
  // The process number keeps runs going on at the same time from sharing a file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vesk_operation_count_" + std::to_string(getpid()) + ".txt"))
                               .string();
  std::vector<T> written(count), read(count);
  std::mt19937_64 random(12);
  t::File_Type file;
  t::Create(file, t::File_Mode::OUT_FILE, path);
  for (std::size_t i = 0; i < count; ++i) {
    if constexpr (std::is_same_v<T, double>) {
      // The shift leaves 53 bits, which a double holds exactly, and ldexp scales them by 2 to the
      // power -100 to 99 without rounding. No value is negative, subnormal or infinite.
      written[i] =
          std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 100);
      t::Put(file, written[i], 3, 16, 4);
    } else {
      written[i] = static_cast<T>(random());
      // The longest int32, -2147483648, takes 11 characters, so width 12 keeps at least one blank
      // between fields.
      t::Put(file, written[i], 12);
    }
    if (i % 8 == 7) t::New_Line(file);
  }
  t::Close(file);
  // Open and Close are counted with the reads, a fixed cost whose share of one field shrinks as
  // count grows.
  Measure([&] {
    t::Open(file, t::File_Mode::IN_FILE, path);
    for (T& v : read) t::Get(file, v);
    t::Close(file);
  });
  // Removed before the comparison, because Fail ends the program and would leave the file behind.
  std::remove(path.c_str());
  if (std::getenv("VESK_COUNT_UNCHECKED") == nullptr && read != written)
    Fail("Get read other values than were written");
  return 0;
}

// Count opens and closes of one file while Held others are open.
int Open_Close(bool peer, std::size_t held, std::size_t count) {
  // The soft limit is raised to the hard one, as thousands of files stay open at once. With 4000
  // held, at least 4064 descriptors are required: the 64 cover the standard streams, the target
  // and whatever else is open.
  rlimit l{};
  getrlimit(RLIMIT_NOFILE, &l);
  l.rlim_cur = l.rlim_max;
  setrlimit(RLIMIT_NOFILE, &l);
  if (l.rlim_cur < held + 64) Fail("the descriptor limit is too low");
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vesk_operation_count_" + std::to_string(getpid()));
  std::filesystem::create_directory(folder);
  std::vector<t::File_Type> channels;
  std::vector<std::FILE*> streams;
  // One file more than held is made. With held 4000, file_0 to file_3999 stay open, and file_4000
  // is only created, to be the target.
  for (std::size_t i = 0; i <= held; ++i) {
    const std::string path = (folder / ("file_" + std::to_string(i))).string();
    std::fclose(std::fopen(path.c_str(), "w"));
    if (i == held) break;
    if (peer) {
      streams.push_back(std::fopen(path.c_str(), "r"));
    } else {
      channels.emplace_back();
      t::Open(channels.back(), t::File_Mode::IN_FILE, path);
    }
  }
  const std::string target = (folder / ("file_" + std::to_string(held))).string();
  Measure([&] {
    for (std::size_t i = 0; i < count; ++i) {
      if (peer) {
        std::fclose(std::fopen(target.c_str(), "r"));
      } else {
        // A new File_Type each time, so its construction and destruction belong to the count.
        t::File_Type file;
        t::Open(file, t::File_Mode::IN_FILE, target);
        t::Close(file);
      }
    }
  });
  for (t::File_Type& file : channels) t::Close(file);
  for (std::FILE* stream : streams) std::fclose(stream);
  std::filesystem::remove_all(folder);
  return 0;
}

// Count scientific images (Aft 5, Exp 3) by Set_Image_Real: the x87 unit, or
// in a build with VESK_SOFT_EXTENDED the software arithmetic.
template <typename T>
int Image(bool whole, std::size_t count) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  // For double this is 307: a mantissa below 10 keeps the product under 1e308, and 1e-307 is still
  // a normal number.
  const int highest = whole ? std::numeric_limits<T>::max_exponent10 - 1 : 30;
  std::uniform_int_distribution<int> exponent(-highest, highest);
  std::vector<T> values(count);
  for (T& v : values) {
    if constexpr (std::numeric_limits<T>::digits == 64) {
      if (!whole) {
        v = static_cast<T>(mantissa(random)) * static_cast<T>(std::pow(10.0L, exponent(random)));
        continue;
      }
      // An 80-bit pattern of any exponent, made in memory: under valgrind,
      // whose x87 unit is 64-bit, arithmetic cannot reach it.
      const std::uint64_t significand = random() | std::uint64_t{1} << 63;
      // The range 1 to 32766 leaves out 0, for zeros and subnormals, and 32767, for infinities and
      // NaNs. The sign bit stays clear, so the values are positive. The significand's top bit is
      // set because this format stores its leading 1.
      const auto sign_exponent = static_cast<std::uint16_t>(1 + random() % 32766);
      unsigned char bytes[sizeof(T)] = {};
      std::memcpy(bytes, &significand, 8);
      std::memcpy(bytes + 8, &sign_exponent, 2);
      std::memcpy(&v, bytes, sizeof v);
    } else {
      v = static_cast<T>(mantissa(random)) * static_cast<T>(std::pow(10.0L, exponent(random)));
    }
  }
  char buffer[t::Max_Real_Image];
  // The sum of the lengths gives the calls a result that is used; it stays 0, and the status is 1,
  // when count is 0.
  int length = 0;
  Measure([&] {
    for (const T v : values) length += t::Set_Image_Real(v, buffer, 0, 2, 5, 3);
  });
  return length > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "";
  const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000;
  // The kind chooses the text and the template argument the type read from it, so the two must
  // agree: a uint32 literal above 2147483647 would not fit an int32.
  if (name == "string_get_int32") return String_Get<std::int32_t>("int32", false, count);
  if (name == "from_chars_int32") return String_Get<std::int32_t>("int32", true, count);
  if (name == "string_get_uint32") return String_Get<std::uint32_t>("uint32", false, count);
  if (name == "from_chars_uint32") return String_Get<std::uint32_t>("uint32", true, count);
  if (name == "string_get_int64") return String_Get<std::int64_t>("int64", false, count);
  if (name == "from_chars_int64") return String_Get<std::int64_t>("int64", true, count);
  if (name == "string_get_double") return String_Get<double>("double", false, count);
  if (name == "from_chars_double") return String_Get<double>("double", true, count);
  if (name == "string_get_long_double_whole")
    return String_Get<long double>("long_double_whole", false, count);
  if (name == "strtold_whole") return String_Get<long double>("long_double_whole", true, count);
  if (name == "string_get_long_double_common")
    return String_Get<long double>("long_double_common", false, count);
  if (name == "strtold_common") return String_Get<long double>("long_double_common", true, count);
  if (name == "channel_get_int32") return Channel_Get<std::int32_t>(count);
  if (name == "channel_get_double") return Channel_Get<double>(count);
  if (name == "open_close_4000") return Open_Close(false, 4000, count);
  if (name == "fopen_fclose_4000") return Open_Close(true, 4000, count);
  if (name == "image_double_common") return Image<double>(false, count);
  if (name == "image_double_whole") return Image<double>(true, count);
  if (name == "image_long_double_common") return Image<long double>(false, count);
  if (name == "image_long_double_whole") return Image<long double>(true, count);
  std::fprintf(stderr, "vesk_operation_count: no operation \"%s\"\n", name.c_str());
  return 2;
}
