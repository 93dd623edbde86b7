/*
 * Turns a block grid into the vertex, triangle, colour and UV lists of one mesh. Execute gets one
 * set of bit layers per axis, ready-made from `prepared` or built in scratch memory, and hands it
 * with a colour source to a shared lambda. That lambda counts the faces, opens a MeshArraySink
 * with that capacity and has GreedyMesher::MeshPlane fill it plane by plane. The sink writes
 * beyond the lists' current lengths and sets the new lengths when destroyed, so nothing else may
 * append to them meanwhile. AddToMesh appends a single quad through ordinary list calls, with the
 * same vertex order and index formula.
 */
#include "voxel/VoxelRenderJobSafe.h"

#include "voxel/GreedyMesher.h"
#include "voxel/GridIndex.h"
#include "voxel/JobScratchScope.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <array>
#include <span>

namespace Trelvik {

namespace {

/// Lays faces out as mesh arrays straight into the four lists. The job counts the face cells of the
/// whole grid first (an upper bound on the quads), reserves that much once, writes every element
/// exactly once through raw pointers and sets the final lengths at the end: no zero-fill, no growth
/// copies, no per-element capacity checks.
class MeshArraySink {
public:
    MeshArraySink(VoxelRenderJobSafe& job, std::size_t maxQuads)
        : job(job), firstVertex(job.vertices.Length()), vertexBase(job.vertices.Length()),
          triangleBase(job.triangles.Length()), colorBase(job.colors.Length()), uvBase(job.uvs.Length()) {
        // Reserving comes before the pointers are taken, because growing a list may move its
        // storage. Each list has its own base, so content already present stays and the new quads
        // follow it.
        job.vertices.Reserve(Count(vertexBase, 4 * maxQuads));
        job.triangles.Reserve(Count(triangleBase, 6 * maxQuads));
        job.colors.Reserve(Count(colorBase, 4 * maxQuads));
        job.uvs.Reserve(Count(uvBase, 4 * maxQuads));
        // The cast relies on vertices being three packed floats each, which is why Face copies 12
        // floats for a quad and advances by 12.
        vertices = reinterpret_cast<float*>(job.vertices.Data() + vertexBase);
        triangles = job.triangles.Data() + triangleBase;
        colors = job.colors.Data() + colorBase;
        uvs = job.uvs.Data() + uvBase;
    }
    ~MeshArraySink() {
        // Only quads really written count: with 8 vertices at the start and 3 quads added, the
        // length becomes 8 + 4 * 3 = 20. Room reserved for faces that were merged away stays
        // beyond it.
        job.vertices.ResizeUninitialized(vertexBase + 4 * quads);
        job.triangles.ResizeUninitialized(triangleBase + 6 * quads);
        job.colors.ResizeUninitialized(colorBase + 4 * quads);
        job.uvs.ResizeUninitialized(uvBase + 4 * quads);
    }
    MeshArraySink(const MeshArraySink&) = delete;
    MeshArraySink& operator=(const MeshArraySink&) = delete;

    /// One merged face of plane fp (rectangle from (fi, fj), fw by fh cells) of axis `a`.
    void Face(const GreedyMesher::Axis& a, float fp, float fi, float fj, float fw, float fh,
              const glm::vec4& color, int m) {
        alignas(16) float corners[12];
        switch (a.d) {
        case 0:
            Corners<0>(corners, fp, fi, fj, fw, fh);
            break;
        case 1:
            Corners<1>(corners, fp, fi, fj, fw, fh);
            break;
        default:
            Corners<2>(corners, fp, fi, fj, fw, fh);
            break;
        }
        const int n = firstVertex + 4 * quads;
        // The sign m selects the winding. For m = 1 the offsets from n are 0, 1, 3 and 3, 2, 0;
        // for m = -1 they are 0, 3, 1 and 3, 0, 2, the same quad facing the other way.
        const int t[6] = {n, n - m + 2, n + m + 2, n + 3, n + m + 1, n - m + 1};
        std::memcpy(vertices, corners, sizeof corners);
        std::memcpy(triangles, t, sizeof t);
        colors[0] = colors[1] = colors[2] = colors[3] = color;
        // Same order as Corners: the first coordinate grows along its U axis and the second along
        // V, from 0 to 1 over the whole rectangle whatever its size.
        uvs[0] = {0.0f, 0.0f};
        uvs[1] = {0.0f, 1.0f};
        uvs[2] = {1.0f, 0.0f};
        uvs[3] = {1.0f, 1.0f};
        vertices += 12;
        triangles += 6;
        colors += 4;
        uvs += 4;
        ++quads;
    }

private:
    static int Count(int base, std::size_t more) { return static_cast<int>(std::size_t(base) + more); }

    /// Bottom-left, bottom-right, top-left, top-right. Whole numbers below 2^24 convert exactly and no
    /// corner coordinate is zero, so these sums give the bits of the corner-plus-extent vectors.
    template <int D> static void Corners(float* o, float fp, float fi, float fj, float fw, float fh) {
        // The axes follow cyclically, so D = 1 gives U = 2 and V = 0. Cells are centred on whole
        // coordinates: plane -1 sits at -0.5, and 3 cells starting at cell 2 span 1.5 to 4.5.
        constexpr int U = (D + 1) % 3, V = (D + 2) % 3;
        const float cd = fp + 0.5f, cu = fi - 0.5f, cv = fj - 0.5f;
        const float cu1 = cu + fw, cv1 = cv + fh;
        o[D] = cd, o[U] = cu, o[V] = cv;
        o[3 + D] = cd, o[3 + U] = cu, o[3 + V] = cv1;
        o[6 + D] = cd, o[6 + U] = cu1, o[6 + V] = cv;
        o[9 + D] = cd, o[9 + U] = cu1, o[9 + V] = cv1;
    }

    VoxelRenderJobSafe& job;
    int firstVertex;
    int vertexBase, triangleBase, colorBase, uvBase;
    int quads = 0;
    float* vertices;
    int* triangles;
    glm::vec4* colors;
    glm::vec2* uvs;
};

} // namespace

void VoxelRenderJobSafe::Execute() {
    // Both guards return before anything is reserved, so the lists stay as they were.
    if (!vertices.IsCreated() || !triangles.IsCreated() || !uvs.IsCreated() || !colors.IsCreated()) return;
    if (!GreedyMesher::Usable(modelSize, blocks.Length())) return;

    JobScratchScope scope;
    const TempBlock* cells = blocks.Data();
    auto meshAll = [&](auto& colors, const std::uint64_t* const* layers) {
        std::size_t maskWords = 0, faces = 0;
        for (int d = 0; d < 3; ++d) {
            const GreedyMesher::Axis axis = GreedyMesher::MakeAxis(d, modelSize);
            // One pair of masks serves all three axes, so it gets the size of the largest layer.
            maskWords = std::max(maskWords, axis.LayerWords());
            // A grid of sd layers has sd + 1 boundary planes: 4 layers give planes -1 to 3. The
            // meshing pass below must visit the same planes of the same layers, or the count would
            // no longer bound its quads.
            for (int p = -1; p < axis.sd; ++p) faces += GreedyMesher::PlaneFaceCount(axis, layers[d], p);
        }
        auto neg = engine::JobScratch::Allocate<std::uint64_t>(maskWords);
        auto pos = engine::JobScratch::Allocate<std::uint64_t>(maskWords);

        // Built once the count is complete; its destructor at the end of this lambda sets the list
        // lengths.
        MeshArraySink sink(*this, faces);
        for (int d = 0; d < 3; ++d) {
            const GreedyMesher::Axis axis = GreedyMesher::MakeAxis(d, modelSize);
            const std::size_t layerWords = axis.LayerWords();
            for (int p = -1; p < axis.sd; ++p) {
                // Plane p lies between layers p and p + 1. Null stands for the side outside the
                // grid, below the first plane and above the last.
                const std::uint64_t* lower = p >= 0 ? layers[d] + layerWords * p : nullptr;
                const std::uint64_t* upper = p < axis.sd - 1 ? layers[d] + layerWords * (p + 1) : nullptr;
                GreedyMesher::MeshPlane(colors, axis, p, lower, upper, neg.data(), pos.data(), sink);
            }
        }
    };

    if (prepared && prepared->Fits(modelSize)) {
        // The builder made the bits and keys while it wrote the cells: the grid itself is not read.
        const std::uint64_t* layers[3] = {prepared->Layers(0), prepared->Layers(1), prepared->Layers(2)};
        if (prepared->keyed) {
            GreedyMesher::KeyedColors colors = prepared->Colors();
            meshAll(colors, layers);
        } else {
            GreedyMesher::DirectColors colors{cells};
            meshAll(colors, layers);
        }
        return;
    }

    auto natural = engine::JobScratch::Allocate<std::uint64_t>(GreedyMesher::NaturalWords(modelSize));
    GreedyMesher::WithGridColors(cells, modelSize, natural.data(), [&](auto& colors) {
        // The natural bits serve axis 2 directly; the other axes need transposed copies so that
        // each of their layers is contiguous too. The transposes read `natural`, so they run in
        // the callback, when it has been filled.
        auto xLayers = engine::JobScratch::Allocate<std::uint64_t>(GreedyMesher::XWords(modelSize));
        auto yLayers = engine::JobScratch::Allocate<std::uint64_t>(GreedyMesher::YWords(modelSize));
        GreedyMesher::TransposeToX(natural.data(), modelSize, xLayers.data());
        GreedyMesher::TransposeToY(natural.data(), modelSize, yLayers.data());
        const std::uint64_t* layers[3] = {xLayers.data(), yLayers.data(), natural.data()};
        meshAll(colors, layers);
    });
}

const TempBlock& VoxelRenderJobSafe::GetBlock(const glm::ivec3& pos) const {
    return blocks[GridIndex::To1D(pos, modelSize)];
}

void VoxelRenderJobSafe::AddToMesh(const glm::vec3& bottomLeft, const glm::vec3& topLeft,
                                   const glm::vec3& topRight, const glm::vec3& bottomRight,
                                   const TempBlock& mask) {
    // Read before the vertices are added, since the indices refer to the places they are about to
    // take. The vertices go in as bottom-left, bottom-right, top-left, top-right, which is not the
    // parameter order.
    const int n = vertices.Length();
    const int m = mask.normal;
    const int t[6] = {n, n - m + 2, n + m + 2, n + 3, n + m + 1, n - m + 1};
    triangles.AddRange(std::span<const int>(t, 6));
    vertices.Add(bottomLeft);
    vertices.Add(bottomRight);
    vertices.Add(topLeft);
    vertices.Add(topRight);
    for (int k = 0; k < 4; ++k) colors.Add(mask.color);
    uvs.Add({0.0f, 0.0f});
    uvs.Add({0.0f, 1.0f});
    uvs.Add({1.0f, 0.0f});
    uvs.Add({1.0f, 1.0f});
}

} // namespace Trelvik
