/*
 * Lays out and checks the bytes around a record's fields. Writing appends and then patches: a
 * begin function puts down a header with a zero length, the caller appends the fields, and the
 * matching end function fills in the length and, for a frame, adds the checksum. Reading goes from
 * the outside in: the envelope is checked first, then a RecordReader moves its position forward
 * through the body until finish finds nothing left over. Refusals are RecordErrors that start with
 * the caller's name for the data.
 */
#include "io/record.h"

#include <algorithm>

#include "io/checksum.h"

namespace gaitlab {

// The extra element is the literal's closing NUL, which is not part of the magic. The escape \x89
// ends at the G because that is no hexadecimal digit.
const char kRecordMagic[kRecordMagicSize + 1] = "\x89GLR\r\n\x1a\n";

namespace {

// Offsets from the start of the record, not of its frame: 16 for the version and 20 for the
// length.
constexpr std::size_t kVersionAt = kRecordKindSize;
constexpr std::size_t kLengthAt = kRecordKindSize + 4;
constexpr std::size_t kFrameSize = kRecordMagicSize + kRecordChecksumSize;

[[noreturn]] void refuse(std::string_view what, const std::string& problem) {
    throw RecordError(std::string(what) + ": " + problem);
}

// Damaged bytes can be anything; a message shows them on one printable line.
std::string printable(std::string_view bytes) {
    constexpr std::size_t kShown = 24;
    std::string shown(bytes.substr(0, kShown));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    }
    if (bytes.size() > kShown) shown += "...";
    return "'" + shown + "'";
}

// Copies because a field may lie at an address not aligned for T. Nothing is checked here: the
// caller must know that the bytes are there.
template <class T>
T load(std::string_view bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

template <class T>
void store(std::string& out, std::size_t at, T value) {
    std::memcpy(out.data() + at, &value, sizeof value);
}

// A name that fills all 16 bytes has no NUL; find then gives npos and the whole field is the name.
std::string_view kindName(std::string_view header) {
    std::string_view name = header.substr(0, kRecordKindSize);
    return name.substr(0, name.find('\0'));
}

// A text an earlier version wrote starts with its word, a blank and its
// format's number.
bool isEarlierText(std::string_view bytes, const RecordKind& kind, std::string* format) {
    // An empty word would match any input, so it is ruled out first. The prefix test must come
    // before the blank's, since substr throws when it starts past the end.
    if (kind.earlierText.empty() || bytes.substr(0, kind.earlierText.size()) != kind.earlierText ||
        bytes.substr(kind.earlierText.size(), 1) != " ") {
        return false;
    }
    // Looks at ten characters at most. Without a digit after the blank the format is empty, yet
    // the text still counts as an earlier one.
    const std::string_view rest = bytes.substr(kind.earlierText.size() + 1, 10);
    *format =
        std::string(rest.substr(0, std::min(rest.find_first_not_of("0123456789"), rest.size())));
    return true;
}

// Checks the header at the start of `bytes` against `kind` and returns the
// length of the body that follows it, which `available` bytes must hold.
std::uint64_t checkHeader(std::string_view bytes, std::size_t available, const RecordKind& kind,
                          std::string_view what) {
    // Needs a whole header in `bytes`. The kind is compared before the version, which has a
    // meaning only within its kind. A length below `available` is returned, for the caller to
    // refuse.
    const std::string_view name = kindName(bytes);
    if (name != kind.name) {
        refuse(what,
               "holds a " + printable(name) + " record, not a '" + std::string(kind.name) + "'");
    }
    const std::uint32_t version = load<std::uint32_t>(bytes, kVersionAt);
    if (version != kind.version) {
        // Appended rather than joined with +, which GCC 12 at -O3 misreads
        // as an overlapping copy (-Wrestrict).
        std::string message = "'";
        message.append(kind.name).append("' record of version ");
        message.append(std::to_string(version)).append("; this build reads version ");
        message.append(std::to_string(kind.version));
        refuse(what, message);
    }
    const std::uint64_t length = load<std::uint64_t>(bytes, kLengthAt);
    if (length > available) {
        refuse(what, "truncated: the record has " + std::to_string(length) +
                         " bytes of fields, only " + std::to_string(available) + " are there");
    }
    return length;
}

}  // namespace

std::size_t beginRecord(std::string& out, const RecordKind& kind) {
    const std::size_t start = out.size();
    char name[kRecordKindSize] = {};
    // Leaves the rest of the field NUL. A name over 16 characters would be cut here and then match
    // no reader's kind.
    kind.name.copy(name, kRecordKindSize);
    out.append(name, kRecordKindSize);
    out.append(reinterpret_cast<const char*>(&kind.version), sizeof kind.version);
    out.append(8, '\0');  // the length, once known
    return start;
}

void endRecord(std::string& out, std::size_t start) {
    // Counts the body alone. With a frame at 0 the record starts at 8; if `out` has grown to 100
    // bytes, the length is 100 - 8 - 28 = 64.
    const std::uint64_t length = out.size() - start - kRecordHeaderSize;
    store(out, start + kLengthAt, length);
}

std::size_t beginFramedRecord(std::string& out, const RecordKind& kind) {
    const std::size_t start = out.size();
    out.append(kRecordMagic, kRecordMagicSize);
    beginRecord(out, kind);
    // The frame's start, not the record's: endFramedRecord adds the magic's size itself.
    return start;
}

void endFramedRecord(std::string& out, std::size_t start) {
    // The length must be in place before the checksum is taken, because the checksum covers it.
    endRecord(out, start + kRecordMagicSize);
    const std::uint32_t checksum = crc32(std::string_view(out).substr(start));
    out.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
}

RecordReader RecordReader::framed(std::string_view bytes, const RecordKind& kind,
                                  std::string_view what) {
    const std::string_view magic(kRecordMagic, kRecordMagicSize);
    if (bytes.substr(0, kRecordMagicSize) != magic) {
        std::string format;
        if (isEarlierText(bytes, kind, &format)) {
            throw EarlierFormatError(std::string(what) +
                                         ": written by an earlier gaitevolve (text format " +
                                         format + "); resume it with that version",
                                     format);
        }
        // Tested before the prefix below, since no bytes at all are a prefix of the magic too.
        if (bytes.empty()) refuse(what, "empty");
        if (magic.substr(0, bytes.size()) == bytes) refuse(what, "truncated inside its magic");
        refuse(what, "not a gaitlab record (it starts " + printable(bytes) + ")");
    }
    if (bytes.size() < kFrameSize + kRecordHeaderSize) {
        refuse(what, "truncated: " + std::to_string(bytes.size()) + " bytes, a record takes " +
                         std::to_string(kFrameSize + kRecordHeaderSize) + " at least");
    }
    const std::string_view record = bytes.substr(kRecordMagicSize);
    // Cannot wrap, given the size check above. A file of 104 bytes leaves 104 - 12 - 28 = 64 for
    // the body.
    const std::size_t available = bytes.size() - kFrameSize - kRecordHeaderSize;
    const std::uint64_t length = checkHeader(record, available, kind, what);
    if (length < available) {
        refuse(what, std::to_string(available - length) + " bytes after the record's end");
    }
    // The header was judged first, so a record of another version is reported as such even if its
    // checksum is wrong too.
    const std::size_t checked = bytes.size() - kRecordChecksumSize;
    if (crc32(bytes.substr(0, checked)) != load<std::uint32_t>(bytes, checked)) {
        refuse(what, "damaged: the checksum does not match the contents");
    }
    // The reader keeps a view into `bytes`, which must outlive it; `what` is copied.
    return RecordReader(record.substr(kRecordHeaderSize, length), what);
}

RecordReader RecordReader::nested(std::string_view bytes, const RecordKind& kind,
                                  std::string_view what) {
    if (bytes.size() < kRecordHeaderSize) {
        refuse(what, "truncated: " + std::to_string(bytes.size()) + " bytes, a record takes " +
                         std::to_string(kRecordHeaderSize) + " at least");
    }
    const std::size_t available = bytes.size() - kRecordHeaderSize;
    const std::uint64_t length = checkHeader(bytes, available, kind, what);
    if (length < available) {
        refuse(what, std::to_string(available - length) + " bytes after the record's end");
    }
    return RecordReader(bytes.substr(kRecordHeaderSize), what);
}

void RecordReader::length(const char* name, std::uint64_t& count, Count limit,
                          std::size_t valueSize) {
    field(name, count);
    if (count < limit.low || count > limit.high) {
        fail(name, std::to_string(count) + " values where " +
                       (limit.low == limit.high
                            ? std::to_string(limit.low)
                            : std::to_string(limit.low) + " to " + std::to_string(limit.high)) +
                       " belong");
    }
    const std::size_t left = body.size() - position;
    // Divides because count * valueSize could overflow: 2^61 values of 8 bytes would come to 0.
    // With 20 bytes left, 2 such values pass and 3 do not.
    if (count > left / valueSize) {
        fail(name, std::to_string(count) + " values of " + std::to_string(valueSize) +
                       " bytes do not fit in the " + std::to_string(left) + " left");
    }
}

void RecordReader::record(const char* name, std::string& nested) {
    const std::string_view rest = body.substr(position);
    if (rest.size() < kRecordHeaderSize) fail(name, "the record ends early");
    // Only the length is used here. The header is copied along with the body, so that
    // RecordReader::nested can check the kind and version later.
    const std::uint64_t length = load<std::uint64_t>(rest, kLengthAt);
    if (length > rest.size() - kRecordHeaderSize) {
        fail(name, "a record of " + std::to_string(length) + " bytes does not fit in the " +
                       std::to_string(rest.size() - kRecordHeaderSize) + " left");
    }
    const std::size_t size = kRecordHeaderSize + static_cast<std::size_t>(length);
    nested.assign(rest.data(), size);
    position += size;
}

void RecordReader::finish() const {
    // Bytes can be left even when length and checksum agree, if the writer listed more fields than
    // this reader does.
    if (position != body.size()) {
        refuse(what, std::to_string(body.size() - position) + " bytes after the last field");
    }
}

void RecordReader::fail(std::string_view field, const std::string& problem) const {
    refuse(what, std::string(field) + ": " + problem);
}

std::optional<std::uint32_t> framedRecordVersion(std::string_view bytes, std::string_view name) {
    // The size test also covers the load below, which does no check of its own.
    if (bytes.size() < kRecordMagicSize + kRecordHeaderSize ||
        bytes.substr(0, kRecordMagicSize) != std::string_view(kRecordMagic, kRecordMagicSize) ||
        kindName(bytes.substr(kRecordMagicSize)) != name) {
        return std::nullopt;
    }
    return load<std::uint32_t>(bytes, kRecordMagicSize + kVersionAt);
}

std::string nestedRecordKind(std::string_view bytes) {
    if (bytes.size() < kRecordHeaderSize) return "";
    // The name is whatever the bytes hold, not checked against any known kind.
    return std::string(kindName(bytes));
}

}  // namespace gaitlab
