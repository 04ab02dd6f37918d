// A text channel over a capture stream, driven by a sequence of operations,
// next to a small model of the channel's rules written on its own: after each
// operation the writes the stream received, the counters, the bounds, the
// selection and the failure raised must be the same on both.
//
// Input: a header byte, then operations until the input ends (missing
// argument bytes are 0).
//   header: bits 0-2 the mode (0-4 OUT_FILE, 5-6 APPEND_FILE, 7 IN_FILE),
//           bit 3 the stream's close fails, bit 4 the channel is selected as
//           the current output, bit 5 the run ends with Finalize, between
//           an older channel (opened first, its line left unfinished) and a
//           newer one (opened last, the same), bit 6 the newer one's line
//           mark is refused, bit 7 the older one's close fails.
//   operation: bits 0-3 the operation, bit 4 the form without a channel (on
//           the current output) where there is one; then its arguments.
// The operations and their argument bytes (s: a count, 0xFF for -1, else
// b % 41; n: a string length, b % 50, then that many characters):
//    0 Put character: c            8 Set_Col: s
//    1 Put string: n               9 Set_Line: s
//    2 Put_Line: n                10 Put integer: 64-bit if b & 1, width
//    3 New_Line: s                   (b % 43: 0..40, 255, 256), base
//    4 New_Page                      (1 + b % 17), value (8 bytes)
//    5 Put_Item: n; with bit 4:   11 Put real: bits (4 bytes), Fore (b % 9),
//      Set_Encoding (UTF8 if b & 1)
//    6 Set_Line_Length: s            Aft (b % 9), Exp (b % 7)
//    7 Set_Page_Length: s         12 the stream takes b % 5 - 1 more writes
//                                    (-1: all of them)
//                                 13 Flush
//                                 14 Put_Line of 505 + b % 16 characters
//                                 15 Close, then open again: how (as the
//                                    header's mode; bit 3 selects it)
// With bit 5 of the operation, three of them are blocks instead:
//    0 Read of b % 8 bytes (the capture stream refuses reads)
//    1 Write of n bytes, counted byte by byte: a line mark to the next line,
//      a page mark to the next page, any other byte one column; no bound
//    5 Write_Value of a 32-bit value (4 bytes), big-endian with bit 6, else
//      in the machine's order
// Counts, lengths and spacings are kept small so that every run stays short.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/real_fields.hpp>
#include <vesk/textio/text_streams.hpp>

#include "tests/capture_stream.hpp"
#include "tests/integer_reference.hpp"
#include "textio/channel/file_layer.hpp"
#include "textio/real/real_image.hpp"

namespace {

using vesk::Failure;
using vesk::Failure_Kind;
using namespace vesk::textio;
using K = Failure_Kind;

// Raised by the model where the channel should raise; a refused fclose is
// told apart from a refused write by where the channel raises it.
struct Model_Raise {
  Failure_Kind kind;
  bool at_close = false;
};

[[noreturn]] void Refuse(Failure_Kind kind, bool at_close = false) {
  throw Model_Raise{kind, at_close};
}

// UTF-8 as its definition reads: a code point up to U+10FFFF, not a
// surrogate, in the shortest of the four encodings.
std::string Utf8_Of(std::uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The length that a first byte announces by its leading ones (110, 1110,
// 11110), or 0.
std::size_t Announced_Length(unsigned char b) {
  return (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
}

// Bytes that are one whole character of more than one byte: decoded by the
// bits, then encoded again the one right way.
bool Is_Whole(const std::string& bytes) {
  const std::size_t n = Announced_Length(static_cast<unsigned char>(bytes[0]));
  if (n == 0 || bytes.size() != n) return false;
  std::uint32_t cp = static_cast<unsigned char>(bytes[0]) & (0xFFu >> (n + 1));
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if ((b & 0xC0) != 0x80) return false;
    cp = cp << 6 | (b & 0x3F);
  }
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  return Utf8_Of(cp) == bytes;
}

// The beginning of a whole character. What is refused (overlong forms,
// surrogates, past U+10FFFF) is refused by the first two bytes, for every
// ending alike: so after a second byte one ending tells, and after a first
// byte one of the lowest and the highest second bytes is allowed.
bool Is_Begun(const std::string& bytes) {
  const std::size_t n = Announced_Length(static_cast<unsigned char>(bytes[0]));
  if (n == 0 || bytes.size() >= n) return false;
  return Is_Whole(bytes + std::string(n - bytes.size(), '\x80')) ||
         Is_Whole(bytes + std::string(n - bytes.size(), '\xBF'));
}

// The channel's rules, on nothing but this record: a write log like the
// capture stream's, and the stream's refusals counted the same way.
struct Model {
  File_Mode mode = File_Mode::OUT_FILE;
  bool open = true;
  bool selected = false;  // is the current output
  int col = 1, line = 1, page = 1;
  int line_length = 0, page_length = 0;
  std::vector<std::string> writes;
  int writes_left = -1;
  bool close_fails = false;
  // Columns of UTF-8 characters, and the bytes of the one under way.
  bool utf8 = false;
  std::string begun;

  void Reopen(File_Mode m, bool select) {
    mode = m;
    open = true;
    selected = select && m != File_Mode::IN_FILE;
    col = line = page = 1;
    line_length = page_length = 0;
    utf8 = false;
    begun.clear();
  }

  // What byte c does to the columns of a UTF-8 line: the bytes of a begun
  // character that it cuts short count one each, late; and does c start a
  // column of its own? `after` is what is begun after it.
  struct Utf8_Count {
    int late = 0;
    bool starts = true;
    std::string after;
  };
  static Utf8_Count Count_Byte(const std::string& begun, char c) {
    Utf8_Count count;
    if (!begun.empty()) {
      const std::string longer = begun + c;
      if (Is_Begun(longer)) return {0, false, longer};
      if (Is_Whole(longer)) return {0, false, ""};
      count.late = static_cast<int>(begun.size()) - 1;
    }
    if (Is_Begun(std::string(1, c))) count.after = std::string(1, c);
    return count;
  }

  // One call of the stream's write function.
  void Write(std::string_view chunk) {
    if (writes_left == 0) Refuse(K::DEVICE_ERROR);
    if (writes_left > 0) --writes_left;
    writes.emplace_back(chunk);
  }

  void Check_Open(bool current) {
    if (current ? !selected : !open) Refuse(K::STATUS_ERROR);
  }
  void Check_Output(bool current) {
    Check_Open(current);
    if (mode == File_Mode::IN_FILE) Refuse(K::MODE_ERROR);
  }

  void Line_Marks(int spacing) {
    for (int i = 0; i < spacing; ++i) {
      Write("\n");
      ++line;
      if (page_length != 0 && line > page_length) {
        Write("\f");
        line = 1;
        ++page;
      }
    }
    col = 1;
    begun.clear();
  }

  // A full bounded line is ended by the character that would not fit; on a
  // UTF-8 line only a byte that starts a column may be that one.
  void Char(char c) {
    Utf8_Count count;
    if (utf8) {
      count = Count_Byte(begun, c);
      if (count.late != 0) {
        col += count.late;
        begun.clear();
      }
    }
    if (count.starts) {
      if (line_length != 0 && col > line_length) Line_Marks(1);
      Write(std::string_view(&c, 1));
      ++col;
    } else {
      Write(std::string_view(&c, 1));
    }
    if (utf8) begun = count.after;
  }

  // Unbounded: one block, in which marks are ordinary characters.
  void String(std::string_view s) {
    if (line_length == 0) {
      int columns = static_cast<int>(s.size());
      std::string after = begun;
      if (utf8) {
        columns = 0;
        for (char c : s) {
          Utf8_Count count = Count_Byte(after, c);
          columns += count.late + (count.starts ? 1 : 0);
          after = std::move(count.after);
        }
      }
      if (!s.empty()) Write(s);
      col += columns;
      begun = after;
    } else {
      for (char c : s) Char(c);
    }
  }

  void Page_Marks() {
    if (col != 1 || line == 1) Write("\n");
    Write("\f");
    ++page;
    line = 1;
    col = 1;
    begun.clear();
  }

  void Put_Char(bool current, char c) {
    Check_Output(current);
    Char(c);
  }

  void Put_String(bool current, std::string_view s) {
    Check_Output(current);
    String(s);
  }

  // Unbounded: the counters move first, then at most 512 characters go out
  // with the marks in one block, anything before them in a block of its own.
  void Put_Line(bool current, std::string_view s) {
    Check_Output(current);
    if (line_length != 0) {
      String(s);
      Line_Marks(1);
      return;
    }
    std::string tail(s.size() > 512 ? s.substr(s.size() - 512) : s);
    ++line;
    tail += '\n';
    if (page_length != 0 && line > page_length) {
      tail += '\f';
      line = 1;
      ++page;
    }
    if (s.size() > 512) Write(s.substr(0, s.size() - 512));
    Write(tail);
    col = 1;
    begun.clear();
  }

  void New_Line(bool current, int spacing) {
    if (spacing < 1) Refuse(K::CONSTRAINT_ERROR);
    Check_Output(current);
    Line_Marks(spacing);
  }

  void New_Page(bool current) {
    Check_Output(current);
    Page_Marks();
  }

  // A field goes whole on this line, else on the next, else nowhere.
  void Put_Item(bool current, std::string_view field) {
    Check_Output(current);
    const int length = static_cast<int>(field.size());
    if (line_length != 0) {
      if (length > line_length) Refuse(K::LAYOUT_ERROR);
      if (col + length > line_length + 1) Line_Marks(1);
    }
    String(field);
  }

  void Set_Length(bool current, int to, int& bound) {
    if (to < 0) Refuse(K::CONSTRAINT_ERROR);
    Check_Output(current);
    bound = to;
  }

  // On an input channel the two skip forward by reading, which the capture
  // stream, open only for writing, refuses at the first byte.
  void Check_Position(bool current, int to, int at) {
    if (to < 1) Refuse(K::CONSTRAINT_ERROR);
    Check_Open(current);
    if (mode == File_Mode::IN_FILE && to != at) Refuse(K::DEVICE_ERROR);
  }

  void Set_Col(bool current, int to) {
    Check_Position(current, to, col);
    if (mode == File_Mode::IN_FILE) return;
    if (line_length != 0 && to > line_length) Refuse(K::LAYOUT_ERROR);
    if (to < col) Line_Marks(1);
    while (col < to) Char(' ');
  }

  void Set_Line(bool current, int to) {
    Check_Position(current, to, line);
    if (to == line) return;
    if (page_length != 0 && to > page_length) Refuse(K::LAYOUT_ERROR);
    if (to < line) Page_Marks();
    while (line < to) Line_Marks(1);
  }

  void Flush(bool current) { Check_Output(current); }

  // One write of the bytes as they are; the counters follow them, and move
  // only once the write is made.
  void Block(bool current, std::string_view s) {
    Check_Output(current);
    // A UTF-8 character under way ends here: its continuation bytes, so far
    // counted as none, count a column each.
    const int late = utf8 && !begun.empty() ? static_cast<int>(begun.size()) - 1 : 0;
    int c = col + late, l = line, p = page;
    for (const char b : s) {
      if (b == '\n') {
        ++l;
        c = 1;
      } else if (b == '\f') {
        ++p;
        l = 1;
        c = 1;
      } else {
        ++c;
      }
    }
    if (!s.empty()) Write(s);
    col = c;
    line = l;
    page = p;
    begun.clear();
  }

  void Read_Block(std::size_t n) {
    Check_Open(false);
    if (mode != File_Mode::IN_FILE) Refuse(K::MODE_ERROR);
    if (n != 0) Refuse(K::DEVICE_ERROR);
  }

  // Any open channel, one for input too.
  void Set_Encoding(bool to_utf8) {
    Check_Open(false);
    utf8 = to_utf8;
    begun.clear();
  }

  // An unfinished line is ended; an OUT_FILE with nothing in it gets one
  // line. A failed mark leaves the channel open, a failed close does not.
  void Close() {
    selected = false;
    if (mode != File_Mode::IN_FILE) {
      if (col != 1 || (line == 1 && page == 1 && mode == File_Mode::OUT_FILE)) Line_Marks(1);
    }
    open = false;
    if (close_fails) Refuse(K::DEVICE_ERROR, true);
  }

  // Inside Finalize: a refused line mark does not stop the close, which
  // goes on without it.
  std::optional<Model_Raise> Close_Whatever_Fails() {
    std::optional<Model_Raise> first;
    try {
      Close();
    } catch (const Model_Raise& r) {
      first = r;
    }
    if (open) {
      open = false;
      selected = false;
    }
    return first;
  }
};

const char* Kind_Name(std::optional<Failure_Kind> kind) {
  if (!kind) return "nothing";
  switch (*kind) {
    case K::CONSTRAINT_ERROR:
      return "CONSTRAINT_ERROR";
    case K::STATUS_ERROR:
      return "STATUS_ERROR";
    case K::MODE_ERROR:
      return "MODE_ERROR";
    case K::USE_ERROR:
      return "USE_ERROR";
    case K::DEVICE_ERROR:
      return "DEVICE_ERROR";
    case K::LAYOUT_ERROR:
      return "LAYOUT_ERROR";
    default:
      return "another failure";
  }
}

std::string Escaped(std::string_view s) {
  std::string out;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\f') {
      out += "\\f";
    } else if (u < 0x20 || u >= 0x7F || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Reads the input; past its end every byte is 0.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return next_ < size_; }
  std::uint8_t Byte() { return next_ < size_ ? data_[next_++] : 0; }
  // -1 .. 40: the edges of every count and bound, and a few past them.
  int Small() {
    const std::uint8_t b = Byte();
    return b == 0xFF ? -1 : b % 41;
  }
  std::string Text(std::size_t length) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += static_cast<char>(Byte());
    return s;
  }
  std::uint64_t Word() {
    std::uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w |= std::uint64_t{Byte()} << (8 * i);
    return w;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

File_Mode Mode_Of(std::uint8_t b) {
  const int m = b & 7;
  return m < 5 ? File_Mode::OUT_FILE : m < 7 ? File_Mode::APPEND_FILE : File_Mode::IN_FILE;
}

const char* Mode_Name(File_Mode m) {
  return m == File_Mode::OUT_FILE      ? "OUT_FILE"
         : m == File_Mode::APPEND_FILE ? "APPEND_FILE"
                                       : "IN_FILE";
}

// The messages of a refused write and of a refused fclose, as a plain Close
// raises them.
struct Close_Messages {
  std::string write, close;
};

const Close_Messages& Learned_Close_Messages() {
  static const Close_Messages messages = [] {
    Close_Messages learned;
    vesk::test::Sink refusing, closing;
    refusing.writes_left = 0;
    closing.close_result = EOF;
    File_Type a = Open_Stream_Channel(vesk::test::Open_Sink(refusing), File_Mode::OUT_FILE);
    File_Type b = Open_Stream_Channel(vesk::test::Open_Sink(closing), File_Mode::APPEND_FILE);
    try {
      vesk::textio::Close(a);
    } catch (const Failure& f) {
      learned.write = f.Message();
    }
    refusing.writes_left = -1;
    vesk::textio::Close(a);
    try {
      vesk::textio::Close(b);
    } catch (const Failure& f) {
      learned.close = f.Message();
    }
    if (learned.write.empty() || learned.close.empty() || learned.write == learned.close)
      std::abort();
    return learned;
  }();
  return messages;
}

class Run {
 public:
  Run(File_Mode mode, bool close_fails, bool select, bool finalize, bool older_fails)
      : finalize_(finalize) {
    sink_.close_result = close_fails ? EOF : 0;
    model_.close_fails = close_fails;
    if (finalize_) {
      older_.close_result = older_fails ? EOF : 0;
      older_file_ = Open_Stream_Channel(vesk::test::Open_Sink(older_), File_Mode::OUT_FILE);
      Put(older_file_, 'o');
    }
    Open(mode, select);
  }

  // Runs one operation on the channel and on the model and compares them.
  template <class Library, class On_Model>
  void Step(const std::string& what, Library library, On_Model on_model) {
    trace_ += "  " + what + "\n";
    std::optional<Failure_Kind> got, want;
    try {
      library();
    } catch (const Failure& f) {
      got = f.Kind();
    }
    try {
      on_model();
    } catch (const Model_Raise& r) {
      want = r.kind;
    }
    if (got != want) {
      Fail(std::string("raised ") + Kind_Name(got) + ", the model " + Kind_Name(want));
    }
    Compare();
  }

  void Close() {
    Step(
        "Close", [&] { vesk::textio::Close(file_); }, [&] { model_.Close(); });
  }

  void Open(File_Mode mode, bool select) {
    sink_.closed = false;
    std::FILE* stream = vesk::test::Open_Sink(sink_);
    if (stream == nullptr) std::abort();
    file_ = Open_Stream_Channel(stream, mode);
    if (select && mode != File_Mode::IN_FILE) Set_Output(file_);
    model_.Reopen(mode, select);
    trace_ += std::string("  open ") + Mode_Name(mode) + (model_.selected ? ", selected\n" : "\n");
    Compare();
  }

  // Ends with Finalize: the newer channel, this one and the older one are
  // closed, newest first, whatever fails; the failure raised is the first.
  void Finish_By_Finalize(bool newer_refuses) {
    vesk::test::Sink newer;
    File_Type newer_file = Open_Stream_Channel(vesk::test::Open_Sink(newer), File_Mode::OUT_FILE);
    Put(newer_file, 'n');
    if (newer_refuses) newer.writes_left = 0;
    trace_ += std::string("  Finalize, the newer channel's line mark ") +
              (newer_refuses ? "refused" : "written") + ", the older channel's close " +
              (older_.close_result != 0 ? "refused" : "done") + "\n";
    std::optional<Failure> got;
    try {
      Finalize();
    } catch (const Failure& f) {
      got = f;
    }
    // Its record is gone.
    file_ = File_Type();
    std::optional<Model_Raise> want;
    if (newer_refuses) want = Model_Raise{K::DEVICE_ERROR, false};
    if (model_.open) {
      std::optional<Model_Raise> own = model_.Close_Whatever_Fails();
      if (!want) want = own;
    }
    if (!want && older_.close_result != 0) want = Model_Raise{K::DEVICE_ERROR, true};
    if (got.has_value() != want.has_value() || (got && got->Kind() != want->kind)) {
      Fail(std::string("Finalize raised ") +
           Kind_Name(got ? std::optional(got->Kind()) : std::nullopt) + ", the model " +
           Kind_Name(want ? std::optional(want->kind) : std::nullopt));
    }
    if (got) {
      const Close_Messages& messages = Learned_Close_Messages();
      if (got->Message() != (want->at_close ? messages.close : messages.write))
        Fail("Finalize raised another failure than the first: " + std::string(got->Message()));
    }
    Compare();
    if (!sink_.closed || !older_.closed || !newer.closed)
      Fail("a stream is still open after Finalize");
    if (newer.Bytes() != (newer_refuses ? "n" : "n\n") || older_.Bytes() != "o\n")
      Fail("the other channels were not closed as Close closes them");
    if (detail::Open_Files != nullptr) Fail("a channel is still on the chain of open channels");
    if (Is_Open(Current_Output())) Fail("the current output is still selected");
  }

  bool Ends_By_Finalize() const { return finalize_; }

  // Closes what is still open, healing the stream if the first close fails,
  // and checks that nothing stays behind.
  void Finish() {
    if (model_.open) Close();
    if (model_.open) {
      sink_.writes_left = model_.writes_left = -1;
      trace_ += "  the stream heals\n";
      Close();
    }
    if (!sink_.closed) Fail("the stream is still open after the channel was closed");
    if (detail::Open_Files != nullptr) Fail("a channel is still on the chain of open channels");
    if (Is_Open(Current_Output())) Fail("the current output is still selected");
  }

  File_Type File() const { return file_; }
  Model& The_Model() { return model_; }
  vesk::test::Sink& Sink() { return sink_; }
  void Note(const std::string& what) { trace_ += "  " + what + "\n"; }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "channel_fuzz: %s\noperations:\n%s", what.c_str(), trace_.c_str());
    std::fprintf(stderr, "model: open %d, Col %d Line %d Page %d, Line_Length %d Page_Length %d\n",
                 model_.open, model_.col, model_.line, model_.page, model_.line_length,
                 model_.page_length);
    if (Is_Open(file_)) {
      const Text_AFCB& f = *file_.Record();
      std::fprintf(stderr, "channel: open, Col %d Line %d Page %d, Line_Length %d Page_Length %d\n",
                   f.Col, f.Line, f.Page, f.Line_Length, f.Page_Length);
    } else {
      std::fprintf(stderr, "channel: closed\n");
    }
    const std::size_t from = compared_ > 8 ? compared_ - 8 : 0;
    std::fprintf(stderr, "last writes, model:\n");
    for (std::size_t i = from; i < model_.writes.size(); ++i) {
      std::fprintf(stderr, "  %zu [%s]\n", i, Escaped(model_.writes[i]).c_str());
    }
    std::fprintf(stderr, "last writes, stream:\n");
    for (std::size_t i = from; i < sink_.writes.size(); ++i) {
      std::fprintf(stderr, "  %zu [%s]\n", i, Escaped(sink_.writes[i]).c_str());
    }
    std::fflush(stderr);
    std::abort();
  }

  void Compare() {
    const auto& got = sink_.writes;
    const auto& want = model_.writes;
    for (; compared_ < got.size() && compared_ < want.size(); ++compared_) {
      if (got[compared_] != want[compared_]) Fail("the stream received other bytes");
    }
    if (got.size() != want.size()) Fail("the stream received another number of writes");
    if (Is_Open(file_) != model_.open) Fail("the channel is open where the model is not, or not");
    if ((Current_Output() == file_ && Is_Open(file_)) != model_.selected) {
      Fail("the current output differs");
    }
    if (!model_.open) return;
    if (Col(file_) != model_.col || Line(file_) != model_.line || Page(file_) != model_.page) {
      Fail("the counters differ");
    }
    if (model_.mode == File_Mode::IN_FILE) {
      std::optional<Failure_Kind> kind;
      try {
        Line_Length(file_);
      } catch (const Failure& f) {
        kind = f.Kind();
      }
      if (kind != K::MODE_ERROR) Fail("Line_Length of an input channel did not fail");
    } else if (Line_Length(file_) != model_.line_length ||
               Page_Length(file_) != model_.page_length) {
      Fail("the bounds differ");
    }
  }

  vesk::test::Sink sink_;
  File_Type file_;
  Model model_;
  bool finalize_;
  vesk::test::Sink older_;
  File_Type older_file_;
  std::string trace_;
  std::size_t compared_ = 0;
};

// The field widths: 0 .. 40, then 255, and 256 which the width refuses.
int Width_Of(std::uint8_t b) {
  const int w = b % 43;
  return w <= 40 ? w : w == 41 ? 255 : 256;
}

// The block operations; false for an operation that has none.
bool Block_Operation(Run& run, Reader& in, std::uint8_t code) {
  const bool current = (code & 0x10) != 0;
  const File_Type file = run.File();
  Model& model = run.The_Model();
  const std::string form = current ? " (current output)" : "";
  switch (code & 0x0F) {
    case 0: {
      const std::size_t n = in.Byte() % 8;
      run.Step(
          "Read of " + std::to_string(n) + " bytes",
          [&] {
            std::byte buffer[8];
            std::size_t last = 0;
            Read(file, std::span<std::byte>(buffer, n), last);
          },
          [&] { model.Read_Block(n); });
      return true;
    }
    case 1: {
      const std::string s = in.Text(in.Byte() % 50);
      const auto bytes = std::as_bytes(std::span<const char>(s.data(), s.size()));
      run.Step(
          "Write [" + Escaped(s) + "]" + form, [&] { current ? Write(bytes) : Write(file, bytes); },
          [&] { model.Block(current, s); });
      return true;
    }
    case 5: {
      const bool big = (code & 0x40) != 0;
      std::uint32_t value = 0;
      for (int i = 0; i < 4; ++i) value |= std::uint32_t{in.Byte()} << (8 * i);
      char bytes[4];
      if (big) {
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (24 - 8 * i));
      } else {
        std::memcpy(bytes, &value, 4);
      }
      run.Step(
          "Write_Value " + std::to_string(value) + (big ? " big-endian" : "") + form,
          [&] {
            if (big) {
              current ? Write_Value(value, std::endian::big)
                      : Write_Value(file, value, std::endian::big);
            } else {
              current ? Write_Value(value) : Write_Value(file, value);
            }
          },
          [&] { model.Block(current, std::string_view(bytes, 4)); });
      return true;
    }
    default:
      return false;
  }
}

void Operation(Run& run, Reader& in) {
  const std::uint8_t code = in.Byte();
  if ((code & 0x20) != 0 && Block_Operation(run, in, code)) return;
  const bool current = (code & 0x10) != 0;
  const File_Type file = run.File();
  Model& model = run.The_Model();
  const std::string form = current ? " (current output)" : "";
  switch (code & 0x0F) {
    case 0: {
      const char c = static_cast<char>(in.Byte());
      run.Step(
          "Put character [" + Escaped(std::string_view(&c, 1)) + "]" + form,
          [&] { current ? Put(c) : Put(file, c); }, [&] { model.Put_Char(current, c); });
      break;
    }
    case 1: {
      const std::string s = in.Text(in.Byte() % 50);
      run.Step(
          "Put string [" + Escaped(s) + "]" + form,
          [&] { current ? Put(std::string_view(s)) : Put(file, std::string_view(s)); },
          [&] { model.Put_String(current, s); });
      break;
    }
    case 2: {
      const std::string s = in.Text(in.Byte() % 50);
      run.Step(
          "Put_Line [" + Escaped(s) + "]" + form,
          [&] { current ? Put_Line(s) : Put_Line(file, s); }, [&] { model.Put_Line(current, s); });
      break;
    }
    case 3: {
      const int spacing = in.Small();
      run.Step(
          "New_Line " + std::to_string(spacing) + form,
          [&] { current ? New_Line(spacing) : New_Line(file, spacing); },
          [&] { model.New_Line(current, spacing); });
      break;
    }
    case 4:
      run.Step(
          "New_Page" + form, [&] { current ? New_Page() : New_Page(file); },
          [&] { model.New_Page(current); });
      break;
    case 5: {
      if (current) {
        const bool utf8 = (in.Byte() & 1) != 0;
        run.Step(
            std::string("Set_Encoding ") + (utf8 ? "UTF8" : "BYTES"),
            [&] { Set_Encoding(file, utf8 ? Encoding::UTF8 : Encoding::BYTES); },
            [&] { model.Set_Encoding(utf8); });
        break;
      }
      const std::string s = in.Text(in.Byte() % 50);
      run.Step(
          "Put_Item [" + Escaped(s) + "]", [&] { Put_Item(file, s); },
          [&] { model.Put_Item(false, s); });
      break;
    }
    case 6: {
      const int to = in.Small();
      run.Step(
          "Set_Line_Length " + std::to_string(to) + form,
          [&] { current ? Set_Line_Length(to) : Set_Line_Length(file, to); },
          [&] { model.Set_Length(current, to, model.line_length); });
      break;
    }
    case 7: {
      const int to = in.Small();
      run.Step(
          "Set_Page_Length " + std::to_string(to) + form,
          [&] { current ? Set_Page_Length(to) : Set_Page_Length(file, to); },
          [&] { model.Set_Length(current, to, model.page_length); });
      break;
    }
    case 8: {
      const int to = in.Small();
      run.Step(
          "Set_Col " + std::to_string(to) + form,
          [&] { current ? Set_Col(to) : Set_Col(file, to); }, [&] { model.Set_Col(current, to); });
      break;
    }
    case 9: {
      const int to = in.Small();
      run.Step(
          "Set_Line " + std::to_string(to) + form,
          [&] { current ? Set_Line(to) : Set_Line(file, to); },
          [&] { model.Set_Line(current, to); });
      break;
    }
    case 10: {
      // An integer field: 32 or 64 bits, bases 1 .. 17 (the ends refused).
      const bool wide = (in.Byte() & 1) != 0;
      const int width = Width_Of(in.Byte());
      const int base = 1 + in.Byte() % 17;
      const std::uint64_t raw = in.Word();
      const auto v32 = static_cast<std::int32_t>(raw);
      const auto v64 = static_cast<std::int64_t>(raw);
      run.Step(
          "Put integer " + (wide ? std::to_string(v64) : std::to_string(v32)) + " width " +
              std::to_string(width) + " base " + std::to_string(base) + form,
          [&] {
            if (wide) {
              current ? Put(v64, width, base) : Put(file, v64, width, base);
            } else {
              current ? Put(v32, width, base) : Put(file, v32, width, base);
            }
          },
          [&] {
            if (width > 255 || base < 2 || base > 16) Refuse(K::CONSTRAINT_ERROR);
            const std::string field = wide
                                          ? vesk::test::Integer_Field(v64, base, width, base != 10)
                                          : vesk::test::Integer_Field(v32, base, width, base != 10);
            model.Put_Item(current, field);
          });
      break;
    }
    case 11: {
      // A real field. Its digits are the real builder's concern, tested on
      // their own; here only the field's placement is.
      std::uint32_t bits = 0;
      for (int i = 0; i < 4; ++i) bits |= std::uint32_t{in.Byte()} << (8 * i);
      float v;
      std::memcpy(&v, &bits, sizeof v);
      const int fore = in.Byte() % 9, aft = in.Byte() % 9, exp = in.Byte() % 7;
      char image[detail::Image_Buffer_Length];
      const int length = Set_Image_Real(v, image, 0, fore, aft, exp);
      const std::string field(image, static_cast<std::size_t>(length));
      run.Step(
          "Put real [" + field + "]" + form,
          [&] { current ? Put(v, fore, aft, exp) : Put(file, v, fore, aft, exp); },
          [&] { model.Put_Item(current, field); });
      break;
    }
    case 12: {
      // -1: every write succeeds again; 0 .. 3: that many more succeed.
      const int left = in.Byte() % 5 - 1;
      run.Sink().writes_left = model.writes_left = left;
      run.Note("the stream takes " +
               (left < 0 ? std::string("every write") : std::to_string(left) + " more writes"));
      break;
    }
    case 13:
      run.Step(
          "Flush" + form, [&] { current ? Flush() : Flush(file); }, [&] { model.Flush(current); });
      break;
    case 14: {
      // Long enough for the block before the last 512 characters.
      const std::size_t length = 505 + in.Byte() % 16;
      std::string s(length, 'a');
      for (std::size_t i = 0; i < length; ++i) s[i] = static_cast<char>('a' + i % 26);
      run.Step(
          "Put_Line of " + std::to_string(length) + " characters" + form,
          [&] { current ? Put_Line(s) : Put_Line(file, s); }, [&] { model.Put_Line(current, s); });
      break;
    }
    case 15: {
      const std::uint8_t how = in.Byte();
      run.Close();
      if (!model.open) run.Open(Mode_Of(how), (how & 8) != 0);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const std::uint8_t header = in.Byte();
  Learned_Close_Messages();
  Run run(Mode_Of(header), (header & 8) != 0, (header & 0x10) != 0, (header & 0x20) != 0,
          (header & 0x80) != 0);
  while (in.More()) Operation(run, in);
  if (run.Ends_By_Finalize()) {
    run.Finish_By_Finalize((header & 0x40) != 0);
  } else {
    run.Finish();
  }
  return 0;
}
