// The checksum of every framed record and the digest of a run's settings,
// against their published values and a bit-by-bit CRC-32 from its
// definition.

#include "io/checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/record_bytes.h"

namespace gaitlab {
namespace {

TEST(Crc32, MatchesItsPublishedValues) {
    EXPECT_EQ(crc32(""), 0u);
    EXPECT_EQ(crc32("a"), 0xE8B7BE43u);
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

// Eight bytes at a time, then one at a time: every length and alignment
// around those steps, and bytes with every bit pattern.
TEST(Crc32, AgreesWithTheBitwiseDefinitionAtEveryLengthAndOffset) {
    std::string bytes(300, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 151 + 7);
    for (std::size_t offset = 0; offset < 9; ++offset) {
        for (std::size_t length = 0; offset + length <= bytes.size(); length += 1 + length / 16) {
            const std::string part = bytes.substr(offset, length);
            ASSERT_EQ(crc32(part), reference::crc32(part))
                << "offset " << offset << " length " << length;
        }
    }
}

TEST(Crc32, ContinuesOverBytesInPieces) {
    const std::string a = "gaitlab record", b = std::string("\0\x89 body", 7);
    EXPECT_EQ(crc32(b, crc32(a)), crc32(a + b));
}

TEST(Fnv1a64, MatchesItsPublishedValues) {
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
}

// From another basis, the same steps (worked out apart from the code): the
// body hashes run.json records start from 1469598103934665603.
TEST(Fnv1a64, StartsFromTheBasisItIsGiven) {
    EXPECT_EQ(fnv1a64("", 1469598103934665603ULL), 1469598103934665603ULL);
    EXPECT_EQ(fnv1a64("a", 1469598103934665603ULL), 0x44bd8ad473cd9906ULL);
    EXPECT_EQ(fnv1a64("foobar", 1469598103934665603ULL), 0x88fad7c0a8ff07f2ULL);
}

}  // namespace
}  // namespace gaitlab
