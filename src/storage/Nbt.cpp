/*
 * Reads and writes a tree of binary tags in either byte order, checking sizes, nesting depth and a
 * total element budget on both sides. On reading, readNamedTag takes the type byte of the root. A
 * single TagReader then reads the name and the payload, and lists and compounds recurse through
 * readPayload with the depth one higher. That one reader's used_ counter is the budget charged by
 * every list, compound entry and array in the tree. Writing mirrors this through TagWriter: type
 * byte, name, payload, then a zero byte closing each compound. Any broken limit makes it return
 * false, possibly after part of the tag is already in the stream.
 */
#include "storage/Nbt.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <ostream>

#include "internal/NumberCompat.h"

namespace brix::storage {

// ---- NbtTag ---------------------------------------------------------------

const NbtTag* NbtTag::find(const std::string& name, NbtTagType type) const {
    // Only a compound payload is searched. Any other tag, or an entry whose type differs from the
    // one asked for, gives null, so a missing entry and a mistyped one look the same to the
    // caller.
    const auto* entries = std::get_if<NbtCompound>(&payload_);
    if (!entries) return nullptr;
    const auto it = entries->find(name);
    if (it == entries->end() || it->second.type() != type) return nullptr;
    return &it->second;
}

std::vector<std::int8_t>& NbtTag::mutableByteArray() {
    return mutableAs<std::vector<std::int8_t>>();
}
std::string& NbtTag::mutableString() {
    return mutableAs<std::string>();
}
// The element type is stored on every call, whatever the list already holds. writeList later
// refuses any element whose type differs from it.
std::vector<NbtTag>& NbtTag::mutableListElements(NbtTagType elementType) {
    List& list = mutableAs<List>();
    list.elementType = elementType;
    return list.elements;
}
NbtCompound& NbtTag::mutableCompound() {
    return mutableAs<NbtCompound>();
}
std::vector<std::int32_t>& NbtTag::mutableIntArray() {
    return mutableAs<std::vector<std::int32_t>>();
}
std::vector<std::int64_t>& NbtTag::mutableLongArray() {
    return mutableAs<std::vector<std::int64_t>>();
}

// Compares the payload variants. Tags holding different alternatives are never equal; tags holding
// the same alternative compare by that alternative's own ==.
bool operator==(const NbtTag& a, const NbtTag& b) {
    return a.payload_ == b.payload_;
}

// ---- Reading --------------------------------------------------------------

namespace {

// Type bytes above this are refused on every read path; 0 only ever ends a compound or marks an
// empty list.
constexpr std::uint8_t kMaxTagType = 12;
// Counts written as 32-bit lengths must not exceed this; writing enforces it for lists and arrays.
constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();
// Arrays are read in pieces of this size so that memory only grows with the
// bytes that actually arrive, never with a count the data merely claims.
constexpr std::size_t kReadChunk = 64 * 1024;

// get() returns an int, so eof stays distinct from a 0xFF byte until the value is narrowed.
bool readByte(std::istream& in, std::uint8_t& out) {
    const auto value = in.get();
    if (value == std::char_traits<char>::eof()) return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

// Reads an unsigned value of Bytes bytes in the given byte order.
template <typename T, std::size_t Bytes = sizeof(T)>
bool readUnsigned(std::istream& in, ByteOrder order, T& out) {
    // Example with two bytes 0x12 0x34: big-endian shifts the first by 8 and the second by 0,
    // giving 0x1234; little-endian gives 0x3412. The inner cast keeps the shifted value from
    // staying a promoted int.
    T value = 0;
    for (std::size_t i = 0; i < Bytes; ++i) {
        std::uint8_t byte = 0;
        // On a short read out is left as it was.
        if (!readByte(in, byte)) return false;
        const std::size_t shift = order == ByteOrder::LittleEndian ? 8 * i : 8 * (Bytes - 1 - i);
        value |= static_cast<T>(static_cast<T>(byte) << shift);
    }
    out = value;
    return true;
}

bool readU16(std::istream& in, ByteOrder order, std::uint16_t& out) {
    return readUnsigned(in, order, out);
}
bool readU32(std::istream& in, ByteOrder order, std::uint32_t& out) {
    return readUnsigned(in, order, out);
}
bool readU64(std::istream& in, ByteOrder order, std::uint64_t& out) {
    return readUnsigned(in, order, out);
}

bool readInt32(std::istream& in, ByteOrder order, std::int32_t& out) {
    std::uint32_t bits = 0;
    if (!readU32(in, order, bits)) return false;
    // The bits are reinterpreted as a signed value, so 0xFFFFFFFF reads as -1; callers check for
    // negative lengths themselves.
    out = static_cast<std::int32_t>(bits);
    return true;
}

// Appends exactly count raw bytes, growing the container piece by piece.
template <typename Container>
bool appendBytes(std::istream& in, std::size_t count, Container& out) {
    // Example: 150000 bytes arrive as pieces of 65536, 65536 and 18928. On a short read the
    // container keeps the resized, partly filled piece, so false must be taken as the whole tag
    // failing.
    while (count > 0) {
        const std::size_t piece = std::min(count, kReadChunk);
        const std::size_t start = out.size();
        out.resize(start + piece);
        in.read(reinterpret_cast<char*>(out.data() + start), static_cast<std::streamsize>(piece));
        if (static_cast<std::size_t>(in.gcount()) != piece) return false;
        count -= piece;
    }
    return true;
}

template <typename T>
bool appendNumbers(std::istream& in, ByteOrder order, std::size_t count, std::vector<T>& out) {
    using Unsigned = std::make_unsigned_t<T>;
    std::vector<std::uint8_t> raw;
    while (count > 0) {
        // For 4-byte elements a piece is 16384 numbers, for 8-byte ones 8192; raw is reused for
        // every piece.
        const std::size_t piece = std::min(count, kReadChunk / sizeof(T));
        raw.clear();
        if (!appendBytes(in, piece * sizeof(T), raw)) return false;
        for (std::size_t i = 0; i < piece; ++i) {
            Unsigned value = 0;
            for (std::size_t b = 0; b < sizeof(T); ++b) {
                const std::size_t shift =
                    order == ByteOrder::LittleEndian ? 8 * b : 8 * (sizeof(T) - 1 - b);
                value |=
                    static_cast<Unsigned>(static_cast<Unsigned>(raw[i * sizeof(T) + b]) << shift);
            }
            out.push_back(static_cast<T>(value));
        }
        count -= piece;
    }
    return true;
}

class TagReader {
public:
    TagReader(std::istream& in, ByteOrder order, const NbtLimits& limits)
        : in_(in), order_(order), limits_(limits) {}

    // The length is 16 bits, so a name holds at most 65535 bytes. Names are not charged to the
    // node budget.
    bool readName(std::string& name) {
        std::uint16_t length = 0;
        if (!readU16(in_, order_, length)) return false;
        name.clear();
        return appendBytes(in_, length, name);
    }

    bool readPayload(std::uint8_t type, std::uint64_t depth, NbtTag& tag) {
        // This depth test covers every nested payload, since lists and compounds call back here
        // with depth + 1.
        if (depth > limits_.maxDepth) return false;
        // The tag is reset first so that no earlier payload survives into the new one.
        tag = NbtTag();
        switch (static_cast<NbtTagType>(type)) {
            case NbtTagType::Byte: {
                std::uint8_t bits = 0;
                if (!readByte(in_, bits)) return false;
                tag = NbtTag::ofByte(static_cast<std::int8_t>(bits));
                return true;
            }
            case NbtTagType::Short: {
                std::uint16_t bits = 0;
                if (!readU16(in_, order_, bits)) return false;
                tag = NbtTag::ofShort(static_cast<std::int16_t>(bits));
                return true;
            }
            case NbtTagType::Int: {
                std::int32_t value = 0;
                if (!readInt32(in_, order_, value)) return false;
                tag = NbtTag::ofInt(value);
                return true;
            }
            case NbtTagType::Long: {
                std::uint64_t bits = 0;
                if (!readU64(in_, order_, bits)) return false;
                tag = NbtTag::ofLong(static_cast<std::int64_t>(bits));
                return true;
            }
            case NbtTagType::Float: {
                std::uint32_t bits = 0;
                if (!readU32(in_, order_, bits)) return false;
                tag = NbtTag::ofFloat(compat::bitCast<float>(bits));
                return true;
            }
            case NbtTagType::Double: {
                std::uint64_t bits = 0;
                if (!readU64(in_, order_, bits)) return false;
                tag = NbtTag::ofDouble(compat::bitCast<double>(bits));
                return true;
            }
            case NbtTagType::ByteArray: {
                std::int32_t length = 0;
                if (!readInt32(in_, order_, length)) return false;
                // Each byte of the array costs one unit of the shared budget, besides the
                // per-array maxBytes bound.
                if (length < 0 || static_cast<std::uint64_t>(length) > limits_.maxBytes ||
                    !spend(static_cast<std::uint64_t>(length)))
                    return false;
                return appendBytes(in_, static_cast<std::size_t>(length), tag.mutableByteArray());
            }
            case NbtTagType::String: {
                // Strings are bounded only by their 16-bit length and are not charged to the
                // budget.
                std::uint16_t length = 0;
                if (!readU16(in_, order_, length)) return false;
                return appendBytes(in_, length, tag.mutableString());
            }
            case NbtTagType::List:
                return readList(depth, tag);
            case NbtTagType::Compound:
                return readCompound(depth, tag);
            case NbtTagType::IntArray:
                return readNumberArray(4, tag.mutableIntArray());
            case NbtTagType::LongArray:
                return readNumberArray(8, tag.mutableLongArray());
            default:
                return false;
        }
    }

private:
    // Takes count elements from the budget shared by the whole tree.
    bool spend(std::uint64_t count) {
        // The min keeps the subtraction from wrapping. Example: maxNodes 100, used_ 90, count 11:
        // 11 > 10, so the request fails and used_ is unchanged.
        if (count > limits_.maxNodes - std::min(used_, limits_.maxNodes)) return false;
        used_ += count;
        return true;
    }

    bool readList(std::uint64_t depth, NbtTag& tag) {
        std::uint8_t elementType = 0;
        std::int32_t count = 0;
        if (!readByte(in_, elementType) || !readInt32(in_, order_, count)) return false;
        // A negative count or an unknown element type ends the read before anything is charged.
        if (elementType > kMaxTagType || count < 0) return false;
        const auto n = static_cast<std::uint64_t>(count);
        // All elements are charged up front, before any of them is read.
        if (n > limits_.maxNodes || !spend(n)) return false;
        // Element type 0 is accepted only for an empty list.
        if (n > 0 && elementType == 0) return false;
        auto& elements = tag.mutableListElements(static_cast<NbtTagType>(elementType));
        for (std::uint64_t i = 0; i < n; ++i) {
            NbtTag element;
            if (!readPayload(elementType, depth + 1, element)) return false;
            elements.push_back(std::move(element));
        }
        return true;
    }

    bool readCompound(std::uint64_t depth, NbtTag& tag) {
        auto& entries = tag.mutableCompound();
        for (;;) {
            std::uint8_t type = 0;
            // A compound runs until a zero type byte; running out of input before it fails the
            // whole read.
            if (!readByte(in_, type) || type > kMaxTagType) return false;
            if (type == 0) return true;
            // Each entry costs one unit, in addition to whatever its payload charges.
            if (!spend(1)) return false;
            std::string name;
            NbtTag value;
            if (!readName(name) || !readPayload(type, depth + 1, value)) return false;
            // With duplicate names the later entry replaces the earlier one.
            entries.insert_or_assign(std::move(name), std::move(value));
        }
    }

    template <typename T>
    bool readNumberArray(std::uint64_t elementSize, std::vector<T>& out) {
        std::int32_t count = 0;
        if (!readInt32(in_, order_, count) || count < 0) return false;
        const auto n = static_cast<std::uint64_t>(count);
        // The byte bound is applied per element size. Example: with maxBytes of 1048576, a long
        // array may hold at most 131072 elements.
        if (n > limits_.maxNodes || n > limits_.maxBytes / elementSize || !spend(n)) return false;
        return appendNumbers(in_, order_, static_cast<std::size_t>(n), out);
    }

    std::istream& in_;
    ByteOrder order_;
    const NbtLimits& limits_;
    std::uint64_t used_ = 0;
};

// ---- Writing --------------------------------------------------------------

template <typename T>
void writeUnsigned(std::ostream& out, ByteOrder order, T value) {
    constexpr std::size_t bytes = sizeof(T);
    char buffer[bytes];
    for (std::size_t i = 0; i < bytes; ++i) {
        // Byte order is chosen per byte, exactly as in readUnsigned, so a value written and read
        // in the same order round-trips.
        const std::size_t shift = order == ByteOrder::LittleEndian ? 8 * i : 8 * (bytes - 1 - i);
        buffer[i] = static_cast<char>(static_cast<std::uint8_t>(value >> shift));
    }
    out.write(buffer, bytes);
}

void writeByte(std::ostream& out, std::uint8_t value) {
    out.put(static_cast<char>(value));
}
void writeU16(std::ostream& out, ByteOrder order, std::uint16_t value) {
    writeUnsigned(out, order, value);
}
void writeU32(std::ostream& out, ByteOrder order, std::uint32_t value) {
    writeUnsigned(out, order, value);
}
void writeU64(std::ostream& out, ByteOrder order, std::uint64_t value) {
    writeUnsigned(out, order, value);
}

class TagWriter {
public:
    TagWriter(std::ostream& out, ByteOrder order, const NbtLimits& limits)
        : out_(out), order_(order), limits_(limits) {}

    bool writeNamed(const std::string& name, const NbtTag& tag, std::uint64_t depth) {
        // End cannot be written as a named tag.
        if (tag.type() == NbtTagType::End || depth > limits_.maxDepth) return false;
        writeByte(out_, static_cast<std::uint8_t>(tag.type()));
        // The type byte is already out when an overlong name is refused, so a false return can
        // leave that byte in the stream.
        if (name.size() > std::numeric_limits<std::uint16_t>::max()) return false;
        writeU16(out_, order_, static_cast<std::uint16_t>(name.size()));
        out_.write(name.data(), static_cast<std::streamsize>(name.size()));
        // The payload keeps the name's depth; only entries of lists and compounds go one deeper.
        return out_.good() && writePayload(tag, depth);
    }

private:
    bool writePayload(const NbtTag& tag, std::uint64_t depth) {
        if (depth > limits_.maxDepth) return false;
        switch (tag.type()) {
            case NbtTagType::Byte:
                writeByte(out_, static_cast<std::uint8_t>(tag.byteValue()));
                break;
            case NbtTagType::Short:
                writeU16(out_, order_, static_cast<std::uint16_t>(tag.shortValue()));
                break;
            case NbtTagType::Int:
                writeU32(out_, order_, static_cast<std::uint32_t>(tag.intValue()));
                break;
            case NbtTagType::Long:
                writeU64(out_, order_, static_cast<std::uint64_t>(tag.longValue()));
                break;
            case NbtTagType::Float:
                writeU32(out_, order_, compat::bitCast<std::uint32_t>(tag.floatValue()));
                break;
            case NbtTagType::Double:
                writeU64(out_, order_, compat::bitCast<std::uint64_t>(tag.doubleValue()));
                break;
            case NbtTagType::ByteArray: {
                const auto& bytes = tag.byteArray();
                // Both bounds are checked before the length is written, so a refused array writes
                // nothing of its payload.
                if (bytes.size() > limits_.maxBytes || bytes.size() > kMaxInt32) return false;
                writeU32(out_, order_, static_cast<std::uint32_t>(bytes.size()));
                out_.write(reinterpret_cast<const char*>(bytes.data()),
                           static_cast<std::streamsize>(bytes.size()));
                break;
            }
            case NbtTagType::String: {
                const auto& text = tag.string();
                if (text.size() > std::numeric_limits<std::uint16_t>::max()) return false;
                writeU16(out_, order_, static_cast<std::uint16_t>(text.size()));
                out_.write(text.data(), static_cast<std::streamsize>(text.size()));
                break;
            }
            case NbtTagType::List:
                return writeList(tag, depth);
            case NbtTagType::Compound:
                return writeCompound(tag, depth);
            case NbtTagType::IntArray:
                return writeNumberArray(tag.intArray());
            case NbtTagType::LongArray:
                return writeNumberArray(tag.longArray());
            default:
                return false;
        }
        return out_.good();
    }

    bool writeList(const NbtTag& tag, std::uint64_t depth) {
        const auto& elements = tag.listElements();
        const NbtTagType elementType = tag.listElementType();
        // Lists are held to the same element count the reader would accept.
        if (elements.size() > limits_.maxNodes || elements.size() > kMaxInt32) return false;
        // Mirrors the reader: an End element type is written only for an empty list.
        if (!elements.empty() && elementType == NbtTagType::End) return false;
        writeByte(out_, static_cast<std::uint8_t>(elementType));
        writeU32(out_, order_, static_cast<std::uint32_t>(elements.size()));
        for (const NbtTag& element : elements) {
            // A mismatch is found mid-write, after the header and earlier elements are already in
            // the stream.
            if (element.type() != elementType || !writePayload(element, depth + 1)) return false;
        }
        return out_.good();
    }

    bool writeCompound(const NbtTag& tag, std::uint64_t depth) {
        const auto& entries = tag.compound();
        // The reader charges one unit per entry, so a compound with more than maxNodes entries
        // could not be read back.
        if (entries.size() > limits_.maxNodes) return false;
        for (const auto& [name, value] : entries) {
            if (!writeNamed(name, value, depth + 1)) return false;
        }
        // This zero byte is what readCompound stops at.
        writeByte(out_, 0);
        return out_.good();
    }

    template <typename T>
    bool writeNumberArray(const std::vector<T>& values) {
        using Unsigned = std::make_unsigned_t<T>;
        if (values.size() > limits_.maxNodes || values.size() > limits_.maxBytes / sizeof(T) ||
            values.size() > kMaxInt32)
            return false;
        writeU32(out_, order_, static_cast<std::uint32_t>(values.size()));
        // Each element goes through its unsigned type so that negative values shift as plain bits.
        for (const T value : values) writeUnsigned(out_, order_, static_cast<Unsigned>(value));
        return out_.good();
    }

    std::ostream& out_;
    ByteOrder order_;
    const NbtLimits& limits_;
};

}  // namespace

bool readNamedTag(std::istream& in, std::string& name, NbtTag& tag, ByteOrder order,
                  const NbtLimits& limits) {
    std::uint8_t type = 0;
    // A root of type 0 is refused. Each call makes its own TagReader, so every top-level tag
    // starts with a full budget.
    if (!readByte(in, type) || type == 0 || type > kMaxTagType) return false;
    TagReader reader(in, order, limits);
    return reader.readName(name) && reader.readPayload(type, 0, tag);
}

bool writeNamedTag(std::ostream& out, const std::string& name, const NbtTag& tag, ByteOrder order,
                   const NbtLimits& limits) {
    TagWriter writer(out, order, limits);
    // The final stream check also catches failures after the last payload step.
    return writer.writeNamed(name, tag, 0) && out.good();
}

}  // namespace brix::storage
