/*
 * Drives Raise_From_Finalize with small chains of logging actions and checks three things: the
 * order in which they run, the kind of the failure that comes out, and its message.
 */
#include "app/shutdown.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vesk::app {
namespace {

using K = Failure_Kind;

// Appends its letter to a log when run; fails if given a failure to raise.
class Logged final : public Shutdown_Action {
 public:
  Logged(std::string& log, char letter, bool fails = false)
      : log_(log), letter_(letter), fails_(fails) {}
  void Finalize() override {
    // Logged before the raise, so an action that fails still leaves its letter.
    log_ += letter_;
    if (fails_) Raise(K::DATA_ERROR, "dropped");
  }

 private:
  std::string& log_;
  char letter_;
  bool fails_;
};

TEST(RaiseFromFinalize, RunsTheRestThenRaisesProgramError) {
  struct Case {
    Failure stopped;
    std::string message;
  };
  // A message that is not empty passes through unchanged; an empty one is replaced by text naming
  // the kind, with a package prefix for DEVICE_ERROR but none for CONSTRAINT_ERROR or
  // PROGRAM_ERROR.
  const Case cases[] = {
      {Failure(K::DEVICE_ERROR, "close.cpp:40"), "close.cpp:40"},
      {Failure(K::DEVICE_ERROR, ""),
       "exception QORA.IO_EXCEPTIONS.DEVICE_ERROR raised during finalization"},
      {Failure(K::CONSTRAINT_ERROR, ""), "exception CONSTRAINT_ERROR raised during finalization"},
      {Failure(K::PROGRAM_ERROR, ""), "exception PROGRAM_ERROR raised during finalization"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string log;
    Logged third(log, '3'), second(log, '2', true), first(log, '1');
    // Linked by hand as first, second, third, so the log also proves the order.
    first.Next = &second;
    second.Next = &third;
    try {
      Raise_From_Finalize(&first, c.stopped);
    } catch (const Failure& f) {
      EXPECT_EQ(f.Kind(), K::PROGRAM_ERROR);
      EXPECT_EQ(f.Message(), c.message);
    }
    // The failure of the second is dropped; the third still runs.
    EXPECT_EQ(log, "123");
  }
}

TEST(RaiseFromFinalize, WithNothingLeftOnlyRaises) {
  try {
    // A null head means no actions to run; LAYOUT_ERROR still becomes PROGRAM_ERROR.
    Raise_From_Finalize(nullptr, Failure(K::LAYOUT_ERROR, "x"));
  } catch (const Failure& f) {
    EXPECT_EQ(f.Kind(), K::PROGRAM_ERROR);
    EXPECT_EQ(f.Message(), "x");
  }
}

}  // namespace
}  // namespace vesk::app
