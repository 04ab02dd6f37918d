// A text channel open for input over a stream of the fuzz bytes, driven by a
// script of reading operations, next to a small model of the bytes consumed
// written on its own (line marks 10, page marks 12): after each operation
// what was read, the counters and the failure raised must be the same on
// both. END_ERROR is raised only where the model stands at the end of the
// file. A numeric field of a given width must read as the string form of Get
// reads the characters the model says the field takes.
//
// The stream's reads can be made to fail once (EAGAIN, as from an empty
// non-blocking pipe) and then go on: the operation that meets the failure
// raises DEVICE_ERROR, and every operation after it reads on as the model
// does from where the device stopped.
//
// Input: a count n (b % 32) and the channel's encoding (UTF8 where b & 32,
// else BYTES), then n operations of two bytes each (the
// operation, b % 14, and its argument), then the file's bytes.
//    0 Get a character              6 End_Of_Page
//    1 Get a string of b % 6        7 End_Of_File
//    2 Get_Line into b % 9          8 Look_Ahead
//    3 Skip_Line with b % 4 (0:     9 Get an integer of width 1 + b / 4 % 24
//      CONSTRAINT_ERROR)               (b % 4: int32, int64, uint32, uint64)
//    4 Skip_Page                   10 Get a real of width 1 + b / 4 % 24
//    5 End_Of_Line                     (b % 4: float, double, long double)
//                                     (9, 10: width 0, taking what the
//                                     string form takes, where b / 4 % 24
//                                     is 23)
//                                  11 the next read fails; the reads after it
//                                     hand out at most 1 + b % 8 bytes each
//                                  12 Read a block of b % 12 bytes
//                                  13 Read_Value of a 32-bit value, in the
//                                     machine's order (b even) or big-endian
// A block takes the bytes as they are, each counted: a line mark to the next
// line, a page mark to the next page, any other byte one column.
//
// On a UTF-8 channel Col counts characters: the model decides for each byte
// taken whether it goes on with the sequence begun before it (by the code
// points its completions could give), and counts the continuation bytes of
// a sequence cut short when the byte that cuts it is taken. Reads there are
// never made to fail (11 does nothing): where a failed read leaves a
// sequence is not the model's to know.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/integer_input.hpp>
#include <vesk/textio/real_input.hpp>
#include <vesk/textio/text_input.hpp>
#include <vesk/textio/text_streams.hpp>

namespace {

using vesk::Failure;
using vesk::Failure_Kind;
using namespace vesk::textio;
using K = Failure_Kind;

struct Model_Raise {
  Failure_Kind kind;
};

[[noreturn]] void Refuse(Failure_Kind kind) {
  throw Model_Raise{kind};
}

constexpr char Line_Mark = '\n', Page_Mark = '\f';

// The reading rules on the bytes and a position in them.
struct Model {
  std::string_view data;
  std::size_t p = 0;
  int col = 1, line = 1, page = 1;
  bool utf8 = false;
  // A UTF-8 sequence under way: where its lead byte stands and its length.
  static constexpr std::size_t None = static_cast<std::size_t>(-1);
  std::size_t lead = None;
  std::size_t length = 0;

  bool Ends() const { return p == data.size(); }
  char At(std::size_t i) const { return data[i]; }

  bool Line_End() const { return Ends() || At(p) == Line_Mark || At(p) == Page_Mark; }
  // Nothing left but a line mark, a page mark, or the two.
  bool File_End() const {
    const std::size_t left = data.size() - p;
    if (left == 0) return true;
    if (At(p) == Page_Mark) return left == 1;
    if (At(p) == Line_Mark) return left == 1 || (left == 2 && At(p + 1) == Page_Mark);
    return false;
  }
  bool Page_End() const {
    if (Ends() || At(p) == Page_Mark) return true;
    return At(p) == Line_Mark && (p + 1 == data.size() || At(p + 1) == Page_Mark);
  }
  static std::size_t Lead_Length(unsigned char b) {
    if (b < 0xC0) return 0;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    return b < 0xF8 ? 4 : 0;
  }
  // Whether the bytes from the lead to `last` begin a well-formed sequence:
  // the least and the greatest code points that their completions give
  // meet the range of its length (shortest forms, no surrogates).
  bool Could_Be(std::size_t last) const {
    if (last >= data.size()) return false;
    std::uint32_t low = static_cast<unsigned char>(At(lead)) & (0xFFu >> (length + 1));
    std::uint32_t high = low;
    for (std::size_t i = lead + 1; i <= last; ++i) {
      const auto b = static_cast<unsigned char>(At(i));
      if ((b & 0xC0) != 0x80) return false;
      low = low << 6 | (b & 0x3Fu);
      high = high << 6 | (b & 0x3Fu);
    }
    for (std::size_t i = last - lead + 1; i < length; ++i) {
      low <<= 6;
      high = high << 6 | 0x3Fu;
    }
    switch (length) {
      case 2:
        return high >= 0x80 && low <= 0x7FF;
      case 3:
        return high >= 0x800 && low <= 0xFFFF && !(low >= 0xD800 && high <= 0xDFFF);
      default:
        return high >= 0x10000 && low <= 0x10FFFF;
    }
  }
  // Takes the byte at p, and counts its columns.
  void Take() {
    if (!utf8) {
      ++col;
      ++p;
      return;
    }
    int late = 0;
    if (lead != None) {
      if (Could_Be(p)) {
        if (p - lead + 1 == length) lead = None;
        ++p;
        return;
      }
      late = static_cast<int>(p - lead - 1);
      lead = None;
    }
    length = Lead_Length(static_cast<unsigned char>(At(p)));
    if (length != 0) {
      lead = p;
      if (!Could_Be(p)) lead = None;
    }
    col += late + 1;
    ++p;
  }
  // Ends the sequence under way: its continuation bytes count a column each.
  void Cut() {
    if (lead != None) col += static_cast<int>(p - lead - 1);
    lead = None;
  }
  // As Cut, unless the next byte goes on with the sequence.
  void Cut_Unless_Continued() {
    if (lead != None && (Line_End() || !Could_Be(p))) Cut();
  }

  // The line's end, with the page mark right after its line mark.
  void Pass_Line_End() {
    col = 1;
    lead = None;
    if (Ends()) {
      ++line;
      return;
    }
    const bool page_mark = At(p) == Page_Mark || (p + 1 < data.size() && At(p + 1) == Page_Mark);
    p += At(p) == Line_Mark && page_mark ? 2 : 1;
    if (page_mark) {
      ++page;
      line = 1;
    } else {
      ++line;
    }
  }

  char Get_Char() {
    while (Line_End()) {
      if (File_End()) Refuse(K::END_ERROR);
      Pass_Line_End();
    }
    const char c = At(p);
    Take();
    return c;
  }

  std::string Get_Line(std::size_t size) {
    std::string got;
    if (size == 0) return got;
    if (File_End()) Refuse(K::END_ERROR);
    while (got.size() < size) {
      if (Line_End()) {
        Pass_Line_End();
        return got;
      }
      got += At(p);
      Take();
    }
    return got;
  }

  void Skip_Line(int spacing) {
    if (spacing < 1) Refuse(K::CONSTRAINT_ERROR);
    for (int i = 0; i < spacing; ++i) {
      bool taken = false;
      for (; !Line_End(); ++p) taken = true;
      // A last line without a mark is still a line.
      if (File_End() && col == 1 && !taken) Refuse(K::END_ERROR);
      Pass_Line_End();
    }
  }

  void Skip_Page() {
    if (File_End() && col == 1) Refuse(K::END_ERROR);
    for (;;) {
      while (!Line_End()) ++p;
      if (Page_End()) break;
      Pass_Line_End();
    }
    if (!Ends()) {
      p += At(p) == Line_Mark && p + 1 < data.size() && At(p + 1) == Page_Mark ? 2 : 1;
    }
    ++page;
    line = 1;
    col = 1;
    lead = None;
  }

  // Up to n bytes as they are; with `all`, END_ERROR when fewer are left,
  // which are taken all the same.
  std::string Block(std::size_t n, bool all = false) {
    // A block of no bytes does nothing, not even end a UTF-8 sequence.
    if (n != 0) Cut();
    const std::size_t taken = std::min(n, data.size() - p);
    const std::string got(data.substr(p, taken));
    for (const char c : got) {
      if (c == Line_Mark) {
        ++line;
        col = 1;
      } else if (c == Page_Mark) {
        ++page;
        line = 1;
        col = 1;
      } else {
        ++col;
      }
    }
    p += taken;
    if (all && taken < n) Refuse(K::END_ERROR);
    return got;
  }

  // The characters a field of the given width takes.
  std::string_view Field(int width) {
    if (File_End()) Refuse(K::END_ERROR);
    const std::size_t first = p;
    for (int i = 0; i < width && !Line_End(); ++i) Take();
    return data.substr(first, p - first);
  }
};

// What one side did: the characters, flags or value it gave, or its failure.
struct Outcome {
  std::optional<Failure_Kind> failure;
  std::string result;
};

std::string Shown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    char escape[8];
    std::snprintf(escape, sizeof escape, u >= 32 && u < 127 && c != '\\' ? "%c" : "\\x%02X", u);
    shown += escape;
  }
  return shown;
}

const char* Kind_Name(const std::optional<Failure_Kind>& kind) {
  if (!kind) return "none";
  switch (*kind) {
    case K::END_ERROR:
      return "END_ERROR";
    case K::DATA_ERROR:
      return "DATA_ERROR";
    case K::CONSTRAINT_ERROR:
      return "CONSTRAINT_ERROR";
    case K::DEVICE_ERROR:
      return "DEVICE_ERROR";
    case K::STATUS_ERROR:
      return "STATUS_ERROR";
    case K::MODE_ERROR:
      return "MODE_ERROR";
    default:
      return "another failure";
  }
}

[[noreturn]] void Fail(const char* what, int step, int op, int arg, const Outcome& got,
                       const Outcome& want, std::string_view data) {
  std::fprintf(stderr,
               "channel_input_fuzz: %s at step %d (operation %d, argument %d): channel [%s] %s, "
               "model [%s] %s; file [%s]\n",
               what, step, op, arg, Shown(got.result).c_str(), Kind_Name(got.failure),
               Shown(want.result).c_str(), Kind_Name(want.failure), Shown(data).c_str());
  std::fflush(stderr);
  std::abort();
}

template <typename F>
Outcome Channel_Side(F&& f) {
  Outcome outcome;
  try {
    outcome.result = f();
  } catch (const Failure& failure) {
    outcome.failure = failure.Kind();
  }
  return outcome;
}

template <typename F>
Outcome Model_Side(F&& f) {
  Outcome outcome;
  try {
    outcome.result = f();
  } catch (const Model_Raise& raise) {
    outcome.failure = raise.kind;
  }
  return outcome;
}

template <typename T>
std::string Bits(const T& value) {
  std::string bits(reinterpret_cast<const char*>(&value),
                   std::is_same_v<T, long double> ? 10 : sizeof value);
  return bits;
}

// A field read from the channel, and what the string form makes of the
// characters the model says it takes: a literal, blanks around it; an empty
// or blank field has no literal, which on the channel is DATA_ERROR.
template <typename T>
Outcome Channel_Field(File_Type file, int width) {
  return Channel_Side([&] {
    T value{};
    Get(file, value, width);
    return Bits(value);
  });
}

// Width 0: blanks and marks passed, then as much of the line as Parse reads
// of it, on a failure too.
template <typename T>
Outcome Model_Literal(Model& model) {
  return Model_Side([&] {
    for (;;) {
      if (model.Line_End()) {
        if (model.File_End()) Refuse(K::END_ERROR);
        model.Pass_Line_End();
      } else if (model.At(model.p) == ' ' || model.At(model.p) == '\t') {
        model.Take();
      } else {
        break;
      }
    }
    std::size_t end = model.p;
    while (end < model.data.size() && model.At(end) != Line_Mark && model.At(end) != Page_Mark)
      ++end;
    T value{};
    const Parse_Result read = Parse(model.data.substr(model.p, end - model.p), value);
    model.Cut_Unless_Continued();
    for (std::size_t i = 0; i < read.Last; ++i) model.Take();
    if (!read) Refuse(read.Kind.value_or(K::DATA_ERROR));
    return Bits(value);
  });
}

template <typename T>
Outcome Model_Field(Model& model, int width) {
  if (width == 0) return Model_Literal<T>(model);
  return Model_Side([&] {
    const std::string_view field = model.Field(width);
    T value{};
    std::size_t last = 0;
    try {
      Get(field, value, last);
    } catch (const Failure& failure) {
      Refuse(failure.Kind() == K::END_ERROR ? K::DATA_ERROR : failure.Kind());
    }
    for (std::size_t i = last; i < field.size(); ++i) {
      if (field[i] != ' ' && field[i] != '\t') Refuse(K::DATA_ERROR);
    }
    return Bits(value);
  });
}

// The field's type: b % 4 picks an integer type (9) or a real type (10).
template <template <typename> class Side, typename Reader>
Outcome Field_Of(int op, int arg, Reader& reader) {
  const int width = arg / 4 % 24 == 23 ? 0 : 1 + arg / 4 % 24;
  if (op == 9) {
    switch (arg % 4) {
      case 0:
        return Side<std::int32_t>::Read(reader, width);
      case 1:
        return Side<std::int64_t>::Read(reader, width);
      case 2:
        return Side<std::uint32_t>::Read(reader, width);
      default:
        return Side<std::uint64_t>::Read(reader, width);
    }
  }
  switch (arg % 4) {
    case 0:
      return Side<float>::Read(reader, width);
    case 1:
      return Side<double>::Read(reader, width);
    default:
      return Side<long double>::Read(reader, width);
  }
}

template <typename T>
struct Channel_Field_Side {
  static Outcome Read(File_Type& file, int width) { return Channel_Field<T>(file, width); }
};
template <typename T>
struct Model_Field_Side {
  static Outcome Read(Model& model, int width) { return Model_Field<T>(model, width); }
};

// One operation on the channel.
Outcome Channel_Op(File_Type file, int op, int arg) {
  Outcome got;
  switch (op) {
    case 0:
      return Channel_Side([&] {
        char c;
        Get(file, c);
        return std::string(1, c);
      });
    case 1: {
      const std::size_t n = static_cast<std::size_t>(arg % 6);
      got = Channel_Side([&] {
        char buffer[8];
        Get(file, std::span<char>(buffer, n));
        return std::string(buffer, n);
      });
      // A string cut short leaves nothing to compare.
      if (got.failure) got.result.clear();
      return got;
    }
    case 2: {
      const std::size_t n = static_cast<std::size_t>(arg % 9);
      return Channel_Side([&] {
        char buffer[8];
        std::size_t last = 99;
        Get_Line(file, std::span<char>(buffer, n), last);
        if (last > n) return std::string("<Last past the buffer>");
        return std::string(buffer, last);
      });
    }
    case 3:
      return Channel_Side([&] {
        Skip_Line(file, arg % 4);
        return std::string();
      });
    case 4:
      return Channel_Side([&] {
        Skip_Page(file);
        return std::string();
      });
    case 5:
      return Channel_Side([&] { return std::string(End_Of_Line(file) ? "T" : "F"); });
    case 6:
      return Channel_Side([&] { return std::string(End_Of_Page(file) ? "T" : "F"); });
    case 7:
      return Channel_Side([&] { return std::string(End_Of_File(file) ? "T" : "F"); });
    case 8:
      return Channel_Side([&] {
        char c = '?';
        bool end = false;
        Look_Ahead(file, c, end);
        return end ? std::string(c == '?' ? "<end>" : "<end, Item changed>") : std::string(1, c);
      });
    case 12: {
      const std::size_t n = static_cast<std::size_t>(arg % 12);
      return Channel_Side([&] {
        std::byte buffer[12];
        std::size_t last = 99;
        Read(file, std::span<std::byte>(buffer, n), last);
        if (last > n) return std::string("<Last past the buffer>");
        return std::string(reinterpret_cast<const char*>(buffer), last);
      });
    }
    case 13:
      return Channel_Side([&] {
        std::uint32_t value = 0x5A5A5A5A;
        std::byte bytes[4];
        if (arg % 2 == 0) {
          Read_Value(file, value);
          std::memcpy(bytes, &value, 4);
        } else {
          Read_Value(file, value, std::endian::big);
          for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::byte>(value >> (24 - 8 * i));
        }
        return std::string(reinterpret_cast<const char*>(bytes), 4);
      });
    default:
      return Field_Of<Channel_Field_Side>(op, arg, file);
  }
}

// The same operation on the model.
Outcome Model_Op(Model& model, int op, int arg) {
  Outcome want;
  switch (op) {
    case 0:
      return Model_Side([&] { return std::string(1, model.Get_Char()); });
    case 1: {
      const std::size_t n = static_cast<std::size_t>(arg % 6);
      want = Model_Side([&] {
        std::string s;
        while (s.size() < n) s += model.Get_Char();
        return s;
      });
      if (want.failure) want.result.clear();
      return want;
    }
    case 2:
      return Model_Side([&] { return model.Get_Line(static_cast<std::size_t>(arg % 9)); });
    case 3:
      return Model_Side([&] {
        model.Skip_Line(arg % 4);
        return std::string();
      });
    case 4:
      return Model_Side([&] {
        model.Skip_Page();
        return std::string();
      });
    case 5:
      return Model_Side([&] { return std::string(model.Line_End() ? "T" : "F"); });
    case 6:
      return Model_Side([&] { return std::string(model.Page_End() ? "T" : "F"); });
    case 7:
      return Model_Side([&] { return std::string(model.File_End() ? "T" : "F"); });
    case 8:
      return Model_Side([&] {
        return model.Line_End() ? std::string("<end>") : std::string(1, model.At(model.p));
      });
    case 12:
      return Model_Side([&] { return model.Block(static_cast<std::size_t>(arg % 12)); });
    case 13:
      return Model_Side([&] { return model.Block(4, true); });
    default:
      return Field_Of<Model_Field_Side>(op, arg, model);
  }
}

// The device under the stream: the fuzz bytes, handed out at most Chunk at a
// time as a pipe does, where a read fails once (EAGAIN) when told to.
struct Device {
  std::string_view data;
  std::size_t pos = 0;
  std::size_t chunk = static_cast<std::size_t>(-1);
  bool fail_next = false;
  int failures = 0;
  std::size_t failed_at = 0;  // the bytes handed out before the last failure
};

ssize_t Device_Read(void* cookie, char* buffer, std::size_t size) {
  Device& device = *static_cast<Device*>(cookie);
  if (device.fail_next) {
    device.fail_next = false;
    ++device.failures;
    device.failed_at = device.pos;
    errno = EAGAIN;
    return -1;
  }
  const std::size_t n = std::min({size, device.chunk, device.data.size() - device.pos});
  if (n != 0) std::memcpy(buffer, device.data.data() + device.pos, n);
  device.pos += n;
  return static_cast<ssize_t>(n);
}

bool Same_Counters(File_Type file, const Model& model) {
  return Col(file) == model.col && Line(file) == model.line && Page(file) == model.page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t steps = size == 0 ? 0 : data[0] % 32;
  const std::size_t script = 1 + 2 * steps;
  if (size < script) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + script, size - script);

  Device device{text};
  std::FILE* stream = fopencookie(&device, "r", {Device_Read, nullptr, nullptr, nullptr});
  if (stream == nullptr) std::abort();
  File_Type file = Open_Stream_Channel(stream, File_Mode::IN_FILE);
  const bool utf8 = (data[0] & 32) != 0;
  if (utf8) Set_Encoding(file, Encoding::UTF8);
  // Where the channel may stand. One place, but after a failed read the
  // channel stands where the device stopped, less the marks it may hold
  // read ahead or have given back (a line mark, a page mark, or the two):
  // one model for each, dropped as soon as the channel does what it would
  // not.
  Model first{text};
  first.utf8 = utf8;
  std::vector<Model> models{first};

  for (std::size_t step = 0; step < steps; ++step) {
    const int op = data[1 + 2 * step] % 14;
    const int arg = data[2 + 2 * step];
    const int s = static_cast<int>(step);
    if (op == 11 && utf8) continue;
    if (op == 11) {
      // The next read fails; from then on reads hand out 1 + arg % 8 bytes.
      device.fail_next = true;
      device.chunk = 1 + static_cast<std::size_t>(arg % 8);
      continue;
    }
    const int failures = device.failures;
    Outcome got = Channel_Op(file, op, arg);
    if (device.failures != failures) {
      if (got.failure != K::DEVICE_ERROR) {
        Fail("a failed read not raised", s, op, arg, got, Outcome{K::DEVICE_ERROR, {}}, text);
      }
      const std::size_t k = device.failed_at;
      std::size_t least = models.front().p;
      for (const Model& m : models) least = std::min(least, m.p);
      models.clear();
      for (std::size_t held = 0; held <= 2 && held <= k; ++held) {
        const std::string_view marks = text.substr(k - held, held);
        if (held == 1 && marks != "\n" && marks != "\f") continue;
        if (held == 2 && marks != "\n\f") continue;
        if (k - held < least) continue;
        Model m{text, k - held, Col(file), Line(file), Page(file)};
        models.push_back(m);
      }
      if (models.empty()) Fail("the channel went back", s, op, arg, got, Outcome{}, text);
      continue;
    }
    std::vector<Model> kept;
    Outcome want;
    Model m{text};
    for (const Model& before : models) {
      m = before;
      want = Model_Op(m, op, arg);
      if (got.failure == want.failure && got.result == want.result &&
          !(got.failure == K::END_ERROR && !m.File_End()) && Same_Counters(file, m)) {
        kept.push_back(m);
      }
    }
    if (kept.empty()) {
      if (got.failure != want.failure) Fail("the failures differ", s, op, arg, got, want, text);
      if (got.result != want.result) Fail("the results differ", s, op, arg, got, want, text);
      if (got.failure == K::END_ERROR && !m.File_End()) {
        Fail("END_ERROR before the end of the file", s, op, arg, got, want, text);
      }
      char counters[96];
      std::snprintf(counters, sizeof counters, "channel %d:%d:%d model %d:%d:%d", Col(file),
                    Line(file), Page(file), m.col, m.line, m.page);
      got.result = counters;
      Fail("the counters (Col:Line:Page) differ", s, op, arg, got, want, text);
    }
    models = std::move(kept);
  }
  Close(file);
  return 0;
}
