#include "voxel/VoxelRenderJobSafe.h"

#include "voxel/GreedyMesher.h"
#include "voxel/GridIndex.h"
#include "voxel/JobScratchScope.h"

#include <algorithm>
#include <array>
#include <span>

namespace Trelvik {

namespace {

/// Lays faces out as mesh arrays, a block of faces at a time, so the four lists grow by bulk copies.
class MeshArraySink {
public:
    explicit MeshArraySink(VoxelRenderJobSafe& job) : job(job), committed(job.vertices.Length()) {}
    ~MeshArraySink() { Flush(); }
    MeshArraySink(const MeshArraySink&) = delete;
    MeshArraySink& operator=(const MeshArraySink&) = delete;

    void operator()(const MeshQuad& quad) {
        const int n = committed + 4 * count;
        const int m = quad.mask.normal;
        int* t = triangles + 6 * count;
        t[0] = n;
        t[1] = n - m + 2;
        t[2] = n + m + 2;
        t[3] = n + 3;
        t[4] = n + m + 1;
        t[5] = n - m + 1;
        glm::vec3* v = vertices + 4 * count;
        v[0] = quad.bottomLeft;
        v[1] = quad.bottomRight;
        v[2] = quad.topLeft;
        v[3] = quad.topRight;
        glm::vec4* c = colors + 4 * count;
        c[0] = c[1] = c[2] = c[3] = quad.mask.color;
        if (++count == Block) Flush();
    }

    void Flush() {
        if (count == 0) return;
        job.triangles.AddRange(std::span<const int>(triangles, 6 * count));
        job.vertices.AddRange(std::span<const glm::vec3>(vertices, 4 * count));
        job.colors.AddRange(std::span<const glm::vec4>(colors, 4 * count));
        job.uvs.AddRange(std::span<const glm::vec2>(UnitSquares().data(), 4 * count));
        committed += 4 * count;
        count = 0;
    }

private:
    static constexpr int Block = 64;
    /// The UVs of Block faces; every face maps the whole unit square.
    static const std::array<glm::vec2, 4 * Block>& UnitSquares() {
        static const std::array<glm::vec2, 4 * Block> uv = [] {
            std::array<glm::vec2, 4 * Block> a{};
            for (int q = 0; q < Block; ++q) {
                a[4 * q + 0] = {0.0f, 0.0f};
                a[4 * q + 1] = {0.0f, 1.0f};
                a[4 * q + 2] = {1.0f, 0.0f};
                a[4 * q + 3] = {1.0f, 1.0f};
            }
            return a;
        }();
        return uv;
    }

    VoxelRenderJobSafe& job;
    int committed; // vertices already in the list
    int count = 0;
    int triangles[6 * Block];
    glm::vec3 vertices[4 * Block];
    glm::vec4 colors[4 * Block];
};

} // namespace

void VoxelRenderJobSafe::Execute() {
    if (!vertices.IsCreated() || !triangles.IsCreated() || !uvs.IsCreated() || !colors.IsCreated()) return;
    if (!GreedyMesher::Usable(modelSize, blocks.Length())) return;

    JobScratchScope scope;
    const TempBlock* cells = blocks.Data();
    auto natural = engine::JobScratch::Allocate<std::uint64_t>(GreedyMesher::NaturalWords(modelSize));
    GreedyMesher::WithGridColors(cells, modelSize, natural.data(), [&](auto& colors) {
        auto oriented = engine::JobScratch::Allocate<std::uint64_t>(
            std::max(GreedyMesher::XWords(modelSize), GreedyMesher::YWords(modelSize)));
        std::size_t maskWords = 0;
        for (int d = 0; d < 3; ++d)
            maskWords = std::max(maskWords, GreedyMesher::MakeAxis(d, modelSize).LayerWords());
        auto neg = engine::JobScratch::Allocate<std::uint64_t>(maskWords);
        auto pos = engine::JobScratch::Allocate<std::uint64_t>(maskWords);

        MeshArraySink sink(*this);
        for (int d = 0; d < 3; ++d) {
            const GreedyMesher::Axis axis = GreedyMesher::MakeAxis(d, modelSize);
            const std::uint64_t* layers = natural.data();
            if (d == 0) {
                GreedyMesher::TransposeToX(natural.data(), modelSize, oriented.data());
                layers = oriented.data();
            } else if (d == 1) {
                GreedyMesher::TransposeToY(natural.data(), modelSize, oriented.data());
                layers = oriented.data();
            }
            const std::size_t layerWords = axis.LayerWords();
            for (int p = -1; p < axis.sd; ++p) {
                const std::uint64_t* lower = p >= 0 ? layers + layerWords * p : nullptr;
                const std::uint64_t* upper = p < axis.sd - 1 ? layers + layerWords * (p + 1) : nullptr;
                GreedyMesher::MeshPlane(colors, axis, p, lower, upper, neg.data(), pos.data(), sink);
            }
        }
    });
}

const TempBlock& VoxelRenderJobSafe::GetBlock(const glm::ivec3& pos) const {
    return blocks[GridIndex::To1D(pos, modelSize)];
}

void VoxelRenderJobSafe::AddToMesh(const glm::vec3& bottomLeft, const glm::vec3& topLeft,
                                   const glm::vec3& topRight, const glm::vec3& bottomRight,
                                   const TempBlock& mask) {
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
