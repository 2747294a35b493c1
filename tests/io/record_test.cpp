// The one record format: every field type reads back bit for bit, and a
// reader refuses, in one line and before allocating anything, every record
// its writer could not have made.

#include "io/record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/record_bytes.h"

namespace gaitlab {
namespace {

enum class Colour { Red, Green, Blue };

struct Inner {
    std::int32_t count = 0;
    std::vector<float> weights;
};

// A field of every type the format holds.
struct Sample {
    bool flag = false;
    std::int32_t small = 0;
    std::int64_t large = 0;
    std::uint32_t word = 0;
    std::uint64_t wide = 0;
    float single = 0;
    double real = 0;
    Colour colour = Colour::Red;
    std::vector<double> reals;
    std::string text;
    Inner inner;
    std::vector<std::vector<double>> rows;
    std::string held;  // a nested record, or empty
};

// One list serves writing and reading, so order and bounds are stated once. Reading enforces the
// bounds; the refusal tests depend on the writer letting a count of 6 through.
template <class Archive>
void fields(Archive& a, Inner& inner) {
    a.field("count", inner.count, within(-5, 5));
    a.sequence("weights", inner.weights, atMost(4), Finite{});
}

template <class Archive>
void fields(Archive& a, Sample& s) {
    // The order of these calls is the order of the bytes. The offsets in
    // FieldsNoWriterMakesAreRefused are added up from the first eight fields, so a change among
    // them must be carried over there.
    a.field("flag", s.flag);
    a.field("small", s.small);
    a.field("large", s.large);
    a.field("word", s.word);
    a.field("wide", s.wide);
    a.field("single", s.single);
    a.field("real", s.real);
    a.choice("colour", s.colour, Colour::Blue);
    a.sequence("reals", s.reals, atMost(1000));
    a.sequence("text", s.text, atMost(1000));
    a.field("inner", s.inner);
    a.sequence("rows", s.rows, atMost(10), [&](auto& row) { a.sequence("row", row, exactly(2)); });
    // When writing, the flag comes from the data; when reading, field overwrites it with the
    // stored one. Both directions then agree on whether a nested record follows.
    bool held = !s.held.empty();
    a.field("held", held);
    if (held) a.record("nested", s.held);
}

// Kind, version and the word that opened the kind's earlier text form. That word lets an old text
// file be told from one that was never a record.
constexpr RecordKind kSampleRecord{"sample", 4, "sample-text"};
constexpr RecordKind kInnerRecord{"inner", 1};

// Bits are compared because == calls 0.0 and -0.0 equal and a NaN unequal to itself. A float fills
// only four of the eight bytes and the rest stay zero; T may be at most eight bytes wide.
template <class T>
std::uint64_t bitsOf(T value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    return bits;
}

double fromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Sample parsed(const std::string& bytes) {
    Sample back;
    readFramedRecord(bytes, kSampleRecord, "sample", back);
    return back;
}

void expectSame(const Sample& a, const Sample& b) {
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.small, b.small);
    EXPECT_EQ(a.large, b.large);
    EXPECT_EQ(a.word, b.word);
    EXPECT_EQ(a.wide, b.wide);
    EXPECT_EQ(bitsOf(a.single), bitsOf(b.single));
    EXPECT_EQ(bitsOf(a.real), bitsOf(b.real));
    EXPECT_EQ(a.colour, b.colour);
    // Sizes are asserted first because the loop indexes both vectors. A failed ASSERT leaves this
    // function only; the caller goes on.
    ASSERT_EQ(a.reals.size(), b.reals.size());
    for (std::size_t i = 0; i < a.reals.size(); ++i) {
        EXPECT_EQ(bitsOf(a.reals[i]), bitsOf(b.reals[i])) << "value " << i;
    }
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.inner.count, b.inner.count);
    ASSERT_EQ(a.inner.weights.size(), b.inner.weights.size());
    for (std::size_t i = 0; i < a.inner.weights.size(); ++i) {
        EXPECT_EQ(bitsOf(a.inner.weights[i]), bitsOf(b.inner.weights[i]));
    }
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.held, b.held);
}

Sample awkward() {
    Sample s;
    s.flag = true;
    s.small = std::numeric_limits<std::int32_t>::min();
    s.large = std::numeric_limits<std::int64_t>::max();
    s.word = 0xdeadbeef;
    s.wide = ~std::uint64_t{0};
    s.single = -std::numeric_limits<float>::denorm_min();
    s.real = -0.0;
    s.colour = Colour::Blue;
    s.reals = {0.1,
               -0.0,
               std::numeric_limits<double>::denorm_min(),
               -std::numeric_limits<double>::denorm_min(),
               std::numeric_limits<double>::min() / 3,
               std::numeric_limits<double>::max(),
               std::numeric_limits<double>::lowest(),
               std::numeric_limits<double>::infinity(),
               -std::numeric_limits<double>::infinity(),
               std::nextafter(1.0, 2.0),
               fromBits(0x7ff8000000000000ull),   // the usual quiet NaN
               fromBits(0xfff80000deadbeefull),   // a negative NaN with a payload
               fromBits(0x7ff0000000000001ull)};  // a signalling NaN
    s.text = std::string("lines\n\tand a NUL\0 and \x89GLR", 25);
    // The count sits on its lower bound and the weights fill all four places. They stay finite,
    // since a reader refuses others; 1e-45f rounds to the smallest subnormal float.
    s.inner = {-5, {0.1f, -0.0f, std::numeric_limits<float>::max(), 1e-45f}};
    s.rows = {{1.0, 2.0}, {-3.0, 4.5}};
    // Needs s.inner already filled, because the nested record repeats it. beginRecord opens the
    // record in held, the writer adds the fields, and endRecord closes the record that began at
    // start.
    const std::size_t start = beginRecord(s.held, kInnerRecord);
    RecordWriter writer(s.held);
    fields(writer, s.inner);
    endRecord(s.held, start);
    return s;
}

TEST(Record, EveryTypeReadsBackBitForBit) {
    const struct {
        const char* why;
        Sample sample;
    } cases[] = {
        {"awkward values", awkward()},
        {"all defaults and empty", Sample{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string bytes = framedRecord(kSampleRecord, c.sample);
        const Sample back = parsed(bytes);
        expectSame(back, c.sample);
        // Writing the copy again must give the same bytes, which also catches a field that
        // expectSame does not compare.
        EXPECT_EQ(framedRecord(kSampleRecord, back), bytes);
    }
}

// The layout the format fixes, worked out by hand for a small record.
TEST(Record, FramedBytesAreLaidOutAsTheFormatSays) {
    Inner inner{3, {1.0f}};
    const std::string bytes = framedRecord(kInnerRecord, inner);
    std::string expected("\x89GLR\r\n\x1a\n", 8);
    // The kind takes 16 bytes, padded with NULs: 5 letters and 11 zeros. Lengths are given for the
    // binary pieces because a string built from a bare pointer would end at its first NUL.
    expected += std::string("inner") + std::string(11, '\0');
    expected += std::string("\x01\0\0\0", 4);          // version 1
    // The length counts the fields alone: 4 for the count, 8 for the number of weights, 4 for one
    // float. Header and checksum are left out.
    expected += std::string("\x10\0\0\0\0\0\0\0", 8);  // 16 bytes of fields
    expected += std::string("\x03\0\0\0", 4);          // count 3
    expected += std::string("\x01\0\0\0\0\0\0\0", 8);  // one weight
    expected += std::string("\0\0\x80\x3f", 4);        // 1.0f
    // Covers everything before it, magic included, and comes from the reference code so that an
    // error in the library's own checksum cannot hide itself.
    const std::uint32_t checksum = reference::crc32(expected);
    expected.append(reinterpret_cast<const char*>(&checksum), 4);  // little-endian
    EXPECT_EQ(bytes, expected);
}

TEST(Record, NestedRecordsCarryTheirKindAndNoFrame) {
    const Sample sample = awkward();
    ASSERT_EQ(nestedRecordKind(sample.held), "inner");
    Inner back;
    readNestedRecord(sample.held, kInnerRecord, "inner", back);
    EXPECT_EQ(back.count, -5);
    EXPECT_EQ(back.weights.size(), 4u);
    EXPECT_THROW(readNestedRecord(sample.held, kSampleRecord, "sample", back), RecordError);
    EXPECT_EQ(nestedRecordKind("short"), "");
}

// Only RecordError is caught, so any other exception, such as bad_alloc, fails the test. The whole
// message is compared, not just the fact of a refusal.
void expectRefused(const std::string& bytes, const std::string& message, const std::string& why) {
    try {
        parsed(bytes);
        ADD_FAILURE() << why << ": accepted";
    } catch (const RecordError& error) {
        EXPECT_EQ(std::string(error.what()), "sample: " + message) << why;
    }
}

struct Damage {
    const char* why;
    std::string bytes;
    std::string message;
};

TEST(Record, DamagedFramesAreRefused) {
    const std::string sound = framedRecord(kSampleRecord, awkward());
    const std::uint64_t length = reference::valueAt<std::uint64_t>(sound, reference::kLengthAt);
    std::string flipped = sound;
    // Body byte 3 lies inside small, where any bit pattern is a valid integer, so nothing but the
    // checksum can tell.
    flipped[reference::kBodyAt + 3] ^= 0x10;
    std::string badChecksum = sound;
    badChecksum.back() ^= 0x01;
    std::string otherKind = sound;
    // Same length as sample, so nothing after it moves. The checksum no longer matches either; the
    // expected message therefore requires the kind to be looked at first.
    otherKind.replace(reference::kKindAt, 6, "elpmas");
    std::string unprintable = sound;
    unprintable.replace(reference::kKindAt, 3, "\x01\n\xff");

    // Magic 8, kind 16, version 4 and length 8 make a header of 36 bytes; with the checksum's 4
    // that gives the minimum of 40. A cut at 100 thus leaves 100 - 40 = 60 bytes of fields, and
    // without the checksum the last 4 bytes of fields are taken for it. The length of 2^64 - 1
    // must not be added to 40, as the sum would wrap to 39 and seem to fit.
    const Damage cases[] = {
        // Nothing at all, and files that were never records.
        {"empty", "", "empty"},
        {"a text file", "0.000000\n9\n1 5\n8\n",
         "not a gaitlab record (it starts '0.000000?9?1 5?8?')"},
        {"a line ending rewritten", std::string("\x89GLR\n\x1a\n", 7) + sound.substr(8),
         "not a gaitlab record (it starts '?GLR???sample???????????...')"},
        // The text this kind was written as before it became a record.
        {"an earlier text format", "sample-text 3\n1 2 3\n",
         "written by an earlier gaitevolve (text format 3); resume it with that version"},
        // Cut anywhere: inside the magic, the header, the body, the checksum.
        {"cut inside the magic", sound.substr(0, 5), "truncated inside its magic"},
        {"cut inside the header", sound.substr(0, 20),
         "truncated: 20 bytes, a record takes 40 at least"},
        {"cut inside the body", sound.substr(0, 100),
         "truncated: the record has " + std::to_string(length) +
             " bytes of fields, only 60 are there"},
        {"the checksum cut off", sound.substr(0, sound.size() - 4),
         "truncated: the record has " + std::to_string(length) + " bytes of fields, only " +
             std::to_string(length - 4) + " are there"},
        // Whole, but another record or one with bytes after it.
        {"another kind", otherKind, "holds a 'elpmas' record, not a 'sample'"},
        {"a kind of control bytes", unprintable, "holds a '???ple' record, not a 'sample'"},
        {"another version", reference::patched(sound, reference::kVersionAt, std::uint32_t{5}),
         "'sample' record of version 5; this build reads version 4"},
        {"a byte after the checksum", sound + "x", "1 bytes after the record's end"},
        {"a length of 2^64 - 1", reference::patched(sound, reference::kLengthAt, ~std::uint64_t{0}),
         "truncated: the record has 18446744073709551615 bytes of fields, only " +
             std::to_string(length) + " are there"},
        // Whole and of this kind, but changed on the way.
        {"a flipped bit in the body", flipped, "damaged: the checksum does not match the contents"},
        {"a flipped bit in the checksum", badChecksum,
         "damaged: the checksum does not match the contents"},
    };
    for (const Damage& c : cases) expectRefused(c.bytes, c.message, c.why);
}

// Sound frames around fields that no writer makes: the reader's own checks.
TEST(Record, FieldsNoWriterMakesAreRefused) {
    // Body offsets: flag (1), small (4), large (8), word (4), wide (8),
    // single (4), real (8), colour (4), then the reals' count.
    constexpr std::size_t kFlagAt = reference::kBodyAt;
    // Fields are packed without padding: the widths add up to 37, so the reals' count starts at
    // body byte 41.
    constexpr std::size_t kColourAt = kFlagAt + 1 + 4 + 8 + 4 + 8 + 4 + 8;
    constexpr std::size_t kRealsAt = kColourAt + 4;
    Sample small;
    small.reals = {1.0, 2.0};
    const std::string sound = framedRecord(kSampleRecord, small);
    // Proves the offset before it is used: if the fields ahead of reals change size, this stops
    // the test instead of letting a patch land in another field.
    ASSERT_EQ(reference::valueAt<std::uint64_t>(sound, kRealsAt), 2u);
    // Counted from the body's start: 41 + 8 for the count + 16 for two doubles = 65, where text
    // begins.
    constexpr std::size_t kAfterReals = kRealsAt + 8 + 16 - reference::kBodyAt;
    const std::size_t body = reference::valueAt<std::uint64_t>(sound, reference::kLengthAt);

    Sample outOfRange = small;
    outOfRange.inner.count = 6;
    Sample notFinite = small;
    notFinite.inner.weights = {1.0f, std::numeric_limits<float>::quiet_NaN()};
    Sample tooMany = small;
    tooMany.inner.weights.assign(5, 0.0f);
    Sample shortRow = small;
    shortRow.rows = {{1.0, 2.0}, {3.0}};
    Sample badNested = small;
    // 28 zero bytes are a nested header: kind 16, version 4, length 8. The length at 20 becomes
    // 2^50, and as held is the last field nothing follows it.
    badNested.held = std::string(28, '\0');
    std::uint64_t huge = std::uint64_t{1} << 50;
    std::memcpy(badNested.held.data() + 20, &huge, 8);

    // 900 is within the limit of 1000, so only the bytes left can refuse it: 900 doubles need
    // 7200. The cut at 65 + 3 = 68 falls inside the 8-byte count of text.
    const Damage cases[] = {
        // Values a type cannot hold.
        {"a bool of 2", reference::patched(sound, kFlagAt, std::uint8_t{2}),
         "flag: 2 is neither 0 nor 1"},
        {"an enum past its last", reference::patched(sound, kColourAt, std::int32_t{3}),
         "colour: 3 is not one of the 3 choices"},
        {"a negative enum", reference::patched(sound, kColourAt, std::int32_t{-1}),
         "colour: -1 is not one of the 3 choices"},
        // Values the struct's list of fields rules out.
        {"an integer out of its range", framedRecord(kSampleRecord, outOfRange),
         "count: 6 is not from -5 to 5"},
        {"a value that must be finite", framedRecord(kSampleRecord, notFinite),
         "weights: value 1 is not finite"},
        {"more values than a sequence may hold", framedRecord(kSampleRecord, tooMany),
         "weights: 5 values where 0 to 4 belong"},
        {"a sequence of the wrong length", framedRecord(kSampleRecord, shortRow),
         "row: 1 values where 2 belong"},
        // Counts that would allocate what the record does not hold: refused
        // before any allocation, one line and no bad_alloc.
        {"10^11 values", reference::patched(sound, kRealsAt, std::uint64_t{100000000000}),
         "reals: 100000000000 values where 0 to 1000 belong"},
        {"more values than bytes", reference::patched(sound, kRealsAt, std::uint64_t{900}),
         "reals: 900 values of 8 bytes do not fit in the " +
             std::to_string(body - (kRealsAt + 8 - reference::kBodyAt)) + " left"},
        {"a nested record longer than its host", framedRecord(kSampleRecord, badNested),
         "nested: a record of 1125899906842624 bytes does not fit in the 0 left"},
        // Fields missing or left over.
        {"fields cut short", reference::withBodyCut(sound, kAfterReals + 3),
         "text: the record ends early"},
        {"a byte after the last field", reference::withBodyBytes(sound, "\x01"),
         "1 bytes after the last field"},
    };
    for (const Damage& c : cases) expectRefused(c.bytes, c.message, c.why);
}

}  // namespace
}  // namespace gaitlab
