#pragma once
// The `--mesh` part of vox-info: converts one model to a grid, runs a mesh builder on it and sums the
// mesh up as {"quads", "vertices", "indices", "hash"}, or {"error": {"kind", "message"}} when the
// conversion or the build fails. The hash is FNV-1a 64 over the little-endian bytes of every position
// (3 float32), every index (uint32), every colour (4 float32) and every UV (2 float32), in that order.
//
//   VoxInfo::MeshOptions options{"safe", false, false};
//   out["mesh"] = VoxInfo::MeshJson(*model, options);
#include "engine/render/Mesh.h"
#include "vox_format/Interfaces/IModel.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace VoxInfo {

/// Which builder meshes the models, and how.
struct MeshOptions {
    std::string builder =
        "safe";            ///< "safe" (MeshBuilderSafe), "normal" (MeshBuilder), "fast" (MeshBuilderParallel)
    bool parallel = false; ///< spread the job over the workers (normal and fast only)
    bool use32Bit = false; ///< 32-bit indices
};

/// FNV-1a 64 of the mesh's positions, indices, colours and UVs.
std::uint64_t MeshHash(const engine::Mesh& mesh);
/// The mesh object of one model (counts and hash, or an error object).
nlohmann::ordered_json MeshJson(const Pelmaro::Interfaces::IModel& model, const MeshOptions& options);

} // namespace VoxInfo
