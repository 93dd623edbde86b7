#include "voxel/fragments/PreparedFragments.h"

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "voxel/VoxelObject.h"
#include "voxel/grid/VoxelData.h"
#include "voxel/fragments/FragmentPartition.h"
#include "voxel/mesh/GridConversion.h"
#include "voxel/fragments/VoxelFragment.h"
#include "voxel/grid/GridIndex.h"

#include <algorithm>
#include <utility>

namespace Trelvik {

void PreparedFragments::Precalculate(VoxelObject& owner, int modelIndex) {
    const std::string name = FragmentFile::PathFor(owner.path, modelIndex);
    // A path without ".vox" would name the model itself as its fragment file: carve instead.
    if (FragmentFile::HasOwnName(owner.path) && engine::Assets::Exists(name))
        Process(owner, engine::Assets::ReadText(name), name);
    else {
        // The line above the carving's own warning says how to make the file this game reads.
        engine::Log::Warning("No fragment file " + name + " in the assets: the fragments are carved now; " +
                                 "write it ahead with `vox-fragments MODEL.vox --out FOLDER` (the model's " +
                                 "folder in the assets)",
                             &owner);
        owner.LoadFragments();
    }
}

void PreparedFragments::Process(VoxelObject& owner, std::string_view text, std::string_view fileName) {
    if (!owner.meshFiler) return; // the mesh object is gone: the model is not finished either
    const FragmentList fragments = FragmentFile::Parse(text, owner.data->Blocks.Length(), fileName);
    MakeParent(owner, fragments.size());
    MakeFragments(owner, fragments);
}

void PreparedFragments::Load(VoxelObject& owner) {
    engine::Log::Warning("No Fragment File found, consider precaulculating Fragments in the Editor", &owner);
    if (!owner.meshFiler) return;
    const auto& settings = *owner.destructionPFS;
    const FragmentPartition partition =
        FragmentPartition::Compute(*owner.data, settings.fragSphereRadiusMin, settings.fragSphereRadiusMax, {},
                                   static_cast<std::int64_t>(FragmentFile::MaxFragments));
    if (partition.fragmentLimitReached) {
        // A big model carved at load would stall the level and fill memory with pieces; the tool
        // carves it once, ahead of time, into a file this object reads without the limit's cost.
        const glm::ivec3 size = owner.length;
        engine::Log::Error("Carving fragments at load stopped at " +
                               std::to_string(FragmentFile::MaxFragments) +
                               " fragments (the most a voxel object keeps) with cells left in the " +
                               std::to_string(size.x) + "x" + std::to_string(size.y) + "x" +
                               std::to_string(size.z) + " grid of " + owner.path +
                               "; prepare its fragment file with vox-fragments (larger radii make fewer)",
                           &owner);
        return;
    }
    if (partition.countLimitReached) {
        engine::Log::Error("Calculating fragments caused Stackoverflow, make sure values are correct!",
                           &owner);
        return;
    }
    MakeParent(owner, partition.fragments.size());
    MakeFragments(owner, partition.fragments);
}

// With 150 fragments the windows cover 64, 64 and 22 entries. The slot index travels with each
// piece, since skipping empty entries makes the position in `started` differ from the position in
// `fragments`.
void PreparedFragments::MakeFragments(VoxelObject& owner, const FragmentList& fragments) {
    // Pieces are started a window at a time and then finished in the same order: their mesh jobs run
    // on the workers side by side instead of one round trip each, and the window bounds the job
    // memory held at once.
    constexpr std::size_t window = 64;
    std::vector<std::pair<std::size_t, VoxelFragment*>> started;
    started.reserve(window);
    for (std::size_t first = 0; first < fragments.size(); first += window) {
        started.clear();
        for (std::size_t i = first; i < std::min(fragments.size(), first + window); ++i)
            if (!fragments[i].empty()) started.emplace_back(i, &StartFragment(owner, i, fragments[i]));
        for (auto [i, piece] : started) FinishFragment(owner, i, *piece);
    }
}

void PreparedFragments::MakeParent(VoxelObject& owner, std::size_t slots) {
    auto& parent = owner.gameObject().scene().CreateGameObject("FragmentParent");
    parent.transform().SetParent(&owner.transform(), false);
    // Set after parenting, because these values are relative to the voxel object: the parent's
    // frame then coincides with the object's own.
    parent.transform().SetLocalScale({1, 1, 1});
    parent.transform().SetLocalPosition({0, 0, 0});
    parent.transform().SetLocalRotation(engine::Quat::identity);
    owner.fragmentParent = parent.transform();
    // One slot per entry, empty ones included, so that slot i belongs to fragment i of the list;
    // FinishFragment writes by that index without growing the vector.
    owner.fragmentsT.assign(slots, engine::Ref<engine::Transform>());
}

VoxelFragment& PreparedFragments::StartFragment(VoxelObject& owner, std::size_t index,
                                                const std::vector<std::int32_t>& cells) {
    const glm::ivec3 size = owner.length;
    if (owner.debug) {
        // Each fragment shows in a colour of its own, in the main mesh and in its own.
        const float r = engine::Random::Range(0.0f, 1.0f), g = engine::Random::Range(0.0f, 1.0f),
                    b = engine::Random::Range(0.0f, 1.0f);
        for (std::int32_t cell : cells) {
            owner.data->Blocks[static_cast<std::size_t>(cell)].color = {r, g, b, 1.0f};
            owner.conversion->Changed(cell);
        }
    }
    std::vector<Pelmaro::Voxel> voxels;
    voxels.reserve(cells.size());
    for (std::int32_t cell : cells) {
        const glm::vec4 color = owner.data->Blocks[static_cast<std::size_t>(cell)].color;
        voxels.emplace_back(GridIndex::To3D(cell, size.x, size.y), glm::vec3(0.0f),
                            glm::vec4(color.r * 255.0f, color.g * 255.0f, color.b * 255.0f, 255.0f));
    }

    // Placed at the fragment's lowest corner as the mesh object shows it, unrotated in the world.
    const engine::Transform& meshObject = owner.meshFiler.Get()->transform();
    auto& piece =
        owner.gameObject().scene().CreateGameObject(owner.GetName() + " Fragment " + std::to_string(index));
    piece.transform().SetPosition(meshObject.TransformPoint(owner.GetMinV3(voxels)));
    piece.transform().SetRotation(engine::Quat::identity);
    piece.transform().SetParent(owner.fragmentParent.Get(), true);
    // A model shown as the editor shows it: its fragments mirror the same way.
    piece.transform().SetLocalScale({owner.mirrorToEditorView ? -1.0f : 1.0f, 1, 1});

    auto& fragment = piece.AddComponent<VoxelFragment>();
    fragment.StartBuild(voxels, cells, owner.material);
    return fragment;
}

void PreparedFragments::FinishFragment(VoxelObject& owner, std::size_t index, VoxelFragment& fragment) {
    fragment.FinishBuild(&owner);
    engine::GameObject& piece = fragment.gameObject();
    owner.fragmentsT[index] = piece.transform();

    const glm::ivec3 size = owner.length;
    auto& body = piece.AddComponent<engine::Rigidbody>();
    // Multiplied as floats, since the product of three large sizes could overflow an int.
    const float cellsInGrid =
        static_cast<float>(size.x) * static_cast<float>(size.y) * static_cast<float>(size.z);
    // The mass is shared over all cells of the grid, active or not: with a total of 100 in a 10 by
    // 10 by 10 grid, a piece of 50 cells weighs 5. In a partly empty grid, pieces that share no
    // cell therefore add up to less than totalMass.
    body.SetMass(owner.totalMass / cellsInGrid * static_cast<float>(fragment.fragment.size()));
    body.SetDrag(owner.drag);
    body.SetAngularDrag(owner.angularDrag);
    body.SetInterpolation(owner.interpolation);
}

} // namespace Trelvik
