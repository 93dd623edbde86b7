/*
 * Reduces the persistent scene and the active scene to one 64-bit number and prints it with the
 * frame count. A single hasher is passed by reference from scene to object to component, and each
 * value fed in changes the running state. The result therefore depends on the order of the walk as
 * well as on the values, so adding, dropping or reordering a feed changes the hashes.
 */
#include "app/StateHash.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/bombs/ObjectPlacement.h"
#include "managers/Game/GameManager.h"
#include "managers/Level/LevelManager.h"
#include "voxel/VoxelObject.h"
#include "voxel/grid/VoxelData.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string_view>

namespace demolition {

namespace {

/// FNV-1a over the bytes fed to it: small, stable across builds and platforms.
class Fnv64 {
public:
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 1099511628211ull;
        }
    }
    void Int(std::int64_t v) { Bytes(&v, sizeof v); }
    // The length goes in first so that neighbouring texts cannot blend: "ab" then "c" hashes
    // differently from "a" then "bc".
    void Text(std::string_view s) {
        Int(static_cast<std::int64_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    /// A float rounded to 1e-4, so that -0 and 0 (and last-bit noise far below it) hash alike.
    void Rounded(double v) { Int(std::isfinite(v) ? std::llround(v * 1e4) : INT64_MIN); }
    void Rounded(glm::vec3 v) {
        Rounded(v.x);
        Rounded(v.y);
        Rounded(v.z);
    }
    std::uint64_t Value() const { return value; }

private:
    std::uint64_t value = 14695981039346656037ull;
};

void HashObject(Fnv64& h, const engine::GameObject& object) {
    h.Text(object.GetName());
    h.Int(object.activeSelf() ? 1 : 0);
    const engine::Transform& t = object.transform();
    h.Rounded(t.localPosition());
    const glm::quat r = t.localRotation();
    h.Rounded(r.w);
    h.Rounded(glm::vec3(r.x, r.y, r.z));
    h.Rounded(t.localScale());
    // Components are fed in list order with no type tag. A type not matched below adds nothing, so
    // its state can differ without changing the hash.
    for (const auto& component : object.Components()) {
        if (const auto* body = dynamic_cast<const engine::Rigidbody*>(component.get())) {
            h.Rounded(body->velocity());
            h.Rounded(body->angularVelocity());
        } else if (const auto* voxels = dynamic_cast<const Trelvik::VoxelObject*>(component.get())) {
            const Trelvik::VoxelData& data = voxels->Data();
            h.Int(data.Size.x);
            h.Int(data.Size.y);
            h.Int(data.Size.z);
            std::int64_t active = 0;
            // Only active cells are fed, by index, and their count closes the list: with cells 2
            // and 5 active the hasher gets 2, 5, 2.
            for (std::size_t i = 0; i < data.Blocks.size(); ++i)
                if (data.Blocks[i].active) {
                    h.Int(static_cast<std::int64_t>(i));
                    ++active;
                }
            h.Int(active);
        } else if (const auto* bombs = dynamic_cast<const ObjectPlacement*>(component.get())) {
            h.Int(bombs->bombCount);
        } else if (const auto* game = dynamic_cast<const Brindle::Managers::Game::GameManager*>(component.get())) {
            h.Int(game->GetPlayerGold());
        } else if (const auto* levels =
                       dynamic_cast<const Brindle::Managers::Level::LevelManager*>(component.get())) {
            h.Int(levels->CurrentLevelIndex);
        }
    }
}

void HashScene(Fnv64& h, const engine::Scene& scene) {
    h.Text(scene.name());
    for (const auto& object : scene.Objects())
        if (object) HashObject(h, *object);
}

} // namespace

std::uint64_t HashState(engine::World& world) {
    Fnv64 h;
    HashScene(h, world.PersistentScene());
    HashScene(h, world.ActiveScene());
    return h.Value();
}

std::string StateLine(std::uint64_t hash) {
    // The longest line fits: 13 characters, up to 20 for the frame, 6 for " hash " and 16 digits
    // make 55 plus the terminator.
    char text[64];
    std::snprintf(text, sizeof text, "state: frame %ld hash %016llx", engine::Time::frameCount,
                  static_cast<unsigned long long>(hash));
    return text;
}

void StateHashService::EndFrame(engine::World& world) {
    // Testing `every > 0` first keeps zero out of the modulo, so zero or a negative interval
    // prints nothing.
    if (every > 0 && engine::Time::frameCount % every == 0) std::cout << StateLine(HashState(world)) << '\n';
}

} // namespace demolition
