#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/types.hpp>

namespace vesk {
namespace {

TEST(Failure, KeepsKindAndMessage) {
  Failure f(Failure_Kind::CONSTRAINT_ERROR, "abc");
  EXPECT_EQ(f.Kind(), Failure_Kind::CONSTRAINT_ERROR);
  EXPECT_EQ(f.Message(), "abc");
  EXPECT_EQ(f.Reason(), "");
  EXPECT_STREQ(f.what(), "CONSTRAINT_ERROR : abc");
}

// what() is the full name, the message and the reason, each part there only
// when it is not empty.
TEST(Failure, WhatJoinsNameMessageAndReason) {
  struct Case {
    Failure_Kind kind;
    const char* message;
    const char* reason;
    const char* what;
  } const table[] = {
      {Failure_Kind::DATA_ERROR, "a.cpp:1", "not a literal",
       "QORA.IO_EXCEPTIONS.DATA_ERROR : a.cpp:1: not a literal"},
      {Failure_Kind::PROGRAM_ERROR, "", "", "PROGRAM_ERROR"},
      {Failure_Kind::STATUS_ERROR, "", "not open", "QORA.IO_EXCEPTIONS.STATUS_ERROR : not open"},
      {Failure_Kind::STORAGE_ERROR, "heap exhausted", "", "STORAGE_ERROR : heap exhausted"},
  };
  for (const Case& c : table) {
    Failure f(c.kind, c.message, c.reason);
    EXPECT_EQ(f.Message(), c.message);
    EXPECT_EQ(f.Reason(), c.reason);
    EXPECT_STREQ(f.what(), c.what);
    const Failure copy = f;  // the views are into the copy's own text
    EXPECT_EQ(copy.Message().data(), copy.what() + (f.Message().data() - f.what()));
    EXPECT_EQ(copy.Reason(), c.reason);
  }
}

// The reason is built from its parts: the offending text quoted and cut,
// marks shown as '?', and the system's own text for an error number.
TEST(Failure, RaiseAtComposesTheReason) {
  struct Case {
    Failure_Reason reason;
    std::string expected;
  } const table[] = {
      {{"not open"}, "not open"},
      {{"not a literal", "abc"}, "not a literal: \"abc\""},
      {{"not a literal", "a\nb\tc"}, "not a literal: \"a?b?c\""},
      {{"not a literal", std::string_view("0123456789012345678901234567890123456789")},
       "not a literal: \"01234567890123456789012345678901...\""},
      {{"write refused", {}, ENOSPC}, std::string("write refused: ") + std::strerror(ENOSPC)},
      {{"", {}, ENOENT}, std::strerror(ENOENT)},
  };
  for (const Case& c : table) {
    try {
      Raise_At(Failure_Kind::DEVICE_ERROR, c.reason, Explicit_Raise);
    } catch (const Failure& f) {
      EXPECT_EQ(f.Reason(), c.expected);
      EXPECT_TRUE(f.Message().ends_with(" explicit raise")) << f.Message();
      EXPECT_EQ(std::string(f.what()), std::string("QORA.IO_EXCEPTIONS.DEVICE_ERROR : ") +
                                           std::string(f.Message()) + ": " + c.expected);
    }
  }
}

TEST(Failure, CutsLongMessagesToTwoHundredCharacters) {
  std::string text(250, 'x');
  text[199] = 'y';
  Failure f(Failure_Kind::PROGRAM_ERROR, text);
  EXPECT_EQ(f.Message(), text.substr(0, 200));
  EXPECT_EQ(std::string(f.what()), "PROGRAM_ERROR : " + text.substr(0, 200));
  // Every part at its longest still fits.
  Failure g(Failure_Kind::LAYOUT_ERROR, text, std::string(300, 'r'));
  EXPECT_EQ(g.Message(), text.substr(0, 200));
  EXPECT_EQ(g.Reason(), std::string(Failure::Max_Reason, 'r'));
  EXPECT_EQ(std::string(g.what()), "QORA.IO_EXCEPTIONS.LAYOUT_ERROR : " + text.substr(0, 200) +
                                       ": " + std::string(Failure::Max_Reason, 'r'));
}

TEST(Failure, FullNames) {
  const std::pair<Failure_Kind, const char*> table[] = {
      {Failure_Kind::CONSTRAINT_ERROR, "CONSTRAINT_ERROR"},
      {Failure_Kind::PROGRAM_ERROR, "PROGRAM_ERROR"},
      {Failure_Kind::STORAGE_ERROR, "STORAGE_ERROR"},
      {Failure_Kind::STATUS_ERROR, "QORA.IO_EXCEPTIONS.STATUS_ERROR"},
      {Failure_Kind::MODE_ERROR, "QORA.IO_EXCEPTIONS.MODE_ERROR"},
      {Failure_Kind::NAME_ERROR, "QORA.IO_EXCEPTIONS.NAME_ERROR"},
      {Failure_Kind::USE_ERROR, "QORA.IO_EXCEPTIONS.USE_ERROR"},
      {Failure_Kind::DEVICE_ERROR, "QORA.IO_EXCEPTIONS.DEVICE_ERROR"},
      {Failure_Kind::END_ERROR, "QORA.IO_EXCEPTIONS.END_ERROR"},
      {Failure_Kind::DATA_ERROR, "QORA.IO_EXCEPTIONS.DATA_ERROR"},
      {Failure_Kind::LAYOUT_ERROR, "QORA.IO_EXCEPTIONS.LAYOUT_ERROR"},
  };
  for (auto [kind, name] : table) EXPECT_EQ(Full_Name(kind), name);
}

TEST(Failure, RaiseAtNamesTheFileAndLineOfTheCheck) {
  int line = 0;
  try {
    line = __LINE__ + 1;
    Raise_At(Failure_Kind::LAYOUT_ERROR);
  } catch (const Failure& f) {
    EXPECT_EQ(f.Kind(), Failure_Kind::LAYOUT_ERROR);
    EXPECT_EQ(f.Message(), "failure_test.cpp:" + std::to_string(line));
  }
  try {
    line = __LINE__ + 1;
    Raise_At(Failure_Kind::CONSTRAINT_ERROR, Explicit_Raise);
  } catch (const Failure& f) {
    EXPECT_EQ(f.Message(), "failure_test.cpp:" + std::to_string(line) + " explicit raise");
  }
}

TEST(FieldTypes, OutOfRangeValuesFailWhereTheyAreMade) {
  using textio::Field;
  using textio::Number_Base;
  EXPECT_EQ(int(Field(0)), 0);
  EXPECT_EQ(int(Field(255)), 255);
  EXPECT_EQ(int(Number_Base(2)), 2);
  EXPECT_EQ(int(Number_Base(16)), 16);
  for (int bad : {-1, 256, 1000}) {
    try {
      Field f(bad);
      ADD_FAILURE() << "Field(" << bad << ") made " << int(f);
    } catch (const Failure& e) {
      EXPECT_EQ(e.Kind(), Failure_Kind::CONSTRAINT_ERROR);
      EXPECT_NE(e.Message().find("types.hpp:"), std::string_view::npos);
      EXPECT_TRUE(e.Message().ends_with(" explicit raise"));
    }
  }
  for (int bad : {0, 1, 17}) {
    EXPECT_THROW(Number_Base{bad}, Failure);
  }
}

// A wider argument is checked at its full value, never cut to its low bits.
TEST(FieldTypes, WideArgumentsAreCheckedWhole) {
  using textio::Field;
  using textio::Number_Base;
  auto refused = [](auto make) {
    try {
      make();
      return false;
    } catch (const Failure& e) {
      return e.Kind() == Failure_Kind::CONSTRAINT_ERROR && e.Message().ends_with(" explicit raise");
    }
  };
  EXPECT_TRUE(refused([] { return Field(std::int64_t{4294967299}); }));  // low bits 3
  EXPECT_TRUE(refused([] { return Field(std::uint64_t{0x100000005}); }));
  EXPECT_TRUE(refused([] { return Field(std::uint32_t{4294967295u}); }));       // -1 as an int
  EXPECT_TRUE(refused([] { return Number_Base(std::int64_t{0x100000010}); }));  // low bits 16
  EXPECT_TRUE(refused([] { return Number_Base(std::uint16_t{17}); }));
  EXPECT_TRUE(refused([] { return Field(std::int8_t{-1}); }));
  EXPECT_EQ(int(Field(std::uint64_t{255})), 255);
  EXPECT_EQ(int(Number_Base(std::int64_t{16})), 16);
  EXPECT_EQ(int(Field(std::uint8_t{7})), 7);
}

// A floating-point width, a bool or a character is a mistake that must not compile.
static_assert(!std::is_convertible_v<double, textio::Field>);
static_assert(!std::is_convertible_v<float, textio::Field>);
static_assert(!std::is_convertible_v<long double, textio::Number_Base>);
static_assert(!std::is_convertible_v<bool, textio::Field>);
static_assert(!std::is_convertible_v<char, textio::Number_Base>);
static_assert(std::is_convertible_v<long long, textio::Field>);
static_assert(std::is_convertible_v<unsigned short, textio::Number_Base>);

}  // namespace
}  // namespace vesk
