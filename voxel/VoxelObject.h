#pragma once
// Puts a voxel structure into a level. Placed on a scene object with a model path, it reads the VOX
// file from the packed assets when it starts, turns each model into a grid, hangs a child
// "VoxelModel N" with the mesh under itself (further models go to sibling objects), adds a mesh
// collider and, when asked, a rigid body, and builds the mesh on worker jobs over the next frames
// (a big mesh's collider shape as well, so that mesh and collider appear together without the frame
// waiting for either). It then holds the grid the destruction code works on.
//
//   auto& tower = engine::GameObject::Create("Tower");
//   auto& voxels = tower.AddComponent<Trelvik::VoxelObject>();
//   voxels.path = "models/tower.vox";
//   voxels.material = engine::Material::Load("materials/Voxel.json");
//   // next frame: tower/VoxelModel 0 stands with its mesh and collider
//
// Axes: the child is rotated -90° about x and offset by (-0.5, 0.5, 0.5), so the file's z axis is
// the scene's up axis and grid point (x, y, z) lands at (x - 0.5, z + 0.5, -y + 0.5).
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/jobs/NativeContainers.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/PrefabRef.h"
#include "vox_format/Interfaces/IVoxFile.h"
#include "voxel/DestructionSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {
class Collision;
class Material;
class Mesh;
class MeshFilter;
} // namespace engine

namespace Trelvik {

class DestructionRun;
// Only pointed to here: what meshes and what picks fragments stays out of every file that places or
// hits a voxel object.
class FragmentBuilder;
class GridConversion;
class GridMeshBuilder;
class IslandSearch;
struct Voxel;
struct VoxelData;

class VoxelObject : public engine::Component {
public:
    /// Mesh builder used for rebuilds (the first build always uses Safe).
    enum class GenerationType : std::int32_t { Normal = 0, Safe = 1, Fast = 2 };
    /// What a destruction run does.
    enum class DestructionType : std::int32_t {
        PassiveVoxelRemoval = 0,
        ActiveVoxelRemoval = 1,
        FragmentationRemoval = 2,
        PreCalculatedFragments = 3
    };

    VoxelObject();
    ~VoxelObject() override;

    std::string path;               ///< model file, relative to the packed-asset root
    bool buildObject = true;        ///< build on start; cleared as the build starts
    bool exportMesh = false;        ///< copied to sibling objects
    bool startWithPhysics = false;  ///< rigid body and convex collider at build time
    bool createCollider = true;     ///< mesh collider that gets each built mesh
    bool useConvexCollider = false; ///< convex flag of that collider
    bool addVoxelCollider = false;  ///< add the contact relay to the mesh object
    float collisionScale = 1.0f;    ///< handed to the contact relay
    bool buildEntire = true;        ///< build every model (true) or only `buildModel`
    int buildModel = 0;             ///< model to build when `buildEntire` is false
    float objectScale = 1.0f;       ///< uniform local scale of the object and its siblings
    int loadingTime = 1;            ///< frames a mesh build may run before its completion is forced
    bool delayRecalculation = true; ///< activate queued objects after the next mesh is set
    bool isResetable = false;       ///< keep a copy of the fresh grid for resets
    bool use32BitInt = false;       ///< 32-bit mesh indices
    GenerationType generationType = GenerationType::Safe;
    bool scheduleParallel = false; ///< mesher work in parallel batches (Normal and Fast builders)
    engine::Allocator allocator = engine::Allocator::Persistent; ///< lifetime kind of the job buffers
    float totalMass = 10.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    engine::RigidbodyConstraints constraints = engine::RigidbodyConstraints::None;
    engine::RigidbodyInterpolation interpolation = engine::RigidbodyInterpolation::Interpolate;
    engine::CollisionDetectionMode collisionMode = engine::CollisionDetectionMode::Discrete;
    bool destructible = false;
    DestructionType destructionType = DestructionType::PreCalculatedFragments;
    /// After a burst of runs, parts no longer held up (by the bottom layer of a fixed object, or as
    /// the largest part of a loose one) leave as bodies of their own (not for prepared fragments).
    bool detachIslands = false;
    int minIslandCells = 8; ///< smaller cut-off parts are removed as debris
    bool relativeSize = false;
    engine::PrefabRef particle;
    std::shared_ptr<DestructionGeneralSettings> destructionGS;
    std::shared_ptr<DestructionSoundSettings> destructionSS;
    std::shared_ptr<DestructionFragmentNRSettings> destructionFNRS;
    std::shared_ptr<DestructionFragmentRSettings> destructionFRS;
    std::shared_ptr<DestructionPreFragmentSettings> destructionPFS;
    bool debug = false; ///< write the progress log lines
    std::shared_ptr<engine::Material> material;
    std::string objectName = "VoxelModel";
    /// Show the model as the VOX editor shows it: the mesh object mirrors the grid's x (its cells
    /// keep their box, so cell 0 stands at the box's +x end). Grid indices, fragment files and
    /// destruction work in grid cells and are unchanged by it; only what the player sees turns.
    bool mirrorToEditorView = false;

    void Reflect(engine::FieldVisitor& v);

    /// The build entry: reads the file and builds its models (when `buildObject` is set).
    void Start() override;
    /// Releases the job buffers of a build still running.
    void OnApplicationQuit() override;
    void OnDestroy() override;

    /// Grid, reset copy, then collider, body and the first mesh build of one model.
    void BuildModel(const Pelmaro::Interfaces::IModel& model, int modelIndex);
    /// Makes the prepared fragments of model `modelIndex`: from its fragment file beside the model
    /// (path with ".vox" → "_N.txt") when the assets hold one, else carved from the grid. A fragment
    /// file that cannot be read throws, naming the file, the entry and the piece.
    void PrecalculateFragments(int modelIndex);
    /// Fetches `path` below the asset root with an asset read that finishes in its own time (as a web
    /// request would), reads it and hands the file to `callback` (a timed sequence; start it with
    /// StartSequence).
    engine::Sequence LoadAsset(std::string path,
                               std::function<void(std::shared_ptr<Pelmaro::Interfaces::IVoxFile>)> callback);

    /// Puts the object back as it was loaded (needs `isResetable`): ends every run and rebuild, restores
    /// the saved grid and rebuilds the mesh; with `removeFragments`, takes back its released prepared
    /// fragments or removes its fragment structures.
    void ResetModel(bool removeFragments);

    /// Reports a physical contact on this object (the contact relay of the touching object calls it).
    /// A contact without a contact point reports nothing.
    void OnVoxelCollision(const engine::Collision& contact, float _collisionScale);
    /// Explicit damage at a world point, pushing pieces along `normal`; `overrideMax` limits the
    /// distance in cells (-1: `destructionGS.maxVoxelDistance`).
    void AddDestruction(float strength, glm::vec3 point, glm::vec3 normal, float overrideMax);
    /// Explicit damage with the object's own distance limit.
    void AddDestruction(float strength, glm::vec3 point, glm::vec3 normal);

    // Read access for the destruction code and tests. Cells are written through SetCell, which keeps
    // the count of active cells that Exists() answers from and tells the kept conversion which cells
    // the next rebuild must convert (a cell written around it would keep its old look in the mesh).
    const VoxelData& Data() const { return *data; }
    /// Writes cell `index` (ignored outside the grid), keeping the active-cell count.
    void SetCell(int index, const Voxel& cell);
    /// Number of active cells of the grid.
    int ActiveCellCount() const { return activeCells; }
    const VoxelData& DataCopy() const { return *dataCopy; }
    glm::ivec3 Length() const { return length; }
    glm::ivec4 ArrayLength() const { return arrayLength; }
    bool ActiveRb() const { return activeRb; }
    int DestructionCount() const { return destructionCount; }
    engine::MeshFilter* MeshFiler() const { return meshFiler.Get(); }
    /// Whether a mesh build is in progress.
    bool HasBuilderRunning() const { return !meshBuilds.empty(); }
    /// Number of mesh builds in progress (overlapping rebuilds each hold their own builder).
    int RunningMeshBuilds() const { return static_cast<int>(meshBuilds.size()); }
    /// Whether a fragment selection holds the fragment builder slot.
    bool HasFragmentBuilder() const { return fragmentBuilder != nullptr; }
    /// The prepared fragments' transforms, index = fragment number.
    const std::vector<engine::Ref<engine::Transform>>& FragmentsT() const { return fragmentsT; }
    /// Hands the object its prepared fragments (the fragment preparation, and tools that make them).
    void SetFragments(std::vector<engine::Ref<engine::Transform>> fragments, engine::Transform* parent);

private:
    friend class DestructionRun;
    friend class PreparedFragments;
    friend class ModelReset;
    friend class IslandDetach;
    /// One mesh (re)build: its sequence owns the builder, so overlapping builds never take each
    /// other's mesh. Which of the three builders runs is chosen once, when it starts.
    struct MeshBuild;

    void DrawVoxelFile(const Pelmaro::Interfaces::IVoxFile& file);
    /// The designer's line for a model file the assets do not hold: the path and every mount searched.
    void ReportMissingModel();
    /// With mirrorToEditorView: mirrors the mesh object once the grid size is known.
    void MirrorToEditorView();
    /// Makes "VoxelModel N" under `owner` with its mesh holder and renderer; returns the holder.
    engine::MeshFilter& CreateModelChild(engine::GameObject& owner, int modelIndex, VoxelObject& holder);
    void FinishModel();
    /// Makes the prepared fragments from a fragment file's whole text (`origin` names the file in
    /// errors).
    void ProcessFragments(std::string_view frag, std::string_view origin = "fragment text");
    /// Carves the grid into sphere fragments and makes them (no fragment file).
    void LoadFragments();
    /// The next seed cell of `temp` (a working copy of the grid) for carving: walking its active cells
    /// in index order, each one lower than the candidate on some axis becomes the candidate; -1 when
    /// none is active. The carving keeps a FragmentSeeds between seeds instead of walking a copy.
    std::int32_t GetNext(const VoxelData& temp) const;
    /// Fetches a fragment file below the asset root with an asset read that finishes in its own time,
    /// hands its text to `callback` (or calls `notFoundCallback` when no data came), then finishes the
    /// model. Nothing starts it; it is the loader for platforms whose assets answer only later.
    engine::Sequence ProcessWebGLFragments(std::string path, std::function<void(std::string)> callback,
                                           std::function<void()> notFoundCallback);
    engine::Sequence CreateVoxelMesh(engine::Ref<engine::MeshFilter> filter, bool forceSafe);
    /// Starts the builder `kind` names on the grid as it stands, registered as a running build.
    std::shared_ptr<MeshBuild> StartMeshBuild(GenerationType kind);
    /// Takes the mesh of `build` (waiting for its job), disposes it and drops it from the running
    /// builds. Null when the builder failed.
    std::shared_ptr<engine::Mesh> FinishMeshBuild(const std::shared_ptr<MeshBuild>& build);
    void Rename();
    void QuitRecalculation();
    /// Forgets the builds whose sequence was stopped (their buffers are freed by ForceJobDispose).
    void DropStoppedMeshBuilds();
    void ForceJobDispose();
    bool Exists() const;
    /// Recounts the active cells after the grid was replaced whole (and has the next build convert
    /// all of it).
    void RecountActiveCells();
    /// Writes cell `index` as removed by a run: inactive, black (alpha 255).
    void EmptyCell(int index);
    /// Notes a cell a run removed for the next island search.
    void RecordRemoval(int index);
    /// Empties `cells` (ascending) as EmptyCell does, for cells that leave as a detached piece or its
    /// debris: they are no removal for the next island search to start from.
    void TakeOutCells(const std::vector<int>& cells);
    /// Clears only the active flag of cell `index` (a released prepared fragment keeps its colours).
    void DeactivateCell(int index);
    // Grid queries of the destruction run (see GridQueries).
    int GetNearestVoxel(glm::vec3 point, float maxDistance) const;
    int GetRandomNeighboar(int voxel) const;
    glm::vec3 GetMinV3(std::span<const Pelmaro::Voxel> array) const;
    // Impact intake.
    void ComputeCollision(float relativeVel, glm::vec3 point, glm::vec3 normal, float overrideMax);
    engine::Sequence CreateDestruction(float relativeVel, glm::vec3 point, glm::vec3 normal, float overrideMax);
    /// One of `destructionSS.collisionClip` at the impact, when the kit's sound manager is there.
    void PlayDestructionSound(float strength, glm::vec3 point) const;
    int To1D(glm::ivec3 index) const;
    glm::ivec3 To3D(int index, int xMax, int yMax) const;

    // Where the destruction code hooks into the build and the teardown.
    /// Adds the contact relay to the mesh object when `addVoxelCollider` is set.
    void AddContactRelay();
    /// Releases the fragment selection job's buffers.
    void DisposeFragmentBuilder();

    engine::Ref<engine::MeshFilter> meshFiler;
    engine::Ref<engine::Transform> fragmentParent;
    std::unique_ptr<VoxelData> data; ///< the grid (held apart so its type stays out of this header)
    glm::ivec3 length{0};
    std::unique_ptr<VoxelData> dataCopy; ///< the fresh grid a reset restores
    bool activeRb = false;
    glm::ivec4 arrayLength{0};
    std::vector<engine::Ref<engine::GameObject>> activateOnRecalculation;
    int destructionCount = 0;
    engine::SequenceHandle recalculationI;
    std::unique_ptr<FragmentBuilder> fragmentBuilder;
    std::vector<engine::Ref<engine::Transform>> fragmentsT;
    /// Every build in progress, oldest first, each holding the builder its kind chose (the latest
    /// is the one a rebuild waits for).
    std::vector<std::shared_ptr<MeshBuild>> meshBuilds;
    std::uint64_t meshBuildsStarted = 0; ///< tickets handed out to builds
    std::uint64_t shownMeshTicket = 0;   ///< ticket of the build whose mesh is on screen
    int activeCells = 0;                                ///< active cells of `data`
    /// Bits and keys of the grid's last build and the cells written since, so that a rebuild after a
    /// blast converts only those (destructible objects; every write of `data` reports to it).
    std::unique_ptr<GridConversion> conversion;
    /// Whether the first build already keeps `conversion` (false for a detached piece: it keeps it
    /// from the first rebuild a blast asks for).
    bool keepsRebuildDataFromStart = true;
    /// The cells runs removed since the last island search (objects with `detachIslands` only).
    std::unique_ptr<IslandSearch> islandSearch;
    /// Detached bodies that appear with this object's next mesh (IslandDetach).
    std::vector<engine::Ref<engine::Component>> islandReveals;
    /// Meshes from this many triangles on have their collider cooked on a worker before they are
    /// shown; a smaller shape costs the main thread less than a frame's wait would.
    static constexpr std::size_t kColliderCookTriangles = 4096;
    /// Frames a rebuild waits for its collider's cook before it waits for the rest at once: about
    /// 80 ms at 60 frames a second, twice what a 128^3 level's cook takes on a worker here, so play
    /// does not wait (and the blast's flash covers the crater's few frames of delay), while a run
    /// whose frames go faster than real time (headless, no rendering) sees the crater after the
    /// same number of frames as a player would.
    static constexpr int kColliderCookFrames = 5;
};

ENGINE_ENUM_NAMES(VoxelObject::GenerationType, "Normal", "Safe", "Fast")
ENGINE_ENUM_NAMES(VoxelObject::DestructionType, "PassiveVoxelRemoval", "ActiveVoxelRemoval",
                  "FragmentationRemoval", "PreCalculatedFragments")

} // namespace Trelvik
