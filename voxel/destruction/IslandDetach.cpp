#include "voxel/destruction/IslandDetach.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Instantiate.h"
#include "voxel/VoxelObject.h"
#include "voxel/grid/GridIndex.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace Trelvik {

namespace {

IslandDetach::Tally totals;

/// Keeps a new body's mesh object hidden until the object it left shows its rebuilt mesh, then shows
/// it and sets it moving. It looks after the frame's sequences (where the rebuilt mesh is set) and
/// before the frame is drawn, so both appear in one frame.
class IslandReveal : public engine::Component {
public:
    engine::Ref<VoxelObject> from;
    engine::Ref<VoxelObject> island;
    engine::Ref<engine::GameObject> meshObject;
    std::uint64_t rebuild = 0; ///< the rebuild of `from` that no longer holds the island's cells
    glm::vec3 velocity{0.0f};
    glm::vec3 angularVelocity{0.0f};
    std::function<bool(const VoxelObject&, std::uint64_t)> fromShows;
    std::function<bool(const VoxelObject&)> islandShows;

    void LateUpdate() override { TryReveal(); }

    /// Shows the body once both meshes are in; true when it is done (shown, or nothing left to show).
    bool TryReveal() {
        if (done) return true;
        engine::GameObject* shown = meshObject.Get();
        VoxelObject* body = island.Get();
        if (!shown || !body) {
            done = true;
            engine::Destroy(this);
            return true;
        }
        const VoxelObject* origin = from.Get();
        if (!islandShows(*body) || (origin && !fromShows(*origin, rebuild))) return false;
        shown->SetActive(true);
        if (auto* rb = shown->GetComponent<engine::Rigidbody>()) {
            rb->SetVelocity(velocity);
            rb->SetAngularVelocity(angularVelocity);
        }
        done = true;
        engine::Destroy(this);
        return true;
    }

private:
    bool done = false;
};

} // namespace

void IslandDetach::MeshShown(VoxelObject& shown) {
    std::erase_if(shown.islandReveals, [](engine::Ref<engine::Component>& entry) {
        auto* reveal = dynamic_cast<IslandReveal*>(entry.Get());
        return !reveal || reveal->TryReveal();
    });
}

IslandDetach::Tally IslandDetach::Totals() {
    return totals;
}

void IslandDetach::Detach(VoxelObject& owner) {
    if (!owner.detachIslands || !owner.islandSearch || !owner.islandSearch->HasRemovedCells()) return;
    if (owner.destructionType == VoxelObject::DestructionType::PreCalculatedFragments) {
        // Prepared fragments cover cells on both sides of a cut: a part leaving as a body would
        // show them twice once a fragment of it is released.
        owner.islandSearch->Forget();
        return;
    }
    engine::MeshFilter* filter = owner.meshFiler.Get();
    if (!filter) {
        owner.islandSearch->Forget();
        return;
    }
    // The body that carries the cells: on the mesh object once the object went under physics, or
    // on an object above it that a scene made loose.
    engine::Rigidbody* body = filter->gameObject().GetComponentInParent<engine::Rigidbody>();
    if (body && body->isKinematic()) body = nullptr;
    const bool loose = body != nullptr;
    const auto support = loose ? IslandSearch::Support::LargestPart : IslandSearch::Support::BottomLayer;
    const std::vector<IslandSearch::Island> islands =
        owner.islandSearch->Search(*owner.data, support, owner.activeCells);
    if (islands.empty()) return;

    const glm::ivec3 l = owner.length;
    const float massPerCell = owner.totalMass / static_cast<float>(std::int64_t(l.x) * l.y * l.z);
    float massLeft = body ? body->mass() : 0.0f;
    for (const IslandSearch::Island& island : islands) {
        if (static_cast<int>(island.cells.size()) >= owner.minIslandCells) {
            MakeBody(owner, island, massPerCell);
            massLeft -= massPerCell * static_cast<float>(island.cells.size());
        } else {
            RemoveAsDebris(owner, island);
        }
    }
    // The cells just emptied were the islands' own: nothing the next search needs to start from.
    owner.islandSearch->Forget();
    // Every cell may have left: the rebuild then finds no mesh and removes the object.
    if (body) body->SetMass(std::max(massLeft, 1e-6f));
}

void IslandDetach::MakeBody(VoxelObject& owner, const IslandSearch::Island& island, float massPerCell) {
    engine::Transform& from = owner.meshFiler->transform();
    const glm::ivec3 size = island.max - island.min + 1;
    const std::int64_t volume = std::int64_t(size.x) * size.y * size.z;

    auto& object = owner.gameObject().scene().CreateGameObject(owner.GetName() + " Island");
    // The island's mesh object must come to stand where the cells' box stood in the parent's: the
    // same rotation, moved to the box's lowest corner.
    const glm::vec3 scale = from.lossyScale();
    const engine::Quaternion childRotation = glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0));
    const engine::Quaternion rotation = from.rotation() * glm::inverse(childRotation);
    const glm::vec3 corner = from.TransformPoint(glm::vec3(island.min));
    object.transform().SetRotation(rotation);
    object.transform().SetLocalScale(scale);
    object.transform().SetPosition(corner - rotation * (scale * glm::vec3(-0.5f, 0.5f, 0.5f)));

    auto& piece = object.AddComponent<VoxelObject>();
    piece.buildObject = false;
    piece.path = owner.path;
    piece.debug = owner.debug;
    piece.material = owner.material;
    piece.destructible = owner.destructible;
    piece.destructionType = owner.destructionType;
    piece.detachIslands = owner.detachIslands;
    piece.minIslandCells = owner.minIslandCells;
    piece.relativeSize = owner.relativeSize;
    piece.particle = owner.particle;
    piece.destructionGS = owner.destructionGS;
    piece.destructionSS = owner.destructionSS;
    piece.destructionFNRS = owner.destructionFNRS;
    piece.destructionFRS = owner.destructionFRS;
    piece.destructionPFS = owner.destructionPFS;
    // The same mass per cell as the parent: its own debris and islands weigh what they did there.
    piece.totalMass = massPerCell * static_cast<float>(volume);
    piece.drag = owner.drag;
    piece.angularDrag = owner.angularDrag;
    piece.constraints = owner.constraints;
    piece.interpolation = owner.interpolation;
    piece.collisionMode = owner.collisionMode;
    piece.use32BitInt = owner.use32BitInt;
    piece.generationType = owner.generationType;
    piece.scheduleParallel = owner.scheduleParallel;
    piece.allocator = owner.allocator;
    piece.delayRecalculation = owner.delayRecalculation;
    piece.objectScale = owner.objectScale;
    piece.loadingTime = owner.loadingTime;
    piece.addVoxelCollider = owner.addVoxelCollider;
    piece.collisionScale = owner.collisionScale;
    piece.exportMesh = owner.exportMesh;
    piece.keepsRebuildDataFromStart = false;
    piece.startWithPhysics = true;
    piece.createCollider = true;

    // Its grid is the island's box, copied a row of cells at a time; then the cells leave the
    // parent's grid.
    VoxelArray blocks(static_cast<std::size_t>(volume));
    const Voxel* source = owner.data->Blocks.data();
    Voxel* into = blocks.data();
    const glm::ivec3 parent = owner.length;
    const int layer = parent.x * parent.y;
    const std::vector<int>& cells = island.cells;
    for (std::size_t k = 0; k < cells.size();) {
        const int first = cells[k];
        const glm::ivec3 at = glm::ivec3(first % parent.x, (first % layer) / parent.x, first / layer) - island.min;
        std::size_t run = 1; // the cells that follow it in its row of the box
        while (k + run < cells.size() && cells[k + run] == first + static_cast<int>(run) &&
               at.x + static_cast<int>(run) < size.x)
            ++run;
        std::copy(source + first, source + first + run, into + (at.x + size.x * (at.y + size.y * at.z)));
        k += run;
    }
    owner.TakeOutCells(cells);
    piece.length = size;
    *piece.data = VoxelData(size, std::move(blocks));
    const int n = static_cast<int>(std::min<std::int64_t>(volume, std::numeric_limits<int>::max() / 12));
    piece.arrayLength = {12 * n, 6 * n, 12 * n, 12 * n};
    piece.RecountActiveCells();
    if (piece.isResetable) *piece.dataCopy = VoxelData(size, piece.data->Blocks.Clone());

    engine::MeshFilter& meshHolder = piece.CreateModelChild(object, 0, piece);
    engine::GameObject& meshObject = meshHolder.gameObject();
    meshObject.tag = "OrbitObj"; // hidden at first, so the build's tagging does not see it
    meshObject.SetActive(false);
    piece.FinishModel();
    if (auto* rb = meshObject.GetComponent<engine::Rigidbody>())
        rb->SetMass(massPerCell * static_cast<float>(island.cells.size()));

    const IslandOrigin* parentOrigin = owner.GetComponent<IslandOrigin>();
    object.AddComponent<IslandOrigin>().origin =
        parentOrigin && parentOrigin->origin ? parentOrigin->origin.Get() : &owner;

    // Released with the motion the parent had where the island was.
    auto& reveal = object.AddComponent<IslandReveal>();
    reveal.from = &owner;
    reveal.island = &piece;
    reveal.meshObject = &meshObject;
    reveal.rebuild = owner.meshBuildsStarted + 1; // the rebuild the ending starts next
    reveal.fromShows = [](const VoxelObject& origin, std::uint64_t rebuild) {
        return origin.shownMeshTicket >= rebuild;
    };
    reveal.islandShows = [](const VoxelObject& shown) { return shown.shownMeshTicket >= 1; };
    // A mesh that lands in the frame its build started (inline jobs, no waiting) comes before this
    // new component's first LateUpdate: each of the two meshes asks for the reveal when it shows.
    owner.islandReveals.emplace_back(&reveal);
    piece.islandReveals.emplace_back(&reveal);
    if (engine::Rigidbody* parentBody =
            owner.meshFiler->gameObject().GetComponentInParent<engine::Rigidbody>();
        parentBody && !parentBody->isKinematic()) {
        const glm::vec3 centre = from.TransformPoint(glm::vec3(island.min + island.max) * 0.5f);
        reveal.angularVelocity = parentBody->angularVelocity();
        reveal.velocity = parentBody->velocity() +
                          glm::cross(reveal.angularVelocity, centre - parentBody->worldCenterOfMass());
    }

    totals.islands += 1;
    totals.cells += static_cast<std::int64_t>(island.cells.size());
    if (owner.debug)
        engine::Log::Info("Detached an island of " + std::to_string(island.cells.size()) + " cells", &owner);
}

void IslandDetach::RemoveIslands(VoxelObject& owner) {
    std::vector<engine::GameObject*> doomed;
    for (engine::Component* c : engine::World::Current().AllComponents())
        if (auto* marker = dynamic_cast<IslandOrigin*>(c); marker && marker->origin.Get() == &owner)
            doomed.push_back(&marker->gameObject());
    for (engine::GameObject* island : doomed) engine::Destroy(*island);
}

void IslandDetach::RemoveAsDebris(VoxelObject& owner, const IslandSearch::Island& island) {
    const glm::vec4 colour = owner.data->Blocks[static_cast<std::size_t>(island.cells.front())].color;
    owner.TakeOutCells(island.cells);
    if (!owner.particle) return;
    const glm::vec3 centre =
        owner.meshFiler->transform().TransformPoint(glm::vec3(island.min + island.max) * 0.5f);
    engine::GameObject* effect = engine::Instantiate(owner.particle, centre, engine::Quat::identity);
    if (!effect) return; // the template could not be made; Instantiate has said why
    if (auto* particles = effect->GetComponentInChildren<engine::ParticleSystem>()) {
        particles->main.startColor = colour;
        particles->Clear();
        particles->Play();
    }
    engine::Destroy(*effect, 1.0f);
}

} // namespace Trelvik
