/*
 * Meshes one whole slice axis per execution into a shared quad buffer. Execute picks its input,
 * either the layer bits in `prepared` or bits it derives from `blocks`, and both paths end in the
 * same plane loop, which feeds GreedyMesher::MeshPlane and a QuadSink. Executions meet at the
 * output counter, where slots are reserved atomically, so they may overlap, though the quad order
 * then follows their timing. The output buffers and `chunkSize` must be set before the first
 * execution.
 */
#include "voxel/mesh/VoxelRenderJob.h"

#include "voxel/mesh/GreedyMesher.h"
#include "voxel/grid/GridIndex.h"
#include "voxel/mesh/JobScratchScope.h"
#include "voxel/mesh/QuadSink.h"

namespace Trelvik {

void VoxelRenderJob::Execute(int index) {
    if (index < 0 || index > 2) return;
    if (!quadIndex.IsCreated() || quadIndex.Length() < 1) return;
    // A grid that fails this test leaves the counter untouched, so the axis adds no quads and
    // raises no error.
    if (!(prepared && prepared->MeshesAlone(chunkSize)) && !GreedyMesher::Usable(chunkSize, blocks.Length()))
        return;

    JobScratchScope scope;
    const TempBlock* cells = blocks.Data();
    const GreedyMesher::Axis axis = GreedyMesher::MakeAxis(index, chunkSize);
    const std::size_t layerWords = axis.LayerWords();
    auto meshAxis = [&](auto& colors, const std::uint64_t* layers) {
        // MeshPlane writes the masks whole for every plane.
        auto neg = engine::JobScratch::AllocateForOverwrite<std::uint64_t>(layerWords);
        auto pos = engine::JobScratch::AllocateForOverwrite<std::uint64_t>(layerWords);
        // One sink serves all planes of the axis. With 130 quads it stores two blocks of 64 on the
        // way, and its destructor stores the last 2 when the lambda returns.
        QuadSink sink(quads, quadIndex);
        // A grid with sd layers has sd + 1 face planes, each between layers p and p + 1. For sd =
        // 4, p runs from -1 to 3: plane -1 has no lower layer and plane 3 no upper one, which null
        // pointers tell MeshPlane.
        for (int p = -1; p < axis.sd; ++p) {
            const std::uint64_t* lower = p >= 0 ? layers + layerWords * p : nullptr;
            const std::uint64_t* upper = p < axis.sd - 1 ? layers + layerWords * (p + 1) : nullptr;
            GreedyMesher::MeshPlane(colors, axis, p, lower, upper, neg.data(), pos.data(), sink);
        }
    };

    if (prepared && prepared->Fits(chunkSize)) {
        // The builder made the bits and keys once for all three executions.
        if (prepared->keyed) {
            GreedyMesher::KeyedColors colors = prepared->Colors();
            meshAxis(colors, prepared->Layers(index));
        } else {
            // Without keys the colours come from the cells, so `blocks` must be filled even though
            // the bits are prepared.
            GreedyMesher::DirectColors colors{cells};
            meshAxis(colors, prepared->Layers(index));
        }
        return;
    }

    // One pass over the grid gives the z orientation's bits and the colour keys; x and y are 64x64
    // bit transposes of it.
    // Bit grids are written whole before they are read.
    auto natural =
        engine::JobScratch::AllocateForOverwrite<std::uint64_t>(GreedyMesher::NaturalWords(chunkSize));
    GreedyMesher::WithGridColors(cells, chunkSize, natural.data(), [&](auto& colors) {
        const std::uint64_t* layers = natural.data();
        if (index == 0) {
            auto oriented =
                engine::JobScratch::AllocateForOverwrite<std::uint64_t>(GreedyMesher::XWords(chunkSize));
            GreedyMesher::TransposeToX(natural.data(), chunkSize, oriented.data());
            layers = oriented.data();
        } else if (index == 1) {
            auto oriented =
                engine::JobScratch::AllocateForOverwrite<std::uint64_t>(GreedyMesher::YWords(chunkSize));
            GreedyMesher::TransposeToY(natural.data(), chunkSize, oriented.data());
            layers = oriented.data();
        }
        meshAxis(colors, layers);
    });
}

const TempBlock& VoxelRenderJob::GetBlock(const glm::ivec3& pos) const {
    return blocks[GridIndex::To1D(pos, chunkSize)];
}

void VoxelRenderJob::AddToMesh(const glm::vec3& bottomLeft, const glm::vec3& topLeft,
                               const glm::vec3& topRight, const glm::vec3& bottomRight,
                               const TempBlock& mask) {
    // Takes its own slot instead of queueing in a sink, so a quad that fits is in the buffer on
    // return.
    QuadSink::Append(quads, quadIndex, MeshQuad(bottomLeft, topLeft, topRight, bottomRight, mask));
}

} // namespace Trelvik
