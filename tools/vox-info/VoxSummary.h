#pragma once
// What vox-info prints about a read file: the JSON object of `--json` and the text report. Each
// model is summarised by one function, and callers may add fields per model through `extend`
// (the place where further per-model output, such as meshing, plugs in).
//
//   auto file = Pelmaro::Pelmaro::Read(path, false);
//   std::cout << VoxInfo::FileJson(*file).dump() << '\n';
#include "vox_format/Interfaces/IVoxFile.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace VoxInfo {

/// Adds fields to a model's JSON object (or its text lines) after the standard ones; fields keep the
/// order they are added in.
using ModelExtension =
    std::function<void(const Pelmaro::Interfaces::IModel& model, nlohmann::ordered_json& out)>;

/// {"id", "content", "children"} of one chunk.
nlohmann::ordered_json ChunkJson(const Pelmaro::Interfaces::IChunk& chunk);
/// {"id", "name", "isCopy", "position", "size", "voxelCount", "positionSum", "globalPositionSum",
/// "colorSum"} of one model.
nlohmann::ordered_json ModelJson(const Pelmaro::Interfaces::IModel& model);
/// {"version", "chunks", "models"}; `extend` runs on every model object.
nlohmann::ordered_json FileJson(const Pelmaro::Interfaces::IVoxFile& file, const ModelExtension& extend = {});
/// {"error": {"kind", "message"}}.
nlohmann::ordered_json ErrorJson(const std::string& kind, const std::string& message);

/// The text report: version, chunk tree, models (or why there are none) and a palette summary.
/// `extend`'s fields are printed under each model as "key: value" lines.
std::string TextReport(const Pelmaro::Interfaces::IVoxFile& file, const std::string& path,
                       const ModelExtension& extend = {});

} // namespace VoxInfo
