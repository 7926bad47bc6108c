#pragma once
#include <string>

// Whether these tests run under a sanitizer or through an emulator: both make time and address
// space behave unlike a plain native build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SANITIZED_BUILD = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool SANITIZED_BUILD = true;
#else
inline constexpr bool SANITIZED_BUILD = false;
#endif
#else
inline constexpr bool SANITIZED_BUILD = false;
#endif

inline bool under_emulator() { return !std::string(NIMBRA_EMULATOR).empty(); }
