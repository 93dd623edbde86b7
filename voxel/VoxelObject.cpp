#include "voxel/VoxelObject.h"

#include "engine/assets/Assets.h"
#include "engine/core/ContentFailures.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/jobs/ResultLanding.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/EngineEnums.h"
#include "vox_format/Pelmaro.h"
#include "voxel/grid/GridIndex.h"
#include "voxel/grid/VoxelData.h"
#include "voxel/fragments/FragmentBuilder.h"
#include "voxel/mesh/GridConversion.h"
#include "voxel/mesh/MeshBuilder.h"
#include "voxel/mesh/MeshBuilderParallel.h"
#include "voxel/mesh/MeshBuilderSafe.h"
#include "voxel/destruction/GridQueries.h"
#include "voxel/destruction/IslandDetach.h"
#include "voxel/destruction/IslandSearch.h"
#include "voxel/destruction/ModelReset.h"
#include "voxel/fragments/FragmentSeeds.h"
#include "voxel/fragments/PreparedFragments.h"
#include "voxel/fragments/VoxelStruct.h"
#include "voxel/grid/VoxToVoxelData.h"
#include "voxel/LoadPhaseTimes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

namespace Trelvik {

namespace {

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

namespace {

/// A model size component rounded to the nearest int (ties to even), held inside the int range: a
/// hostile file's size must reach the conversion's check, not overflow on the way.
int RoundedAxis(float value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::nearbyint(static_cast<double>(value));
    return static_cast<int>(
        std::clamp<double>(rounded, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

/// Cells of a grid of `axes`, or a count just past what a grid may hold: each axis is bounded before
/// it is multiplied, so no product can overflow.
std::int64_t CappedCellCount(glm::ivec3 axes) {
    constexpr std::int64_t past = GridIndex::MaxCells + 1;
    std::int64_t cells = 1;
    for (int i = 0; i < 3; ++i) {
        if (axes[i] <= 0) return 0;
        cells = std::min(cells * std::min<std::int64_t>(axes[i], past), past);
    }
    return cells;
}

} // namespace

struct VoxelObject::MeshBuild {
    std::unique_ptr<GridMeshBuilder> builder;
    GenerationType kind = GenerationType::Safe;
    std::uint64_t ticket = 0; ///< order of starting: a later build saw a later grid
};

VoxelObject::VoxelObject()
    : destructionGS(std::make_shared<DestructionGeneralSettings>()),
      destructionSS(std::make_shared<DestructionSoundSettings>()),
      destructionFNRS(std::make_shared<DestructionFragmentNRSettings>()),
      destructionFRS(std::make_shared<DestructionFragmentRSettings>()),
      destructionPFS(std::make_shared<DestructionPreFragmentSettings>()), data(std::make_unique<VoxelData>()),
      dataCopy(std::make_unique<VoxelData>()), conversion(std::make_unique<GridConversion>()) {}

VoxelObject::~VoxelObject() = default;

void VoxelObject::Reflect(engine::FieldVisitor& v) {
    v.Field("path", path);
    v.Field("buildObject", buildObject);
    v.Field("exportMesh", exportMesh);
    v.Field("startWithPhysics", startWithPhysics);
    v.Field("createCollider", createCollider);
    v.Field("useConvexCollider", useConvexCollider);
    v.Field("addVoxelCollider", addVoxelCollider);
    v.Field("collisionScale", collisionScale);
    v.Field("buildEntire", buildEntire);
    v.Field("buildModel", buildModel);
    v.Field("objectScale", objectScale);
    v.Field("loadingTime", loadingTime);
    v.Field("delayRecalculation", delayRecalculation);
    v.Field("isResetable", isResetable);
    v.Field("use32BitInt", use32BitInt);
    v.Field("generationType", generationType);
    v.Field("scheduleParallel", scheduleParallel);
    v.Field("allocator", allocator);
    v.Field("totalMass", totalMass);
    v.Field("drag", drag);
    v.Field("angularDrag", angularDrag);
    engine::ReflectConstraints(v, "constraints", constraints);
    v.Field("interpolation", interpolation);
    v.Field("collisionMode", collisionMode);
    v.Field("destructible", destructible);
    v.Field("destructionType", destructionType);
    v.Field("detachIslands", detachIslands);
    v.Field("minIslandCells", minIslandCells);
    v.Field("relativeSize", relativeSize);
    v.Field("particle", particle);
    v.Field("destructionGS", *destructionGS);
    v.Field("destructionSS", *destructionSS);
    v.Field("destructionFNRS", *destructionFNRS);
    v.Field("destructionFRS", *destructionFRS);
    v.Field("destructionPFS", *destructionPFS);
    v.Field("debug", debug);
    v.Field("material", material);
    v.Field("objectName", objectName);
    v.Field("mirrorToEditorView", mirrorToEditorView);
}

void VoxelObject::Start() {
    if (!buildObject) return;
    destructionCount = 0;
    buildObject = false;

    if (!engine::Assets::Exists(path)) {
        engine::Log::Warning("File with path " + path + " not found! " + "\n" + " Checked path: " + path,
                             this);
        ReportMissingModel();
        return;
    }
    if (debug) engine::Log::Info("Reading Model...", this);
    // A malformed file, or one past the reader's budgets, ends the build here with the file named
    // (the reader's messages speak of the bytes only); the run reports it again at its end.
    std::shared_ptr<Pelmaro::Interfaces::IVoxFile> file;
    try {
        const auto readStart = std::chrono::steady_clock::now();
        file = Pelmaro::Pelmaro::Read(path, true);
        LoadPhaseTimes::AddRead(MsSince(readStart));
    } catch (const std::exception& error) {
        const std::string line = "Could not read " + path + ": " + error.what();
        engine::Log::Error(line, this);
        engine::ContentFailures::Failed("The structure of " + gameObject().GetName() + " did not load: " + line);
        return;
    }
    if (file) DrawVoxelFile(*file);
}

void VoxelObject::ReportMissingModel() {
    std::string searched;
    for (const std::string& mount : engine::Assets::SearchOrder())
        searched += (searched.empty() ? "" : ", then ") + mount;
    const std::string line = "Model file " + path + " of " + gameObject().GetName() +
                             " is in none of the mounted assets (searched: " +
                             (searched.empty() ? std::string("nothing mounted") : searched) + ")";
    engine::Log::Error(line, this);
    engine::ContentFailures::Failed(line);
}

void VoxelObject::DrawVoxelFile(const Pelmaro::Interfaces::IVoxFile& file) {
    const auto& models = file.Models();
    if (models.empty()) {
        engine::Log::Warning("File " + path +
                                 " places no model (its scene graph names none, as in files saved before "
                                 "scene graphs existed); nothing is built",
                             this);
        return;
    }
    const glm::vec3 scale(objectScale);
    if (!buildEntire) {
        if (buildModel < 0)
            throw std::out_of_range("buildModel " + std::to_string(buildModel) + " is negative");
        if (static_cast<std::size_t>(buildModel) >= models.size()) return;
        CreateModelChild(gameObject(), buildModel, *this);
        transform().SetLocalScale(scale);
        BuildModel(*models[static_cast<std::size_t>(buildModel)], buildModel);
        return;
    }

    for (int n = 0; static_cast<std::size_t>(n) < models.size(); ++n) {
        if (debug) engine::Log::Info("Drawing Model " + std::to_string(n) + "...", this);
        VoxelObject* target = this;
        if (n == 0) {
            CreateModelChild(gameObject(), 0, *this);
            transform().SetLocalScale(scale);
        } else {
            auto& sibling = gameObject().scene().CreateGameObject(GetName() + " " + std::to_string(n + 1));
            sibling.transform().SetPosition(transform().position());
            sibling.transform().SetRotation(transform().rotation());
            sibling.transform().SetLocalScale(scale);
            sibling.transform().SetParent(transform().parent(), true);
            auto& other = sibling.AddComponent<VoxelObject>();
            // The sibling looks, breaks and moves as this object does: it takes every setting of the
            // model's look, physics and destruction (the settings groups shared, not copied), but not
            // what decides what gets built: it never builds by itself (buildObject off), its one model
            // is given to it here (so buildEntire and buildModel would mean nothing), and createCollider,
            // scheduleParallel and allocator keep their defaults, as a sibling always has.
            other.buildObject = false;
            other.debug = debug;
            other.material = material;
            other.destructible = destructible;
            other.destructionCount = destructionCount;
            other.destructionFRS = destructionFRS;
            other.destructionPFS = destructionPFS;
            other.destructionSS = destructionSS;
            other.destructionFNRS = destructionFNRS;
            other.relativeSize = relativeSize;
            other.particle = particle;
            other.destructionGS = destructionGS;
            other.destructionType = destructionType;
            other.totalMass = totalMass;
            other.drag = drag;
            other.angularDrag = angularDrag;
            other.constraints = constraints;
            other.interpolation = interpolation;
            other.collisionMode = collisionMode;
            other.useConvexCollider = useConvexCollider;
            other.use32BitInt = use32BitInt;
            other.generationType = generationType;
            other.isResetable = isResetable;
            other.delayRecalculation = delayRecalculation;
            other.objectScale = objectScale;
            other.loadingTime = loadingTime;
            other.startWithPhysics = startWithPhysics;
            other.path = path;
            other.exportMesh = exportMesh;
            other.addVoxelCollider = addVoxelCollider;
            other.collisionScale = collisionScale;
            other.mirrorToEditorView = mirrorToEditorView;
            CreateModelChild(sibling, n, other);
            target = &other;
        }
        target->BuildModel(*models[static_cast<std::size_t>(n)], n);
    }
}

engine::MeshFilter& VoxelObject::CreateModelChild(engine::GameObject& owner, int modelIndex,
                                                  VoxelObject& holder) {
    auto& child = owner.scene().CreateGameObject("VoxelModel " + std::to_string(modelIndex));
    child.transform().SetParent(&owner.transform(), false);
    child.transform().SetLocalPosition({-0.5f, 0.5f, 0.5f});
    child.transform().SetLocalRotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0)));
    child.transform().SetLocalScale({1, 1, 1});
    auto& filter = child.AddComponent<engine::MeshFilter>();
    auto& renderer = child.AddComponent<engine::MeshRenderer>();
    renderer.material = holder.material;
    renderer.shadowCastingMode = engine::ShadowCastingMode::TwoSided;
    holder.meshFiler = filter;
    return filter;
}

void VoxelObject::MirrorToEditorView() {
    // The file's axes are right-handed and the scene's are not: the quarter turn of the mesh object
    // alone shows the model mirrored. Mirroring x inside the mesh object puts cell x at X - 1 - x of the
    // same box (its cell centres at -0.5 .. X - 1.5 in this object's space, as unmirrored).
    engine::MeshFilter* filter = meshFiler.Get();
    if (!filter) return;
    engine::Transform& mesh = filter->transform();
    mesh.SetLocalScale({-1, 1, 1});
    mesh.SetLocalPosition({static_cast<float>(length.x) - 1.5f, 0.5f, 0.5f});
}

void VoxelObject::Rename() {
    auto& world = engine::World::Current();
    for (engine::Scene* scene : {&world.ActiveScene(), &world.PersistentScene()})
        for (auto& object : scene->Objects())
            if (object && object->activeInHierarchy() &&
                object->GetName().find("VoxelModel") != std::string::npos)
                object->tag = "OrbitObj";
}

void VoxelObject::BuildModel(const Pelmaro::Interfaces::IModel& model, int modelIndex) {
    Rename();
    activateOnRecalculation.clear();
    const glm::vec3 size = model.Size();
    length = {RoundedAxis(size.x), RoundedAxis(size.y), RoundedAxis(size.z)};
    // A size too big for a grid is refused by the conversion just below; until then its buffer
    // lengths only have to stay in range.
    const std::int64_t n = CappedCellCount(length);
    arrayLength = n > GridIndex::MaxCells ? glm::ivec4(std::numeric_limits<int>::max())
                                          : glm::ivec4(static_cast<int>(12 * n), static_cast<int>(6 * n),
                                                       static_cast<int>(12 * n), static_cast<int>(12 * n));
    if (debug)
        engine::Log::Info("Read Model Dimensions: " + std::to_string(length.x) + "/" +
                              std::to_string(length.y) + "/" + std::to_string(length.z),
                          this);
    const auto gridStart = std::chrono::steady_clock::now();
    *data = VoxToVoxelData::GenerateVoxelData(model, this);
    LoadPhaseTimes::AddGrid(MsSince(gridStart));
    RecountActiveCells();
    if (mirrorToEditorView) MirrorToEditorView();
    if (isResetable) *dataCopy = VoxelData(length, data->Blocks.Clone());
    if (destructible && destructionType == DestructionType::PreCalculatedFragments)
        PrecalculateFragments(modelIndex);
    FinishModel();
}

void VoxelObject::FinishModel() {
    if (debug) engine::Log::Info("Creating Mesh...", this);
    engine::MeshFilter* filter = meshFiler.Get();
    if (!filter) return; // the mesh object is gone (destroyed while the model was read)
    engine::GameObject& meshObject = filter->gameObject();
    engine::MeshCollider* collider = nullptr;
    if (createCollider || startWithPhysics) {
        collider = &meshObject.AddComponent<engine::MeshCollider>();
        collider->cookingOptions = engine::MeshColliderCookingOptions::UseFastMidphase;
        collider->SetConvex(useConvexCollider);
    }
    AddContactRelay();
    if (startWithPhysics) {
        collider->SetConvex(true);
        auto& body = meshObject.AddComponent<engine::Rigidbody>();
        body.SetMass(totalMass);
        body.SetDrag(drag);
        body.SetAngularDrag(angularDrag);
        body.SetInterpolation(interpolation);
        body.SetCollisionDetectionMode(collisionMode);
        body.SetConstraints(constraints);
    }
    activeRb = startWithPhysics;
    StartSequence(CreateVoxelMesh(meshFiler, true));
}

engine::Sequence VoxelObject::CreateVoxelMesh(engine::Ref<engine::MeshFilter> filter, bool forceSafe) {
    co_await engine::ProfileAs("mesh rebuild"); // where --stats counts its steps
    // The first build is always Safe; rebuilds follow generationType.
    const GenerationType kind = forceSafe ? GenerationType::Safe : generationType;
    const auto buildStart = std::chrono::steady_clock::now();
    // Meshes are shown in the order their builds started: a rebuild that overtook this one while
    // its collider cooked was built from newer cells.
    // This sequence owns its builder: a rebuild started while this one still waits gets a builder
    // of its own, so neither takes the other's mesh.
    std::shared_ptr<MeshBuild> build = StartMeshBuild(kind);
    // No builder for any other value: nothing to set, only the queued objects to wake.
    if (build) {
        for (int i = 0; i < loadingTime && !engine::jobs::ResultLands(build->builder->IsCompleted(), i); ++i)
            co_await engine::NextFrame();
        std::shared_ptr<engine::Mesh> mesh = FinishMeshBuild(build);
        if (!mesh && kind != GenerationType::Safe) {
            // The quick builders hold 3 quads per cell of the grid; a tiny grid, or one left with
            // lone cells, can need more. Showing the old mesh would keep removed voxels on screen,
            // so the same grid is built again at once with the builder that has no such limit.
            engine::Log::Warning("Mesh rebuild of " + GetName() + " needed more room than the " +
                                     (kind == GenerationType::Normal ? "Normal" : "Fast") + " builder has; rebuilding with the Safe builder",
                                 this);
            build = StartMeshBuild(GenerationType::Safe);
            for (int i = 0; i < loadingTime && !engine::jobs::ResultLands(build->builder->IsCompleted(), i); ++i)
                co_await engine::NextFrame();
            mesh = FinishMeshBuild(build);
        }
        if (!mesh) {
            engine::Log::Error("The mesh build of " + path + " failed; the previous mesh stays", this);
            co_return;
        }
        // Builds can finish out of order (and a big one waits for its collider below): one that saw an
        // older grid than the mesh on screen is dropped, or the cells removed since would come back.
        auto outdated = [&] {
            if (build->ticket >= shownMeshTicket) return false;
            if (debug) engine::Log::Info("Dropped a mesh build older than the mesh shown", this);
            return true;
        };
        if (outdated()) co_return;
        if (mesh->VertexCount() == 0 || mesh->Indices().empty()) {
            ForceJobDispose();
            engine::Destroy(gameObject());
            co_return;
        }
        auto colliderOf = [&]() -> engine::MeshCollider* {
            engine::MeshFilter* target = filter.Get();
            return target && createCollider ? target->GetComponent<engine::MeshCollider>() : nullptr;
        };
        // A big mesh has its collider cooked on a worker while the old mesh and collider stay; both
        // are swapped in one frame, so debris shown with the rebuilt mesh never meets the old
        // collider. With loadingTime 0 the caller wants everything in this frame: the shape is
        // built at the next physics sync as for any new mesh. So is an object's first mesh: there is
        // no collider to stand in while a cook runs, and what rests on it would fall through (a
        // level's load, not a frame of play).
        engine::MeshShapeCook cook;
        const bool replacing = filter.Get() && filter->sharedMesh;
        if (engine::MeshCollider* collider = colliderOf(); collider && replacing && loadingTime > 0 &&
                                                            mesh->Indices().size() / 3 >= kColliderCookTriangles) {
            cook = collider->CookShape(mesh);
            for (int i = 0; i < kColliderCookFrames && !engine::jobs::ResultLands(cook.IsCompleted(), i); ++i)
                co_await engine::NextFrame();
            cook.Wait();
        }
        if (outdated()) co_return; // a newer mesh came in while this one's collider cooked
        shownMeshTicket = build->ticket;
        if (engine::MeshFilter* target = filter.Get()) {
            if (forceSafe && !target->sharedMesh) LoadPhaseTimes::AddFirstMesh(MsSince(buildStart));
            target->sharedMesh = mesh;
            if (engine::MeshCollider* collider = colliderOf()) collider->SetSharedMesh(mesh, std::move(cook));
        }
        if (!islandReveals.empty()) IslandDetach::MeshShown(*this);
        if (debug)
            engine::Log::Info("Finished Building Mesh: verts " + std::to_string(mesh->VertexCount()) +
                                  ", triangles " + std::to_string(mesh->Indices().size()) + ", uvs " +
                                  std::to_string(mesh->UVs().size()) + ", color " +
                                  std::to_string(mesh->Colors().size()),
                              this);
    }

    if (delayRecalculation && !activateOnRecalculation.empty()) {
        for (auto& entry : activateOnRecalculation)
            if (engine::GameObject* object = entry.Get()) { // a reset may have destroyed it
                object->transform().root().gameObject().SetActive(true);
                // A piece whose own build is still under way must not hide itself when it ends.
                if (auto* piece = object->GetComponent<VoxelStruct>()) piece->MarkShown();
            }
        activateOnRecalculation.clear();
    }
}

std::shared_ptr<VoxelObject::MeshBuild> VoxelObject::StartMeshBuild(GenerationType kind) {
    // Only a grid that blasts change is rebuilt often enough to keep its conversion for; a detached
    // piece keeps it from its first rebuild on (most pieces are never blasted).
    const bool keep = destructible && (keepsRebuildDataFromStart || meshBuildsStarted > 0);
    GridConversion* kept = keep ? conversion.get() : nullptr;
    if (!kept) conversion->Clear();
    auto build = std::make_shared<MeshBuild>();
    build->kind = kind;
    // The one place a generation type picks its builder; the build holds it as any builder after.
    switch (kind) {
    case GenerationType::Safe: {
        auto safe = std::make_unique<MeshBuilderSafe>();
        safe->SetLogContext(this);
        safe->StartMeshDrawing(*data, allocator, kept);
        build->builder = std::move(safe);
        break;
    }
    case GenerationType::Normal: {
        auto normal = std::make_unique<MeshBuilder>();
        normal->SetLogContext(this);
        normal->StartMeshDrawing(*data, arrayLength, allocator, scheduleParallel, kept);
        build->builder = std::move(normal);
        break;
    }
    case GenerationType::Fast: {
        auto fast = std::make_unique<MeshBuilderParallel>();
        fast->SetLogContext(this);
        fast->StartMeshDrawing(*data, arrayLength, allocator, scheduleParallel, kept);
        build->builder = std::move(fast);
        break;
    }
    default: return nullptr;
    }
    build->ticket = ++meshBuildsStarted;
    meshBuilds.push_back(build);
    return build;
}

std::shared_ptr<engine::Mesh> VoxelObject::FinishMeshBuild(const std::shared_ptr<MeshBuild>& build) {
    std::shared_ptr<engine::Mesh> mesh = build->builder->GetVoxelObject(use32BitInt);
    build->builder->Dispose();
    std::erase(meshBuilds, build);
    return mesh;
}

void VoxelObject::QuitRecalculation() {
    if (!recalculationI.IsValid()) return;
    StopSequence(recalculationI);
    ForceJobDispose();
    DropStoppedMeshBuilds();
}

void VoxelObject::DropStoppedMeshBuilds() {
    // A running build is held by its sequence as well; one held only here lost its sequence.
    std::erase_if(meshBuilds, [](const std::shared_ptr<MeshBuild>& build) { return build.use_count() == 1; });
}

void VoxelObject::ResetModel(bool removeFragments) {
    ModelReset::Reset(*this, removeFragments);
}

void VoxelObject::ForceJobDispose() {
    // Every build still running releases its buffers (overlapping rebuilds each hold their own).
    for (auto& build : meshBuilds) build->builder->Dispose();
    DisposeFragmentBuilder();
}

bool VoxelObject::Exists() const {
    return activeCells > 0;
}

void VoxelObject::RecountActiveCells() {
    conversion->Replaced();
    activeCells = static_cast<int>(
        std::count_if(data->Blocks.begin(), data->Blocks.end(), [](const Voxel& v) { return v.active; }));
}

void VoxelObject::SetCell(int index, const Voxel& cell) {
    if (index < 0 || index >= data->Blocks.Length()) return;
    Voxel& target = data->Blocks[static_cast<std::size_t>(index)];
    activeCells += int(cell.active) - int(target.active);
    if (target.active && !cell.active) RecordRemoval(index);
    target = cell;
    conversion->Changed(index);
}

void VoxelObject::RecordRemoval(int index) {
    if (!detachIslands) return;
    if (!islandSearch) islandSearch = std::make_unique<IslandSearch>();
    islandSearch->CellRemoved(index);
}

void VoxelObject::EmptyCell(int index) {
    SetCell(index, Voxel(glm::vec4(0, 0, 0, 1), false));
}

void VoxelObject::TakeOutCells(const std::vector<int>& cells) {
    const Voxel empty(glm::vec4(0, 0, 0, 1), false);
    Voxel* blocks = data->Blocks.data();
    const int count = data->Blocks.Length();
    for (int index : cells) {
        if (index < 0 || index >= count) continue;
        activeCells -= int(blocks[index].active);
        blocks[index] = empty;
        conversion->Changed(index);
    }
}

void VoxelObject::DeactivateCell(int index) {
    if (index < 0 || index >= data->Blocks.Length()) return;
    Voxel& target = data->Blocks[static_cast<std::size_t>(index)];
    if (target.active) {
        --activeCells;
        RecordRemoval(index);
    }
    target.active = false;
    conversion->Changed(index);
}

int VoxelObject::GetNearestVoxel(glm::vec3 point, float maxDistance) const {
    return GridQueries::NearestActiveCell(*data, point, maxDistance);
}

int VoxelObject::GetRandomNeighboar(int voxel) const {
    return GridQueries::RandomActiveNeighbour(*data, length, voxel);
}

glm::vec3 VoxelObject::GetMinV3(std::span<const Pelmaro::Voxel> array) const {
    return GridQueries::MinPosition(array);
}

void VoxelObject::SetFragments(std::vector<engine::Ref<engine::Transform>> fragments, engine::Transform* parent) {
    fragmentsT = std::move(fragments);
    fragmentParent = parent;
}

int VoxelObject::To1D(glm::ivec3 index) const {
    return GridIndex::To1D(index, data->Size);
}

glm::ivec3 VoxelObject::To3D(int index, int xMax, int yMax) const {
    return glm::ivec3(GridIndex::To3D(index, xMax, yMax));
}

void VoxelObject::OnApplicationQuit() {
    ForceJobDispose();
}

void VoxelObject::OnDestroy() {
    // A build may still be running when the object goes (a scene unload): its buffers go with it.
    ForceJobDispose();
}

engine::Sequence
VoxelObject::LoadAsset(std::string assetPath,
                       std::function<void(std::shared_ptr<Pelmaro::Interfaces::IVoxFile>)> callback) {
    // Through the asset storage, whatever holds it (a folder or the packed zip).
    engine::AssetRead request = engine::Assets::ReadAsync(assetPath);
    while (!request.IsDone()) co_await engine::NextFrame();
    if (request.result() != engine::AssetReadResult::Success)
        engine::Log::Error(std::string("Error loading web request: ") +
                               engine::AssetReadResultName(request.result()) + ", " + request.error(),
                           this);
    if (request.bytes().empty()) {
        engine::Log::Error("Vox file not found!", this);
        co_return;
    }
    auto file = Pelmaro::Pelmaro::Read(request.bytes());
    if (callback) callback(file);
}

void VoxelObject::PrecalculateFragments(int modelIndex) {
    PreparedFragments::Precalculate(*this, modelIndex);
}

void VoxelObject::ProcessFragments(std::string_view frag, std::string_view origin) {
    PreparedFragments::Process(*this, frag, origin);
}

void VoxelObject::LoadFragments() {
    PreparedFragments::Load(*this);
}

std::int32_t VoxelObject::GetNext(const VoxelData& temp) const {
    return FragmentSeeds(temp).GetNext();
}

engine::Sequence VoxelObject::ProcessWebGLFragments(std::string fragmentPath,
                                                    std::function<void(std::string)> callback,
                                                    std::function<void()> notFoundCallback) {
    // As LoadAsset: through the asset storage.
    engine::AssetRead request = engine::Assets::ReadAsync(fragmentPath);
    while (!request.IsDone()) co_await engine::NextFrame();
    if (request.result() != engine::AssetReadResult::Success)
        engine::Log::Error(std::string("Error loading web request: ") +
                               engine::AssetReadResultName(request.result()) + ", " + request.error(),
                           this);
    if (const auto& body = request.bytes(); !body.empty()) {
        if (callback) callback(std::string(body.begin(), body.end()));
    } else if (notFoundCallback) {
        notFoundCallback();
    }
    FinishModel();
}

void VoxelObject::DisposeFragmentBuilder() {
    // The slot keeps the builder: the run holding it empties it when it is done.
    if (fragmentBuilder) fragmentBuilder->Dispose();
}

} // namespace Trelvik
