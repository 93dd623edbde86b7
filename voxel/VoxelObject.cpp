#include "voxel/VoxelObject.h"

#include "engine/assets/Assets.h"
#include "engine/assets/WebRequest.h"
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
#include "voxel/destruction/GridQueries.h"
#include "voxel/destruction/ModelReset.h"
#include "voxel/fragments/PreparedFragments.h"
#include "voxel/grid/VoxToVoxelData.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>

namespace Trelvik {

VoxelObject::VoxelObject()
    : destructionGS(std::make_shared<DestructionGeneralSettings>()),
      destructionSS(std::make_shared<DestructionSoundSettings>()),
      destructionFNRS(std::make_shared<DestructionFragmentNRSettings>()),
      destructionFRS(std::make_shared<DestructionFragmentRSettings>()),
      destructionPFS(std::make_shared<DestructionPreFragmentSettings>()) {}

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
}

void VoxelObject::Start() {
    if (!buildObject) return;
    destructionCount = 0;
    buildObject = false;

    if (!engine::Assets::Exists(path)) {
        engine::Log::Warning("File with path " + path + " not found! " + "\n" + " Checked path: " + path,
                             this);
        return;
    }
    if (debug) engine::Log::Info("Reading Model...", this);
    // A malformed file or grid throws: the engine logs it with this object as context, and the
    // build ends where it failed.
    auto file = Pelmaro::Pelmaro::Read(path, true);
    if (file) DrawVoxelFile(*file);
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
    glm::vec3 size = model.Size();
    length = {engine::Mathf::RoundToInt(size.x), engine::Mathf::RoundToInt(size.y),
              engine::Mathf::RoundToInt(size.z)};
    // Computed wide: a size too big for a grid is refused by the conversion just below, and must not
    // overflow here first.
    std::int64_t n = static_cast<std::int64_t>(length.x) * length.y * length.z;
    auto capped = [](std::int64_t v) {
        return static_cast<int>(
            std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    arrayLength = {capped(12 * n), capped(6 * n), capped(12 * n), capped(12 * n)};
    if (debug)
        engine::Log::Info("Read Model Dimensions: " + std::to_string(length.x) + "/" +
                              std::to_string(length.y) + "/" + std::to_string(length.z),
                          this);
    data = VoxToVoxelData::GenerateVoxelData(model, this);
    RecountActiveCells();
    if (isResetable) dataCopy = VoxelData(length, data.Blocks.Clone());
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
    // Meshes are shown in the order their builds started: a rebuild that overtook this one while
    // its collider cooked was built from newer cells.
    // This sequence owns its builder: a rebuild started while this one still waits gets a builder
    // of its own, so neither takes the other's mesh.
    std::shared_ptr<MeshBuild> build = StartMeshBuild(kind);
    // No builder for any other value: nothing to set, only the queued objects to wake.
    if (build) {
        for (int i = 0; i < loadingTime && !engine::jobs::ResultLands(build->IsCompleted(), i); ++i)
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
            for (int i = 0; i < loadingTime && !engine::jobs::ResultLands(build->IsCompleted(), i); ++i)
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
            target->sharedMesh = mesh;
            if (engine::MeshCollider* collider = colliderOf()) collider->SetSharedMesh(mesh, std::move(cook));
        }
        if (debug)
            engine::Log::Info("Finished Building Mesh: verts " + std::to_string(mesh->VertexCount()) +
                                  ", triangles " + std::to_string(mesh->Indices().size()) + ", uvs " +
                                  std::to_string(mesh->UVs().size()) + ", color " +
                                  std::to_string(mesh->Colors().size()),
                              this);
    }

    if (delayRecalculation && !activateOnRecalculation.empty()) {
        for (auto& entry : activateOnRecalculation)
            if (engine::GameObject* object = entry.Get()) // a reset may have destroyed it
                object->transform().root().gameObject().SetActive(true);
        activateOnRecalculation.clear();
    }
}

bool VoxelObject::MeshBuild::IsCompleted() const {
    if (safe) return safe->IsCompleted();
    if (normal) return normal->IsCompleted();
    if (fast) return fast->IsCompleted();
    return true;
}

void VoxelObject::MeshBuild::Dispose() {
    if (safe) safe->Dispose();
    if (normal) normal->Dispose();
    if (fast) fast->Dispose();
}

std::shared_ptr<VoxelObject::MeshBuild> VoxelObject::StartMeshBuild(GenerationType kind) {
    auto build = std::make_shared<MeshBuild>();
    // Only a grid that blasts change is rebuilt often enough to keep its conversion for.
    GridConversion* kept = destructible ? &conversion : nullptr;
    if (!kept) conversion.Clear();
    switch (kind) {
    case GenerationType::Safe:
        build->safe = std::make_shared<MeshBuilderSafe>();
        build->safe->SetLogContext(this);
        build->safe->StartMeshDrawing(data, allocator, kept);
        safeBuilder = build->safe;
        break;
    case GenerationType::Normal:
        build->normal = std::make_shared<MeshBuilder>();
        build->normal->SetLogContext(this);
        build->normal->StartMeshDrawing(data, arrayLength, allocator, scheduleParallel, kept);
        builder = build->normal;
        break;
    case GenerationType::Fast:
        build->fast = std::make_shared<MeshBuilderParallel>();
        build->fast->SetLogContext(this);
        build->fast->StartMeshDrawing(data, arrayLength, allocator, scheduleParallel, kept);
        parallelBuilder = build->fast;
        break;
    default: return nullptr;
    }
    build->ticket = ++meshBuildsStarted;
    meshBuilds.push_back(build);
    return build;
}

std::shared_ptr<engine::Mesh> VoxelObject::FinishMeshBuild(const std::shared_ptr<MeshBuild>& build) {
    std::shared_ptr<engine::Mesh> mesh;
    if (build->safe) mesh = build->safe->GetVoxelObject(use32BitInt);
    else if (build->normal) mesh = build->normal->GetVoxelObject(use32BitInt);
    else if (build->fast) mesh = build->fast->GetVoxelObject(use32BitInt);
    build->Dispose();
    std::erase(meshBuilds, build);
    if (builder && builder == build->normal) builder.reset();
    if (parallelBuilder && parallelBuilder == build->fast) parallelBuilder.reset();
    if (safeBuilder && safeBuilder == build->safe) safeBuilder.reset();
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
    auto stopped = [&](const auto& mirror, auto member) {
        return mirror && std::none_of(meshBuilds.begin(), meshBuilds.end(),
                                      [&](const auto& build) { return (*build).*member == mirror; });
    };
    if (stopped(builder, &MeshBuild::normal)) builder.reset();
    if (stopped(parallelBuilder, &MeshBuild::fast)) parallelBuilder.reset();
    if (stopped(safeBuilder, &MeshBuild::safe)) safeBuilder.reset();
}

void VoxelObject::ResetModel(bool removeFragments) {
    ModelReset::Reset(*this, removeFragments);
}

void VoxelObject::ForceJobDispose() {
    if (builder)
        builder->Dispose();
    else if (safeBuilder)
        safeBuilder->Dispose();
    else if (parallelBuilder)
        parallelBuilder->Dispose();
    // Builds that overlapped the latest one are not in the fields; their buffers go as well.
    for (auto& build : meshBuilds) build->Dispose();
    DisposeFragmentBuilder();
}

bool VoxelObject::Exists() const {
    return activeCells > 0;
}

void VoxelObject::RecountActiveCells() {
    conversion.Replaced();
    activeCells = static_cast<int>(
        std::count_if(data.Blocks.begin(), data.Blocks.end(), [](const Voxel& v) { return v.active; }));
}

void VoxelObject::SetCell(int index, const Voxel& cell) {
    if (index < 0 || index >= data.Blocks.Length()) return;
    Voxel& target = data.Blocks[static_cast<std::size_t>(index)];
    activeCells += int(cell.active) - int(target.active);
    target = cell;
    conversion.Changed(index);
}

void VoxelObject::EmptyCell(int index) {
    SetCell(index, Voxel(glm::vec4(0, 0, 0, 1), false));
}

void VoxelObject::DeactivateCell(int index) {
    if (index < 0 || index >= data.Blocks.Length()) return;
    Voxel& target = data.Blocks[static_cast<std::size_t>(index)];
    if (target.active) --activeCells;
    target.active = false;
    conversion.Changed(index);
}

int VoxelObject::GetNearestVoxel(glm::vec3 point, float maxDistance) const {
    return GridQueries::NearestActiveCell(data, point, maxDistance);
}

int VoxelObject::GetRandomNeighboar(int voxel) const {
    return GridQueries::RandomActiveNeighbour(data, length, voxel);
}

glm::vec3 VoxelObject::GetMinV3(std::span<const Pelmaro::Voxel> array) const {
    return GridQueries::MinPosition(array);
}

void VoxelObject::SetFragments(std::vector<engine::Ref<engine::Transform>> fragments, engine::Transform* parent) {
    fragmentsT = std::move(fragments);
    fragmentParent = parent;
}

int VoxelObject::To1D(glm::ivec3 index) const {
    return GridIndex::To1D(index, data.Size);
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
    // The asset root as a location on disk: the mounted folder (a zip's members are not reachable
    // this way, so with the zip the request fails and says so).
    std::filesystem::path location = std::filesystem::path(engine::Assets::MountedPath()) / assetPath;
    auto request = engine::WebRequest::Get(engine::WebRequest::FileUrl(location));
    request.SendAsync();
    while (!request.IsDone()) co_await engine::NextFrame();
    if (request.result() != engine::WebResult::Success)
        engine::Log::Error(std::string("Error loading web request: ") +
                               engine::WebResultName(request.result()) + ", " + request.error(),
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

engine::Sequence VoxelObject::ProcessWebGLFragments(std::string fragmentPath,
                                                    std::function<void(std::string)> callback,
                                                    std::function<void()> notFoundCallback) {
    // As LoadAsset: the asset root as a location on disk.
    std::filesystem::path location = std::filesystem::path(engine::Assets::MountedPath()) / fragmentPath;
    auto request = engine::WebRequest::Get(engine::WebRequest::FileUrl(location));
    request.SendAsync();
    while (!request.IsDone()) co_await engine::NextFrame();
    if (request.result() != engine::WebResult::Success)
        engine::Log::Error(std::string("Error loading web request: ") +
                               engine::WebResultName(request.result()) + ", " + request.error(),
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
