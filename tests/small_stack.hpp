// How much of a thread's stack a test's body uses, to see that a path fits
// in the small stack that a program may give a thread.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>

#ifndef _WIN32
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vesk::test {

// Whether this build gives each frame its usual size: the sanitizers
// enlarge frames many times over.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool Frames_As_Built = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool Frames_As_Built = false;
#else
inline constexpr bool Frames_As_Built = true;
#endif
#else
inline constexpr bool Frames_As_Built = true;
#endif

// Whether the C library lets a thread have a stack of Size bytes.
inline bool Stack_May_Be(std::size_t Size) {
#ifdef _WIN32
  (void)Size;
  return false;
#else
  const long least = sysconf(_SC_THREAD_STACK_MIN);
  return least > 0 && static_cast<std::size_t>(least) <= Size;
#endif
}

// Runs Body on a new thread and returns how many bytes of its stack were
// used, counted from the top: the thread's own record and thread-local
// storage included, which a thread made with a given stack size keeps in
// it too. The stack is painted and Room bytes long, so that a body that
// would overflow a smaller one shows how much it needs instead of ending
// the program; more where the C library asks for more (AArch64 Linux asks
// for 128 KiB). Nothing where no such thread can be made.
inline std::optional<std::size_t> Stack_Used(const std::function<void()>& Body,
                                             std::size_t Room = 65536) {
#ifdef _WIN32
  // Windows reserves a thread's stack in 64 KiB steps, and keeps its record
  // elsewhere.
  (void)Body;
  (void)Room;
  return std::nullopt;
#else
  constexpr unsigned char Paint = 0xA5;
  const long least = sysconf(_SC_THREAD_STACK_MIN);
  if (least > 0 && Room < static_cast<std::size_t>(least)) Room = static_cast<std::size_t>(least);
  void* stack = mmap(nullptr, Room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack == MAP_FAILED) return std::nullopt;
  std::memset(stack, Paint, Room);
  pthread_attr_t attributes;
  bool made = pthread_attr_init(&attributes) == 0;
  made = made && pthread_attr_setstack(&attributes, stack, Room) == 0;
  pthread_t thread;
  auto run = [](void* body) -> void* {
    (*static_cast<const std::function<void()>*>(body))();
    return nullptr;
  };
  made = made &&
         pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&Body)) == 0;
  pthread_attr_destroy(&attributes);
  if (made) pthread_join(thread, nullptr);
  const auto* bytes = static_cast<const unsigned char*>(stack);
  std::size_t untouched = 0;
  while (untouched < Room && bytes[untouched] == Paint) ++untouched;
  munmap(stack, Room);
  if (!made) return std::nullopt;
  return Room - untouched;
#endif
}

}  // namespace vesk::test
