#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace gaitlab {

// One binary format for everything the tools save or send: optimiser states,
// checkpoints, episode jobs and their results. A record is
//
//   kind     16 bytes  its name in ASCII, padded with NULs ("checkpoint")
//   version   4 bytes  the format of that kind
//   length    8 bytes  the body's size in bytes
//   body               the fields, in the order the struct's fields() lists them
//
// and a framed record, the form of a file or a message, is the magic
// "\x89GLR\r\n\x1a\n", one record, and the CRC-32 of every byte before it.
// A record held inside another (an optimiser's state in a checkpoint) has no
// frame of its own: the outer checksum covers it.
//
// Numbers are the machine's own bytes, which every platform the tools build
// on lays out alike (little-endian, IEEE 754, two's complement), so every
// double reads back bit for bit: -0.0, denormals, infinities, NaN payloads.
// A bool is one byte, 0 or 1; an enum four; a count eight. The magic's
// first byte is not ASCII and its line ends catch a transfer that rewrites
// text.
//
// A struct lists its fields once, in a function template that both writes
// and reads it:
//
//   template <class Archive>
//   void fields(Archive& a, EpisodeResult& r) {
//       a.field("fitness", r.fitness);
//       a.choice("outcome", r.outcome, Outcome::Invalid);
//       a.field("foot-lifts", r.footLifts, atLeast(0));
//   }
//
// A RecordReader checks and fills the fields; a RecordWriter appends them
// and only reads the struct, though it passes it by a non-const reference
// (so that the list is not written twice, once per constness). The names
// label a reader's messages; the bytes hold none.

// A record that cannot be read, or a state the writer cannot lay out (a
// matrix that is not square). what() is one line.
class RecordError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// Bytes in the text format their kind had before it became a record; the
// message names that format, and format() gives its number ("1").
class EarlierFormatError : public RecordError {
  public:
    EarlierFormatError(const std::string& message, std::string format)
        : RecordError(message), number(std::move(format)) {}
    const std::string& format() const { return number; }

  private:
    std::string number;
};

struct RecordKind {
    std::string_view name;  // at most 16 characters
    std::uint32_t version;
    // The first word of the text this kind was written as before it became
    // a record ("gaitevolve-checkpoint"), so that such a file is named for
    // what it is rather than called damaged; empty if it never was.
    std::string_view earlierText = {};
};

inline constexpr std::size_t kRecordMagicSize = 8;
inline constexpr std::size_t kRecordKindSize = 16;
inline constexpr std::size_t kRecordHeaderSize = kRecordKindSize + 4 + 8;
inline constexpr std::size_t kRecordChecksumSize = 4;
extern const char kRecordMagic[kRecordMagicSize + 1];

// How many values a sequence may hold, checked before anything is allocated.
struct Count {
    std::uint64_t low;
    std::uint64_t high;
};
constexpr Count exactly(std::uint64_t n) { return {n, n}; }
constexpr Count atMost(std::uint64_t n) { return {0, n}; }
constexpr Count between(std::uint64_t low, std::uint64_t high) { return {low, high}; }

// The values an integer field may take.
struct Range {
    long long low;
    long long high;
};
constexpr Range within(long long low, long long high) { return {low, high}; }
constexpr Range atLeast(long long low) { return {low, std::numeric_limits<long long>::max()}; }

// A real field, or every value of a sequence, must be finite.
struct Finite {};

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559,
              "records hold IEEE 754 numbers");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are little-endian");

class RecordWriter {
  public:
    static constexpr bool kReading = false;

    // Appends to `out`.
    explicit RecordWriter(std::string& out) : out(&out) {}
    // Writes nothing and counts the bytes instead (size()), so that a
    // record of megabytes is built in a buffer allocated once.
    RecordWriter() = default;

    std::size_t size() const { return written; }

    // A number or bool, an enum (as its value), or a struct with fields() of
    // its own. The checks a reader makes take no part in writing.
    template <class T>
    void field(const char* name, const T& value) {
        if constexpr (std::is_arithmetic_v<T>) {
            raw(&value, sizeof value);
        } else if constexpr (std::is_enum_v<T>) {
            const std::int32_t number = static_cast<std::int32_t>(value);
            raw(&number, sizeof number);
        } else {
            (void)name;
            fields(*this, const_cast<T&>(value));
        }
    }
    template <class T>
    void field(const char* name, const T& value, Range) {
        field(name, value);
    }
    template <class T>
    void field(const char* name, const T& value, Finite) {
        field(name, value);
    }
    // An enum whose values run from 0 to `last`.
    template <class Enum>
    void choice(const char* name, const Enum& value, Enum) {
        field(name, value);
    }

    // A count, then that many values. For a container of numbers (anything
    // with size() and data(): std::vector, Eigen's vectors) the values are
    // written as one block; otherwise `each` writes every element.
    template <class Container>
    void sequence(const char* name, const Container& values, Count limit) {
        length(name, static_cast<std::uint64_t>(values.size()), limit, sizeof *values.data());
        block(name, values.data(), static_cast<std::uint64_t>(values.size()));
    }
    template <class Container>
    void sequence(const char* name, const Container& values, Count limit, Finite) {
        sequence(name, values, limit);
    }
    template <class Container, class Each>
    void sequence(const char* name, const Container& values, Count limit, Each each) {
        length(name, static_cast<std::uint64_t>(values.size()), limit, 1);
        for (const auto& value : values) each(value);
    }

    // The parts sequence() is made of, for a layout of one's own (C's upper
    // triangle): a count, and values without one.
    void length(const char*, std::uint64_t count, Count, std::size_t) { raw(&count, sizeof count); }
    template <class T>
    void block(const char*, const T* values, std::uint64_t count) {
        static_assert(std::is_arithmetic_v<T>, "a block holds numbers");
        raw(values, count * sizeof(T));
    }
    template <class T>
    void block(const char* name, const T* values, std::uint64_t count, Finite) {
        block(name, values, count);
    }

    // A record made by nestedRecord, kept whole.
    void record(const char*, std::string_view nested) { raw(nested.data(), nested.size()); }

  private:
    void raw(const void* bytes, std::size_t size) {
        if (out) out->append(static_cast<const char*>(bytes), size);
        written += size;
    }

    std::string* out = nullptr;
    std::size_t written = 0;
};

class RecordReader {
  public:
    static constexpr bool kReading = true;

    // The body of a framed record of `kind`, after the frame's checks: the
    // magic, the kind and version, the length against the bytes there are,
    // and the checksum. `what` starts every message ("checkpoint"). Throws
    // EarlierFormatError for the text `kind` was written as before.
    static RecordReader framed(std::string_view bytes, const RecordKind& kind,
                               std::string_view what);
    // The body of a record made by nestedRecord (which a framed record has
    // checked already): the kind, version and length.
    static RecordReader nested(std::string_view bytes, const RecordKind& kind,
                               std::string_view what);

    template <class T>
    void field(const char* name, T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            std::uint8_t byte = 0;
            raw(name, &byte, 1);
            if (byte > 1) fail(name, std::to_string(byte) + " is neither 0 nor 1");
            value = byte == 1;
        } else if constexpr (std::is_arithmetic_v<T>) {
            raw(name, &value, sizeof value);
        } else {
            static_assert(!std::is_enum_v<T>, "an enum is read by choice(), which checks it");
            fields(*this, value);
        }
    }
    template <class T>
    void field(const char* name, T& value, Range range) {
        static_assert(std::is_integral_v<T> && std::is_signed_v<T>, "a range bounds an integer");
        field(name, value);
        if (value < range.low || value > range.high) {
            fail(name, std::to_string(value) + " is not from " + std::to_string(range.low) +
                           " to " + std::to_string(range.high));
        }
    }
    template <class T>
    void field(const char* name, T& value, Finite) {
        static_assert(std::is_floating_point_v<T>, "only reals can be finite");
        field(name, value);
        if (!std::isfinite(value)) fail(name, "not finite");
    }
    template <class Enum>
    void choice(const char* name, Enum& value, Enum last) {
        std::int32_t number = 0;
        raw(name, &number, sizeof number);
        if (number < 0 || number > static_cast<std::int32_t>(last)) {
            fail(name, std::to_string(number) + " is not one of the " +
                           std::to_string(static_cast<std::int32_t>(last) + 1) + " choices");
        }
        value = static_cast<Enum>(number);
    }

    template <class Container>
    void sequence(const char* name, Container& values, Count limit) {
        std::uint64_t count = 0;
        length(name, count, limit, sizeof *values.data());
        values.resize(static_cast<decltype(values.size())>(count));
        block(name, values.data(), count);
    }
    template <class Container>
    void sequence(const char* name, Container& values, Count limit, Finite) {
        std::uint64_t count = 0;
        length(name, count, limit, sizeof *values.data());
        values.resize(static_cast<decltype(values.size())>(count));
        block(name, values.data(), count, Finite{});
    }
    template <class Container, class Each>
    void sequence(const char* name, Container& values, Count limit, Each each) {
        std::uint64_t count = 0;
        // Each element takes a byte at least.
        length(name, count, limit, 1);
        values.resize(static_cast<std::size_t>(count));
        for (auto& value : values) each(value);
    }

    // A count within `limit` whose values, `valueSize` bytes each, fit in
    // what is left of the body: checked before the caller allocates.
    void length(const char* name, std::uint64_t& count, Count limit, std::size_t valueSize);
    template <class T>
    void block(const char* name, T* values, std::uint64_t count) {
        static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "a block holds numbers");
        if (count > (body.size() - position) / sizeof(T)) fail(name, "the record ends early");
        raw(name, values, static_cast<std::size_t>(count) * sizeof(T));
    }
    template <class T>
    void block(const char* name, T* values, std::uint64_t count, Finite) {
        block(name, values, count);
        for (std::uint64_t i = 0; i < count; ++i) {
            if (!std::isfinite(values[i])) {
                fail(name, "value " + std::to_string(i) + " is not finite");
            }
        }
    }

    // A whole nested record, of any kind (whoever reads it names the kind).
    void record(const char* name, std::string& nested);

    // Refuses bytes after the last field.
    void finish() const;

    [[noreturn]] void fail(std::string_view field, const std::string& problem) const;

  private:
    RecordReader(std::string_view body, std::string_view what) : body(body), what(what) {}

    void raw(const char* name, void* bytes, std::size_t size) {
        if (size > body.size() - position) {
            fail(name, "the record ends early");
        }
        // An empty block may have no storage behind it.
        if (size > 0) std::memcpy(bytes, body.data() + position, size);
        position += size;
    }

    std::string_view body;
    std::size_t position = 0;
    std::string what;
};

// Starts a record of `kind` at the end of `out`, to be closed by endRecord
// once the fields are written; returns where it starts.
std::size_t beginRecord(std::string& out, const RecordKind& kind);
void endRecord(std::string& out, std::size_t start);
// The same with the frame around the record.
std::size_t beginFramedRecord(std::string& out, const RecordKind& kind);
void endFramedRecord(std::string& out, std::size_t start);

template <class T>
std::string framedRecord(const RecordKind& kind, const T& value) {
    RecordWriter sizer;
    fields(sizer, const_cast<T&>(value));
    std::string out;
    out.reserve(kRecordMagicSize + kRecordHeaderSize + sizer.size() + kRecordChecksumSize);
    const std::size_t start = beginFramedRecord(out, kind);
    RecordWriter writer(out);
    fields(writer, const_cast<T&>(value));
    endFramedRecord(out, start);
    return out;
}

template <class T>
std::string nestedRecord(const RecordKind& kind, const T& value) {
    RecordWriter sizer;
    fields(sizer, const_cast<T&>(value));
    std::string out;
    out.reserve(kRecordHeaderSize + sizer.size());
    const std::size_t start = beginRecord(out, kind);
    RecordWriter writer(out);
    fields(writer, const_cast<T&>(value));
    endRecord(out, start);
    return out;
}

// Reads the whole of a framed record into `value`. Throws RecordError.
template <class T>
void readFramedRecord(std::string_view bytes, const RecordKind& kind, std::string_view what,
                      T& value) {
    RecordReader reader = RecordReader::framed(bytes, kind, what);
    fields(reader, value);
    reader.finish();
}

template <class T>
void readNestedRecord(std::string_view bytes, const RecordKind& kind, std::string_view what,
                      T& value) {
    RecordReader reader = RecordReader::nested(bytes, kind, what);
    fields(reader, value);
    reader.finish();
}

// The kind a nested record says it is, for a reader that takes more than one
// ("" if the bytes are too short to say).
std::string nestedRecordKind(std::string_view bytes);

// The version a framed record of kind `name` says it has, before any other
// check; nothing for bytes that do not start as such a record. For naming
// the release that wrote a record of another version.
std::optional<std::uint32_t> framedRecordVersion(std::string_view bytes, std::string_view name);

}  // namespace gaitlab
