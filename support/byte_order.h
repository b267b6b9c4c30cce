#pragma once

// Whether the host keeps its numbers low byte first, as the pipe's UTF-16
// messages are. Code that hands text to the pipe as it lies in memory
// asserts it. C++17 has no std::endian: GCC and clang say the order in
// __BYTE_ORDER__, and every target of Microsoft's compiler is little-endian.
#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__)
inline constexpr bool kHostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
#elif defined(_MSC_VER)
inline constexpr bool kHostIsLittleEndian = true;
#else
#error "Say here how this compiler tells the host's byte order"
#endif
