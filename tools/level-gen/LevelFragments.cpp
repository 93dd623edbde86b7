/*
 * Turns each model of a saved level file into a voxel grid, carves that grid into fragments and
 * writes one text file per model. The models are handled in file order, and a failure throws out
 * of the loop, so files already written for earlier models stay on disk.
 */
#include "tools/level-gen/LevelFragments.h"

#include "engine/core/Random.h"
#include "engine/storage/AtomicFile.h"
#include "vox_format/Pelmaro.h"
#include "voxel/fragments/FragmentFile.h"
#include "voxel/fragments/FragmentPartition.h"
#include "voxel/grid/VoxToVoxelData.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace levelgen {

namespace {

void WriteText(const std::filesystem::path& path, const std::string& text) {
    // A returned value is the error message; an empty optional means the write succeeded.
    if (std::optional<std::string> failure = engine::AtomicFile::Write(path, text))
        throw std::runtime_error(*failure);
}

} // namespace

std::vector<FragmentFileSummary> WriteFragmentFiles(const LevelDescription& level,
                                                    const std::filesystem::path& modelPath) {
    auto file = Pelmaro::Pelmaro::Read(modelPath.string(), false);
    const std::string name = modelPath.filename().string();
    std::vector<FragmentFileSummary> written;
    for (std::size_t i = 0; i < file->Models().size(); ++i) {
        const int index = static_cast<int>(i);
        Trelvik::VoxelData grid = Trelvik::VoxToVoxelData::GenerateVoxelData(*file->Models()[i]);
        // Reseeding belongs inside the loop, ahead of the carving: otherwise the draws spent on
        // model 0 would shift the fragments of model 1.
        engine::Random::InitState(level.seed);
        auto partition = Trelvik::FragmentPartition::Compute(grid, level.fragRadiusMin, level.fragRadiusMax);
        if (partition.countLimitReached)
            throw std::runtime_error(name + " model " + std::to_string(index) +
                                     ": the carving cut every cell apart; raise the level's fragment radii");
        FragmentFileSummary summary;
        // The name keeps its extension here: out/Level03.vox with index 0 gives out/Level03_0.txt.
        summary.path = modelPath.parent_path() / Trelvik::FragmentFile::PathFor(name, index);
        summary.fragments = partition.fragments.size();
        for (const auto& fragment : partition.fragments) summary.largest = std::max(summary.largest, fragment.size());
        WriteText(summary.path, Trelvik::FragmentFile::Format(partition.fragments));
        written.push_back(std::move(summary));
    }
    return written;
}

} // namespace levelgen
