// Failures as the tests see them: the failure an action raises, and one
// check of its kind and message together.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vesk/runtime/failure.hpp>

namespace vesk::test {

// The failure that `action` raises, if any.
template <class Action>
std::optional<Failure> Failure_Of(Action action) {
  try {
    action();
  } catch (const Failure& f) {
    return f;
  }
  return std::nullopt;
}

// Of `kind`, with exactly `message`.
inline testing::AssertionResult Is_Failure(const std::optional<Failure>& failure, Failure_Kind kind,
                                           std::string_view message) {
  if (!failure) return testing::AssertionFailure() << "no failure";
  if (failure->Kind() != kind || failure->Message() != message) {
    return testing::AssertionFailure()
           << Full_Name(failure->Kind()) << " \"" << failure->Message() << "\", expected "
           << Full_Name(kind) << " \"" << message << "\"";
  }
  return testing::AssertionSuccess();
}

// Of `kind`, with the location of a check in `file` as its message,
// "file.cpp:123" (the line is the code's own, not an interface), followed by
// " explicit raise" for a failed range check of a value. With no file, any.
inline testing::AssertionResult Is_Failure_At(const std::optional<Failure>& failure,
                                              Failure_Kind kind, std::string_view file = {},
                                              bool explicit_raise = false) {
  if (!failure) return testing::AssertionFailure() << "no failure";
  const std::string where =
      file.empty() ? std::string("[A-Za-z_]+\\.[ch]pp")
                   : std::regex_replace(std::string(file), std::regex(R"(\.)"), R"(\.)");
  const std::regex located(where + ":[1-9][0-9]*" + (explicit_raise ? " explicit raise" : ""));
  if (failure->Kind() != kind || !std::regex_match(std::string(failure->Message()), located)) {
    return testing::AssertionFailure()
           << Full_Name(failure->Kind()) << " \"" << failure->Message() << "\", expected "
           << Full_Name(kind) << " at " << (file.empty() ? "a check" : file)
           << (explicit_raise ? " (explicit raise)" : "");
  }
  return testing::AssertionSuccess();
}

}  // namespace vesk::test
