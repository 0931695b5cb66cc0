/*
 * Holds the state of the box-shaped bodies that collision moves: the feet position, the velocity,
 * a fixed width and height, and an onGround flag. boundingBox is derived from these on every call,
 * so setPosition moves the box at once. Player fixes the size at 0.6 by 1.8 and adds the
 * inventory.
 */
#pragma once

#include <cstdint>

#include "game/Inventory.h"
#include "world/Types.h"

namespace brix::game {

struct BoundingBox {
    double minX = 0, minY = 0, minZ = 0;
    double maxX = 0, maxY = 0, maxZ = 0;
};

// A box-shaped body; position is the centre of its bottom face (the feet).
class Entity {
public:
    Entity(std::int32_t id, double width, double height)
        : id_(id), width_(width), height_(height) {}
    virtual ~Entity() = default;

    std::int32_t id() const { return id_; }
    Vec3& position() { return position_; }
    const Vec3& position() const { return position_; }
    void setPosition(const Vec3& position) { position_ = position; }
    Vec3& velocity() { return velocity_; }
    const Vec3& velocity() const { return velocity_; }
    void setVelocity(const Vec3& velocity) { velocity_ = velocity; }
    double width() const { return width_; }
    double height() const { return height_; }
    bool onGround() const { return onGround_; }
    void setOnGround(bool onGround) { onGround_ = onGround; }

    // The width is split evenly about x and z, but the height rises only from the feet: at (10,
    // 64, 5) a player's box spans x 9.7 to 10.3, y 64 to 65.8 and z 4.7 to 5.3.
    BoundingBox boundingBox() const {
        const double half = width_ / 2;
        return {position_.x - half, position_.y,           position_.z - half,
                position_.x + half, position_.y + height_, position_.z + half};
    }

private:
    std::int32_t id_;
    Vec3 position_{};
    Vec3 velocity_{};
    double width_;
    double height_;
    bool onGround_ = false;
};

// The one kind of entity: a 0.6 x 1.8 body carrying the hotbar.
class Player : public Entity {
public:
    explicit Player(std::int32_t id) : Entity(id, 0.6, 1.8) {}
    ~Player() override = default;

    Inventory& inventory() { return inventory_; }
    const Inventory& inventory() const { return inventory_; }

private:
    Inventory inventory_;
};

}  // namespace brix::game
