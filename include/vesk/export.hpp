// What marks the libraries' public functions and classes. The libraries are
// built with hidden symbols, so a shared build exports what carries a mark
// and nothing else; in a static build the mark changes nothing.
#pragma once

// VESK_SHARED is set for every user of a shared build (the CMake targets and
// pkg-config say so); VESK_BUILDING_RUNTIME and VESK_BUILDING_TEXTIO only
// while the library itself is compiled.
#if defined(_WIN32)
#if defined(VESK_SHARED) && defined(VESK_BUILDING_RUNTIME)
#define VESK_RUNTIME_API __declspec(dllexport)
#elif defined(VESK_SHARED)
#define VESK_RUNTIME_API __declspec(dllimport)
#else
#define VESK_RUNTIME_API
#endif
#if defined(VESK_SHARED) && defined(VESK_BUILDING_TEXTIO)
#define VESK_TEXTIO_API __declspec(dllexport)
#elif defined(VESK_SHARED)
#define VESK_TEXTIO_API __declspec(dllimport)
#else
#define VESK_TEXTIO_API
#endif
#else
#define VESK_RUNTIME_API __attribute__((visibility("default")))
#define VESK_TEXTIO_API __attribute__((visibility("default")))
#endif
