// Hash combination for the keys of the lookup tables (numbers, linear forms,
// constraints, propositions): one step of djb2, h * 33 + x, wrapping in
// 32-bit unsigned arithmetic so that hashes are the same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>

inline std::size_t djb2(std::size_t h, std::size_t x) {
  return static_cast<std::uint32_t>(static_cast<std::uint32_t>(h) * 33u + static_cast<std::uint32_t>(x));
}
