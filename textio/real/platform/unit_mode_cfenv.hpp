// The floating-point mode through <cfenv>, on a processor without a header
// of its own: the whole environment is saved and given back, so the
// caller keeps its rounding, its traps and its flags as they were.
// Internal to textio.
#pragma once

#include <cfenv>

namespace vesk::textio::detail {

// The mode for computing in T, from construction to destruction.
template <class T>
class Nearest_Mode {
 public:
  Nearest_Mode() noexcept {
    std::feholdexcept(&saved_);
    std::fesetround(FE_TONEAREST);
  }
  ~Nearest_Mode() { std::fesetenv(&saved_); }
  Nearest_Mode(const Nearest_Mode&) = delete;
  Nearest_Mode& operator=(const Nearest_Mode&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace vesk::textio::detail
