#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace brix::storage {

// Named Binary Tag data: a typed tree read from and written to byte streams.
enum class NbtTagType : std::uint8_t {
    End = 0,
    Byte = 1,
    Short = 2,
    Int = 3,
    Long = 4,
    Float = 5,
    Double = 6,
    ByteArray = 7,
    String = 8,
    List = 9,
    Compound = 10,
    IntArray = 11,
    LongArray = 12,
};

enum class ByteOrder { LittleEndian, BigEndian };

// Bounds every read and write so that hostile data cannot make the codec
// recurse or allocate without bound.
struct NbtLimits {
    std::uint64_t maxDepth = 0;  // the root's payload is depth 0
    std::uint64_t maxNodes = 0;  // list elements + compound entries + array elements
    std::uint64_t maxBytes = 0;  // largest array payload in bytes
};

class NbtTag;

// Compound entries ordered by unsigned byte-wise comparison of their names,
// which is how std::string compares.
using NbtCompound = std::map<std::string, NbtTag>;

// One value of any tag type. A default tag has type End. Only the payload of
// the tag's own type is stored; the accessors of other types give zero or an
// empty container. Keeping one payload instead of one member per type keeps a
// tag small, which matters for trees of a million nodes.
class NbtTag {
public:
    NbtTag() = default;

    static NbtTag ofByte(std::int8_t value) { return of(value); }
    static NbtTag ofShort(std::int16_t value) { return of(value); }
    static NbtTag ofInt(std::int32_t value) { return of(value); }
    static NbtTag ofLong(std::int64_t value) { return of(value); }
    static NbtTag ofFloat(float value) { return of(value); }
    static NbtTag ofDouble(double value) { return of(value); }
    static NbtTag ofByteArray(std::vector<std::int8_t> bytes) { return of(std::move(bytes)); }
    static NbtTag ofString(std::string text) { return of(std::move(text)); }
    static NbtTag ofList(NbtTagType elementType, std::vector<NbtTag> elements) {
        return of(List{elementType, std::move(elements)});
    }
    static NbtTag ofCompound(NbtCompound entries) { return of(std::move(entries)); }
    static NbtTag ofIntArray(std::vector<std::int32_t> values) { return of(std::move(values)); }
    static NbtTag ofLongArray(std::vector<std::int64_t> values) { return of(std::move(values)); }

    NbtTagType type() const { return static_cast<NbtTagType>(payload_.index()); }

    std::int8_t byteValue() const { return get<std::int8_t>(); }
    std::int16_t shortValue() const { return get<std::int16_t>(); }
    std::int32_t intValue() const { return get<std::int32_t>(); }
    std::int64_t longValue() const { return get<std::int64_t>(); }
    float floatValue() const { return get<float>(); }
    double doubleValue() const { return get<double>(); }
    const std::vector<std::int8_t>& byteArray() const { return ref<std::vector<std::int8_t>>(); }
    const std::string& string() const { return ref<std::string>(); }
    NbtTagType listElementType() const { return ref<List>().elementType; }
    const std::vector<NbtTag>& listElements() const { return ref<List>().elements; }
    const NbtCompound& compound() const { return ref<NbtCompound>(); }
    const std::vector<std::int32_t>& intArray() const { return ref<std::vector<std::int32_t>>(); }
    const std::vector<std::int64_t>& longArray() const { return ref<std::vector<std::int64_t>>(); }

    // The child of a Compound with exactly this name and type, or null.
    const NbtTag* find(const std::string& name, NbtTagType type) const;

    // Mutable access for building and reading trees; each first makes the tag
    // of that type when it is not.
    std::vector<std::int8_t>& mutableByteArray();
    std::string& mutableString();
    std::vector<NbtTag>& mutableListElements(NbtTagType elementType);
    NbtCompound& mutableCompound();
    std::vector<std::int32_t>& mutableIntArray();
    std::vector<std::int64_t>& mutableLongArray();

    friend bool operator==(const NbtTag&, const NbtTag&);

private:
    struct List {
        NbtTagType elementType = NbtTagType::End;
        std::vector<NbtTag> elements;
        friend bool operator==(const List&, const List&) = default;
    };
    // Alternative index == NbtTagType value.
    using Payload =
        std::variant<std::monostate, std::int8_t, std::int16_t, std::int32_t, std::int64_t, float,
                     double, std::vector<std::int8_t>, std::string, List, NbtCompound,
                     std::vector<std::int32_t>, std::vector<std::int64_t>>;

    template <typename T>
    static NbtTag of(T value) {
        NbtTag tag;
        tag.payload_.template emplace<T>(std::move(value));
        return tag;
    }
    template <typename T>
    T get() const {
        const T* value = std::get_if<T>(&payload_);
        return value ? *value : T{};
    }
    // The payload of type T, or an empty one when the tag holds another type.
    template <typename T>
    const T& ref() const {
        static const T empty{};
        const T* value = std::get_if<T>(&payload_);
        return value ? *value : empty;
    }
    template <typename T>
    T& mutableAs() {
        if (!std::holds_alternative<T>(payload_)) payload_.template emplace<T>();
        return std::get<T>(payload_);
    }

    Payload payload_;
};

// Reads one root tag: type byte, name, payload. False on malformed or
// truncated data or when a limit is exceeded; the tag may then hold a
// partial tree.
bool readNamedTag(std::istream& in, std::string& name, NbtTag& tag, ByteOrder order,
                  const NbtLimits& limits);

// Writes one root tag. False when the tree breaks a limit or the stream fails.
bool writeNamedTag(std::ostream& out, const std::string& name, const NbtTag& tag, ByteOrder order,
                   const NbtLimits& limits);

}  // namespace brix::storage
