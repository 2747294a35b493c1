#pragma once

#include <cstdint>
#include <string_view>

namespace gaitlab {

// CRC-32 as zlib, PNG and Ethernet compute it (reflected polynomial
// 0xEDB88320, initial value and final xor all ones): the check of every
// framed record. `previous` continues a checksum over bytes that came
// before, crc32(b, crc32(a)) == crc32(a + b).
std::uint32_t crc32(std::string_view bytes, std::uint32_t previous = 0);

// FNV-1a, 64 bits, from FNV's offset basis or another: the digest by which a
// checkpoint recognises the settings its run was started with, and by which
// run.json names its body.
inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t basis = kFnvOffsetBasis);

}  // namespace gaitlab
