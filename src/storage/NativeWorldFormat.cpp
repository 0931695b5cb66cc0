// The native world file: the seed and whether the world was generated, the
// spawn, the player's position and hotbar, and every block written since the
// world was generated. Blocks themselves are not stored; loading regenerates
// the world and replays the writes.

#include "storage/NativeWorldFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/GameState.h"
#include "internal/NumberCompat.h"
#include "storage/FileIo.h"
#include "storage/LevelStorage.h"

namespace brix::storage {

namespace {

using game::BlockChanges;
using game::Inventory;
using game::InventorySlot;
using game::SavedWorld;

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
            result = compat::floatingFromChars(token->data(), end, out);
        else
            result = std::from_chars(token->data(), end, out);
        return result.ec == std::errc() && result.ptr == end;
    }

private:
    std::streambuf* buffer_;
    std::string token_;
};

// Reads and checks a whole native file; nothing, with what was wrong in why,
// when it does not hold a world.
std::optional<SavedWorld> parseNativeWorld(std::istream& in, std::string& why) {
    TokenReader tokens(in);
    SavedWorld world;
    const auto fail = [&why](std::string text) -> std::optional<SavedWorld> {
        why = std::move(text);
        return std::nullopt;
    };
    const auto badEntry = [&fail](std::string_view key) {
        return fail("bad or missing \"" + std::string(key) + "\" entry");
    };

    std::int32_t version = 0;
    if (!tokens.expect(kNativeMagic)) return fail("not a native world file");
    if (!tokens.number(version) || (version != 1 && version != 2))
        return fail("unknown native format version");

    std::int32_t generated = 0;
    if (!tokens.expect("generated") || !tokens.number(generated)) return badEntry("generated");
    world.generated = generated != 0;
    if (!tokens.expect("seed") || !tokens.number(world.seed)) return badEntry("seed");
    if (!tokens.expect("spawn") || !tokens.number(world.spawn.x) || !tokens.number(world.spawn.y) ||
        !tokens.number(world.spawn.z))
        return badEntry("spawn");
    if (!tokens.expect("player") || !tokens.number(world.player.x) ||
        !tokens.number(world.player.y) || !tokens.number(world.player.z))
        return badEntry("player");
    if (!tokens.expect("selected") || !tokens.number(world.selected)) return badEntry("selected");

    if (version == 1) {
        // The first version kept only the ids of the hotbar.
        if (!tokens.expect("hotbar")) return badEntry("hotbar");
        for (InventorySlot& slot : world.slots) {
            if (!tokens.number(slot.id)) return badEntry("hotbar");
            slot.count = 1;
            slot.data = 0;
        }
    } else {
        if (!tokens.expect("inventory")) return badEntry("inventory");
        for (InventorySlot& slot : world.slots) {
            if (!tokens.number(slot.id) || !tokens.number(slot.count) || !tokens.number(slot.data))
                return badEntry("inventory");
            if (slot.id < 0 || slot.count < 0 || slot.data < 0)
                return fail("negative value in the inventory");
        }
    }

    std::uint64_t count = 0;
    if (!tokens.expect("changes") || !tokens.number(count)) return badEntry("changes");
    if (count > kNativeMaxChanges) return fail("more changes than the world has cells");
    // Entries are added as they are read, never reserved from the count.
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint32_t key = 0;
        Block block;
        if (!tokens.number(key) || !tokens.number(block.id) || !tokens.number(block.data))
            return fail("the change list ends early or holds a bad entry");
        world.changes.set(key, block);
    }
    // Whatever follows the last entry is not read.
    return world;
}

// The version 2 inventory line cannot hold negative values. Slots can only
// hold them when they came from a version 1 hotbar, which keeps ids alone
// (count 1, data 0): such a hotbar is written in the version 1 form again, so
// that the file loads to the same state.
bool needsVersionOneHotbar(const Inventory& inventory) {
    bool negative = false;
    for (int i = 0; i < Inventory::kSlots; ++i) {
        const InventorySlot& slot = inventory.slot(i);
        if (slot.count != 1 || slot.data != 0) return false;
        negative = negative || slot.id < 0;
    }
    return negative;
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
            result = compat::floatingToChars(digits, digits + sizeof digits, value, 17);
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

bool readNativeWorld(game::GameState& state, std::istream& in, std::string* whyNot) {
    std::string why;
    auto file = parseNativeWorld(in, why);
    if (!file) {
        if (whyNot) *whyNot = std::move(why);
        return false;
    }
    state.loadSaved(std::move(*file));
    return true;
}

bool writeNativeWorld(const game::GameState& state, std::ostream& out) {
    {
        LineWriter line(out);
        const Inventory& inventory = state.player().inventory();
        const bool hotbar = needsVersionOneHotbar(inventory);
        line.word(kNativeMagic).space().number(hotbar ? 1 : kNativeVersion).endLine();
        line.word("generated ").number(state.isGenerated() ? 1 : 0).endLine();
        line.word("seed ").number(state.seed()).endLine();
        const BlockPos spawn = state.getSpawn();
        line.word("spawn ").number(spawn.x).space().number(spawn.y).space().number(spawn.z);
        line.endLine();
        const Vec3& position = state.player().position();
        line.word("player ").number(position.x).space().number(position.y).space();
        line.number(position.z).endLine();
        line.word("selected ").number(inventory.selected()).endLine();
        line.word(hotbar ? "hotbar" : "inventory");
        for (int i = 0; i < Inventory::kSlots; ++i) {
            const InventorySlot& slot = inventory.slot(i);
            if (hotbar) {
                line.space().number(slot.id);
            } else {
                // Negative values cannot be loaded from this form; no part of
                // the game makes them but a version 1 hotbar.
                line.space().number(std::max(slot.id, 0)).space().number(std::max(slot.count, 0));
                line.space().number(std::max(slot.data, 0));
            }
        }
        line.endLine();
        const BlockChanges& changes = state.changes();
        line.word("changes ").number(static_cast<std::uint64_t>(changes.size())).endLine();
        // In key order, so that the same state always gives the same file.
        changes.forEachInKeyOrder([&line](std::uint32_t key, const Block& block) {
            line.number(key).space().number(block.id).space().number(block.data).endLine();
        });
    }
    out.flush();
    return out.good();
}

bool readNativeWorld(game::GameState& state, const std::filesystem::path& path) {
    return LegacyLevelStorage().load(state, path).ok();
}

bool writeNativeWorld(const game::GameState& state, const std::filesystem::path& path) {
    return LegacyLevelStorage().save(state, path).ok();
}

StorageResult LegacyLevelStorage::load(game::GameState& state, const std::filesystem::path& path) {
    std::error_code error;
    auto file = InputFile::open(path, error);
    if (!file) return StorageResult::failure(StorageStep::Open, error);
    // Its 64 KiB buffer goes on the heap: a small thread or WebAssembly
    // stack would not hold it.
    const auto buffer = std::make_unique<InputFileBuf>(*file);
    std::istream in(buffer.get());
    std::string why;
    if (readNativeWorld(state, in, &why)) return {};
    // A read error ends the input like the end of the file does.
    if (file->error()) return StorageResult::failure(StorageStep::Read, file->error());
    return StorageResult::parseFailure(why);
}

StorageResult LegacyLevelStorage::save(const game::GameState& state,
                                       const std::filesystem::path& path) {
    AtomicFileWriter writer;
    if (auto opened = writer.open(path); !opened) return opened;
    // A failed write shows in the stream's state, which commit() reports.
    writeNativeWorld(state, writer.stream());
    return writer.commit();
}

}  // namespace brix::storage
