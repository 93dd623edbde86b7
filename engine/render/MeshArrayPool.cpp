/*
 * Recycles large vectors through one process-wide pool behind a single mutex. Give puts an array
 * on the shelf of its element type with a fresh tick, and Take searches that shelf for a fitting
 * capacity and removes what it hands out, so an array is either in the pool or with a caller. The
 * byte count of all shelves has to change with every insertion and removal, because Give decides
 * by it what to evict. A mesh from NewMesh feeds its arrays back through its deleter, and a scene
 * change empties the shelves.
 */
#include "engine/render/MeshArrayPool.h"

#include "engine/core/World.h"
#include "engine/render/Mesh.h"
#include "engine/render/PackedMesh.h"

#include <algorithm>
#include <mutex>
#include <tuple>

namespace engine {

namespace {

/// The kept arrays of one element type, each with the tick it was given at (the oldest go first).
template <class T> struct Shelf {
    // Runs parallel to `ticks`: index k in both is the same array, so the two are pushed and
    // erased together.
    std::vector<std::vector<T>> arrays;
    std::vector<std::uint64_t> ticks;
};

struct PoolState {
    std::mutex mutex;
    // Take and Give pick a shelf by type, so an element type may appear once only. EvictOldest
    // goes by position, so a new shelf also needs a line in both of its lists.
    std::tuple<Shelf<glm::vec2>, Shelf<glm::vec3>, Shelf<glm::vec4>, Shelf<std::uint32_t>,
               Shelf<PackedMesh::Vertex>, Shelf<std::uint16_t>>
        shelves;
    std::size_t held = 0;
    // One counter for all shelves, so that ages compare across element types.
    std::uint64_t tick = 0;
};

PoolState& State() {
    static PoolState state;
    return state;
}

// Counts capacity, not size: resizing within the capacity leaves it unchanged, so what is
// subtracted from `held` later equals what was added.
template <class T> std::size_t BytesOf(const std::vector<T>& values) {
    return values.capacity() * sizeof(T);
}

/// Moves the oldest array of any shelf into `evicted`; false when every shelf is empty.
template <class Evicted> bool EvictOldest(PoolState& s, Evicted& evicted) {
    std::uint64_t oldest = ~std::uint64_t(0);
    int shelfOf = -1;
    std::size_t at = 0;
    auto look = [&](auto& shelf, int index) {
        for (std::size_t k = 0; k < shelf.ticks.size(); ++k) {
            if (shelf.ticks[k] < oldest) {
                oldest = shelf.ticks[k];
                shelfOf = index;
                at = k;
            }
        }
    };
    look(std::get<0>(s.shelves), 0);
    look(std::get<1>(s.shelves), 1);
    look(std::get<2>(s.shelves), 2);
    look(std::get<3>(s.shelves), 3);
    look(std::get<4>(s.shelves), 4);
    look(std::get<5>(s.shelves), 5);
    if (shelfOf < 0) return false;
    auto take = [&](auto& shelf) {
        // Must come before the move, which leaves the array without its capacity.
        s.held -= BytesOf(shelf.arrays[at]);
        // The void pointer still remembers how to destroy its vector, so one list can carry every
        // element type and the caller decides when the memory is freed.
        evicted.emplace_back(
            std::make_shared<std::decay_t<decltype(shelf.arrays[at])>>(std::move(shelf.arrays[at])));
        shelf.arrays.erase(shelf.arrays.begin() + static_cast<std::ptrdiff_t>(at));
        shelf.ticks.erase(shelf.ticks.begin() + static_cast<std::ptrdiff_t>(at));
    };
    if (shelfOf == 0) take(std::get<0>(s.shelves));
    if (shelfOf == 1) take(std::get<1>(s.shelves));
    if (shelfOf == 2) take(std::get<2>(s.shelves));
    if (shelfOf == 3) take(std::get<3>(s.shelves));
    if (shelfOf == 4) take(std::get<4>(s.shelves));
    if (shelfOf == 5) take(std::get<5>(s.shelves));
    return true;
}

// The pool is let go with the level that used it: the next level's meshes are of other sizes.
const bool releasedAtSceneChange = (World::AddSceneChangeRelease(&MeshArrayPool::ReleaseAll), true);

} // namespace

template <class T> std::vector<T> MeshArrayPool::Take(std::size_t count) {
    (void)releasedAtSceneChange;
    if (count * sizeof(T) >= MinBytes) {
        PoolState& s = State();
        // Declared outside the locked block, so the resize below runs without holding up other
        // threads.
        std::vector<T> found;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            auto& shelf = std::get<Shelf<T>>(s.shelves);
            // The tightest fit that is not more than about twice the need.
            std::size_t best = shelf.arrays.size();
            for (std::size_t k = 0; k < shelf.arrays.size(); ++k) {
                const std::size_t room = shelf.arrays[k].capacity();
                // For a count of 10000, capacities from 10000 to 20001 pass; 20002 halves to 10001
                // and is refused.
                if (room < count || room / 2 > count) continue;
                if (best == shelf.arrays.size() || room < shelf.arrays[best].capacity()) best = k;
            }
            if (best != shelf.arrays.size()) {
                found = std::move(shelf.arrays[best]);
                shelf.arrays.erase(shelf.arrays.begin() + static_cast<std::ptrdiff_t>(best));
                shelf.ticks.erase(shelf.ticks.begin() + static_cast<std::ptrdiff_t>(best));
                s.held -= BytesOf(found);
            }
        }
        // An unfilled `found` has capacity 0 and falls through, as count is above zero here.
        // Otherwise the resize stays within the capacity and does not reallocate.
        if (found.capacity() >= count) {
            // Only the part past its last size is zeroed; the caller overwrites it all anyway.
            found.resize(count);
            return found;
        }
        // Room for a rebuild a little larger than this build (a blast opens new faces), which then
        // finds this array instead of fresh pages.
        std::vector<T> fresh;
        // For 80000 elements this reserves 90000, which once given back serves requests from 45000
        // to 90000.
        fresh.reserve(count + count / 8);
        fresh.resize(count);
        return fresh;
    }
    return std::vector<T>(count);
}

template <class T> void MeshArrayPool::Give(std::vector<T>&& values) {
    // Taking the array over first empties the caller's vector on every path, including the early
    // return.
    std::vector<T> array = std::move(values);
    const std::size_t bytes = BytesOf(array);
    if (bytes < MinBytes || bytes > MaxHeldBytes) return; // freed here
    PoolState& s = State();
    std::vector<std::shared_ptr<void>> evicted; // freed after the lock is let go
    std::lock_guard<std::mutex> lock(s.mutex);
    // Ends with enough room, since `bytes` alone fits the limit and empty shelves mean `held` is
    // 0.
    while (s.held + bytes > MaxHeldBytes && EvictOldest(s, evicted)) {
    }
    auto& shelf = std::get<Shelf<T>>(s.shelves);
    shelf.arrays.push_back(std::move(array));
    shelf.ticks.push_back(++s.tick);
    s.held += bytes;
}

std::shared_ptr<Mesh> MeshArrayPool::NewMesh() {
    return std::shared_ptr<Mesh>(new Mesh(), [](Mesh* mesh) {
        Give(std::move(mesh->vertices));
        Give(std::move(mesh->indices));
        Give(std::move(mesh->colors));
        Give(std::move(mesh->uvs));
        Give(std::move(mesh->normals));
        Give(std::move(mesh->quadColors));
        // The packed arrays are taken only while this mesh is their sole owner; another holder may
        // still be reading them.
        if (mesh->packedForm && mesh->packedForm.use_count() == 1) GivePacked(std::move(*mesh->packedForm));
        delete mesh;
    });
}

PackedMesh MeshArrayPool::TakePacked(std::size_t vertices, std::size_t indices) {
    PackedMesh packed;
    packed.vertices = Take<PackedMesh::Vertex>(vertices);
    packed.indices = Take<std::uint16_t>(indices);
    return packed;
}

void MeshArrayPool::GivePacked(PackedMesh&& packed) {
    Give(std::move(packed.vertices));
    Give(std::move(packed.indices));
}

void MeshArrayPool::ReleaseAll() {
    PoolState& s = State();
    std::vector<std::shared_ptr<void>> evicted;
    std::lock_guard<std::mutex> lock(s.mutex);
    // Arrays out with callers are untouched and may be given back later. `evicted` outlives the
    // lock, so the freeing happens after it is released.
    while (EvictOldest(s, evicted)) {
    }
}

std::size_t MeshArrayPool::HeldBytes() {
    PoolState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.held;
}

// The template bodies live in this file, so other files can link only to the types listed here. A
// new element type needs a Take, a Give and a shelf.
template std::vector<glm::vec2> MeshArrayPool::Take<glm::vec2>(std::size_t);
template std::vector<glm::vec3> MeshArrayPool::Take<glm::vec3>(std::size_t);
template std::vector<glm::vec4> MeshArrayPool::Take<glm::vec4>(std::size_t);
template std::vector<std::uint32_t> MeshArrayPool::Take<std::uint32_t>(std::size_t);
template std::vector<PackedMesh::Vertex> MeshArrayPool::Take<PackedMesh::Vertex>(std::size_t);
template std::vector<std::uint16_t> MeshArrayPool::Take<std::uint16_t>(std::size_t);
template void MeshArrayPool::Give<PackedMesh::Vertex>(std::vector<PackedMesh::Vertex>&&);
template void MeshArrayPool::Give<std::uint16_t>(std::vector<std::uint16_t>&&);
template void MeshArrayPool::Give<glm::vec2>(std::vector<glm::vec2>&&);
template void MeshArrayPool::Give<glm::vec3>(std::vector<glm::vec3>&&);
template void MeshArrayPool::Give<glm::vec4>(std::vector<glm::vec4>&&);
template void MeshArrayPool::Give<std::uint32_t>(std::vector<std::uint32_t>&&);

} // namespace engine
