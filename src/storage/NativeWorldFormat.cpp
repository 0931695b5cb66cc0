// The native world file: the seed and whether the world was generated, the
// spawn, the player's position and hotbar, and every block written since the
// world was generated. Blocks themselves are not stored; loading regenerates
// the world and replays the writes.

#include "storage/NativeWorldFormat.h"

#include <array>
#include <charconv>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>

#include "game/GameState.h"
#include "storage/FileIo.h"

namespace brix::game {

namespace {

using storage::kNativeMagic;
using storage::kNativeMaxChanges;
using storage::kNativeVersion;

// No valid token comes near this length; a longer one ends the read instead
// of growing without bound.
constexpr std::size_t kMaxTokenLength = 4096;

bool isSpace(int ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

// Whitespace-separated tokens of a stream. Line breaks carry no meaning.
class TokenReader {
public:
    explicit TokenReader(std::istream& in) : buffer_(in.rdbuf()) {}

    // The next token; nothing at the end of the input or for an overlong one.
    std::optional<std::string_view> next() {
        if (!buffer_) return std::nullopt;
        using Traits = std::char_traits<char>;
        auto ch = buffer_->sgetc();
        while (ch != Traits::eof() && isSpace(ch)) ch = buffer_->snextc();
        if (ch == Traits::eof()) return std::nullopt;
        token_.clear();
        while (ch != Traits::eof() && !isSpace(ch)) {
            if (token_.size() == kMaxTokenLength) return std::nullopt;
            token_.push_back(Traits::to_char_type(ch));
            ch = buffer_->snextc();
        }
        return std::string_view(token_);
    }

    bool expect(std::string_view word) {
        const auto token = next();
        return token && *token == word;
    }

    // A whole token as a number of type T; a leading '+' is allowed.
    template <typename T>
    bool number(T& out) {
        auto token = next();
        if (!token) return false;
        if (token->size() > 1 && token->front() == '+' && token->at(1) != '-')
            token->remove_prefix(1);
        const char* end = token->data() + token->size();
        std::from_chars_result result;
        if constexpr (std::is_floating_point_v<T>)
            result = std::from_chars(token->data(), end, out, std::chars_format::general);
        else
            result = std::from_chars(token->data(), end, out);
        return result.ec == std::errc() && result.ptr == end;
    }

private:
    std::streambuf* buffer_;
    std::string token_;
};

// Everything a native file holds, read and checked before any of it is used.
struct NativeWorld {
    bool generated = false;
    std::uint32_t seed = 0;
    BlockPos spawn;
    Vec3 player;
    std::int32_t selected = 0;
    std::array<InventorySlot, Inventory::kSlots> slots{};
    BlockChanges changes;
};

std::optional<NativeWorld> parseNativeWorld(std::istream& in) {
    TokenReader tokens(in);
    NativeWorld world;
    std::int32_t version = 0;
    if (!tokens.expect(kNativeMagic) || !tokens.number(version) || (version != 1 && version != 2))
        return std::nullopt;

    std::int32_t generated = 0;
    if (!tokens.expect("generated") || !tokens.number(generated)) return std::nullopt;
    world.generated = generated != 0;
    if (!tokens.expect("seed") || !tokens.number(world.seed)) return std::nullopt;
    if (!tokens.expect("spawn") || !tokens.number(world.spawn.x) || !tokens.number(world.spawn.y) ||
        !tokens.number(world.spawn.z))
        return std::nullopt;
    if (!tokens.expect("player") || !tokens.number(world.player.x) ||
        !tokens.number(world.player.y) || !tokens.number(world.player.z))
        return std::nullopt;
    if (!tokens.expect("selected") || !tokens.number(world.selected)) return std::nullopt;

    if (version == 1) {
        // The first version kept only the ids of the hotbar.
        if (!tokens.expect("hotbar")) return std::nullopt;
        for (InventorySlot& slot : world.slots) {
            if (!tokens.number(slot.id)) return std::nullopt;
            slot.count = 1;
            slot.data = 0;
        }
    } else {
        if (!tokens.expect("inventory")) return std::nullopt;
        for (InventorySlot& slot : world.slots) {
            if (!tokens.number(slot.id) || !tokens.number(slot.count) || !tokens.number(slot.data))
                return std::nullopt;
            if (slot.id < 0 || slot.count < 0 || slot.data < 0) return std::nullopt;
        }
    }

    std::uint64_t count = 0;
    if (!tokens.expect("changes") || !tokens.number(count) || count > kNativeMaxChanges)
        return std::nullopt;
    // Entries are added as they are read, never reserved from the count.
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint32_t key = 0;
        Block block;
        if (!tokens.number(key) || !tokens.number(block.id) || !tokens.number(block.data))
            return std::nullopt;
        world.changes.set(key, block);
    }
    // Whatever follows the last entry is not read.
    return world;
}

// Collects output text and hands it to the stream in large pieces.
class LineWriter {
public:
    explicit LineWriter(std::ostream& out) : out_(out) {}
    ~LineWriter() { flush(); }

    LineWriter& word(std::string_view text) {
        text_.append(text);
        return *this;
    }
    template <typename T>
    LineWriter& number(T value) {
        char digits[32];
        std::to_chars_result result;
        if constexpr (std::is_floating_point_v<T>)
            result = std::to_chars(digits, digits + sizeof digits, value,
                                   std::chars_format::general, 17);
        else
            result = std::to_chars(digits, digits + sizeof digits, value);
        text_.append(digits, result.ptr);
        return *this;
    }
    LineWriter& space() { return word(" "); }
    LineWriter& endLine() {
        text_.push_back('\n');
        if (text_.size() >= kFlushSize) flush();
        return *this;
    }
    void flush() {
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }

private:
    static constexpr std::size_t kFlushSize = 64 * 1024;
    std::ostream& out_;
    std::string text_;
};

}  // namespace

bool GameState::readNativeWorld(std::istream& in) {
    auto file = parseNativeWorld(in);
    if (!file) return false;

    if (file->generated) {
        newWorld(file->seed);
    } else {
        seed_ = file->seed;
        generated_ = false;
        world_.clear();
        changes_.clear();
        checkpoint_.reset();
        player_.inventory().reset();
    }
    spawn_ = file->spawn;
    player_.setPosition(file->player);
    player_.setVelocity({});
    player_.setOnGround(false);
    for (int i = 0; i < Inventory::kSlots; ++i)
        player_.inventory().slot(i) = file->slots[static_cast<std::size_t>(i)];
    player_.inventory().select(file->selected);

    changes_ = std::move(file->changes);
    changes_.forEach([this](std::uint32_t key, const Block& block) {
        // Key bits above the game area are ignored for placing; the entry
        // keeps its key.
        const auto x = static_cast<std::int32_t>(key & 0xFF);
        const auto z = static_cast<std::int32_t>((key >> 8) & 0xFF);
        const auto y = static_cast<std::int32_t>((key >> 16) & 0x7F);
        world_.setBlock({x, y, z}, block);
    });
    // A freshly generated world without edits already has its light.
    if (!generated_ || !changes_.empty()) lightEngine_.rebuild(world_);
    touchAllColumns();
    cameraPos_ = player_.position();
    return true;
}

bool GameState::writeNativeWorld(std::ostream& out) const {
    {
        LineWriter line(out);
        line.word(kNativeMagic).space().number(kNativeVersion).endLine();
        line.word("generated ").number(generated_ ? 1 : 0).endLine();
        line.word("seed ").number(seed_).endLine();
        line.word("spawn ").number(spawn_.x).space().number(spawn_.y).space().number(spawn_.z);
        line.endLine();
        const Vec3& position = player_.position();
        line.word("player ").number(position.x).space().number(position.y).space();
        line.number(position.z).endLine();
        line.word("selected ").number(player_.inventory().selected()).endLine();
        line.word("inventory");
        for (int i = 0; i < Inventory::kSlots; ++i) {
            const InventorySlot& slot = player_.inventory().slot(i);
            line.space().number(slot.id).space().number(slot.count).space().number(slot.data);
        }
        line.endLine();
        line.word("changes ").number(static_cast<std::uint64_t>(changes_.size())).endLine();
        changes_.forEach([&line](std::uint32_t key, const Block& block) {
            line.number(key).space().number(block.id).space().number(block.data).endLine();
        });
    }
    out.flush();
    return out.good();
}

bool GameState::readNativeWorld(const std::filesystem::path& path) {
    auto file = storage::InputFile::open(path);
    if (!file) return false;
    storage::InputFileBuf buffer(*file);
    std::istream in(&buffer);
    return readNativeWorld(in);
}

bool GameState::writeNativeWorld(const std::filesystem::path& path) const {
    storage::AtomicFileWriter writer;
    return writer.open(path) && writeNativeWorld(writer.stream()) && writer.commit();
}

}  // namespace brix::game
