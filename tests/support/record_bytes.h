#pragma once

// Hand-made framed records (io/record.h) for the readers' tests: bytes
// patched at the offsets the format fixes, then sealed again with a CRC-32
// computed here from its definition, so that only a reader's own checks can
// refuse them. Written apart from io/ so that a fault in the codec cannot
// hide in both.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace gaitlab::reference {

// Where a framed record's parts lie: the magic, the kind's 16 bytes, the
// version (4), the body's length (8), the body, then 4 bytes of checksum.
inline constexpr std::size_t kKindAt = 8;
inline constexpr std::size_t kVersionAt = 24;
inline constexpr std::size_t kLengthAt = 28;
inline constexpr std::size_t kBodyAt = 36;
inline constexpr std::size_t kChecksumSize = 4;
// A record held in another has neither magic nor checksum.
inline constexpr std::size_t kMagicSize = 8;
inline constexpr std::size_t kNestedVersionAt = kVersionAt - kMagicSize;
inline constexpr std::size_t kNestedLengthAt = kLengthAt - kMagicSize;
inline constexpr std::size_t kNestedBodyAt = kBodyAt - kMagicSize;

// CRC-32 bit by bit: reflected polynomial 0xEDB88320, all ones in and out.
inline std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

template <class T>
T valueAt(std::string_view bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The record with its last four bytes replaced by the checksum of the rest.
inline std::string sealed(std::string record) {
    record.resize(record.size() - kChecksumSize);
    const std::uint32_t checksum = crc32(record);
    record.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
    return record;
}

template <class T>
std::string patched(std::string record, std::size_t at, T value) {
    std::memcpy(record.data() + at, &value, sizeof value);
    return sealed(record);
}

// `extra` appended to the body, the length made to match and the record
// sealed: a record whose frame is sound.
inline std::string withBodyBytes(std::string record, std::string_view extra) {
    record.insert(record.size() - kChecksumSize, extra.data(), extra.size());
    const std::uint64_t length = valueAt<std::uint64_t>(record, kLengthAt) + extra.size();
    return patched(record, kLengthAt, length);
}

// The body cut to its first `keep` bytes, sealed as above.
inline std::string withBodyCut(std::string record, std::size_t keep) {
    const std::uint64_t length = valueAt<std::uint64_t>(record, kLengthAt);
    record.erase(kBodyAt + keep, static_cast<std::size_t>(length) - keep);
    return patched(record, kLengthAt, static_cast<std::uint64_t>(keep));
}

}  // namespace gaitlab::reference
