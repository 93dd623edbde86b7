/*
 * Describes a read VOX file in two forms: FileJson builds one JSON object, and TextReport builds
 * lines for people. Both walk the file's chunks and then its models, and both pass each model to
 * the optional callback, so an addition such as meshing is written once and appears in either
 * form. They differ in depth: JSON gives only the number of a chunk's children, while the text
 * prints the whole tree. The functions only read the file and keep nothing between calls.
 */
#include "tools/vox-info/VoxSummary.h"

#include "vox_format/ChunkTypeMapping.h"

#include <cmath>
#include <set>
#include <sstream>
#include <tuple>

namespace VoxInfo {

using namespace Pelmaro::Interfaces;

namespace {
// Whole numbers print as integers ("10", not "10.0").
nlohmann::ordered_json Number(double value) {
    // The limit lies just under 2^53, up to which a double holds every whole number exactly, and
    // it keeps the cast within int64 range. 2.5 stays a double, and so do NaN and infinity, which
    // the JSON library prints as null.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15)
        return static_cast<std::int64_t>(value);
    return value;
}

nlohmann::ordered_json Array(std::initializer_list<double> values) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (double value : values) array.push_back(Number(value));
    return array;
}

// Prints a parent before its children, two spaces per level; the report starts at depth 1, so
// top-level chunks are indented too.
void PrintTree(std::ostringstream& out, const IChunk& chunk, int depth) {
    out << std::string(2 * depth, ' ') << chunk.ToString() << '\n';
    for (const auto& child : chunk.Children()) PrintTree(out, *child, depth + 1);
}

// Looks only at the main chunk's direct children, not deeper; each comparison adds 0 or 1.
int CountOf(const IVoxFile& file, Pelmaro::ChunkType type) {
    int count = 0;
    for (const auto& chunk : file.Chunks()) count += chunk->Type() == type;
    return count;
}

// Meant for a file whose model list is empty. The tests run from the most basic lack to the most
// specific, so a file with neither voxels nor scene graph is told about the voxels, which no new
// scene graph could supply.
std::string NoModelReason(const IVoxFile& file) {
    using Pelmaro::ChunkType;
    if (CountOf(file, ChunkType::Size) == 0) return "it holds no model data (no SIZE and XYZI chunks)";
    if (CountOf(file, ChunkType::TransformNode) == 0 || CountOf(file, ChunkType::ShapeNode) == 0)
        return "it has no scene graph (no nTRN and nSHP chunks, as in files of older editors); only models a "
               "scene graph places are read. vox-upgrade can convert it: it adds a scene graph that places "
               "every model (vox-upgrade FILE -o NEW.vox)";
    return "no transform node holds a shape node that names a model. vox-upgrade --force can convert it: it "
           "replaces the scene graph with one that places every model";
}
} // namespace

nlohmann::ordered_json ChunkJson(const IChunk& chunk) {
    return {{"id", std::string(Pelmaro::ChunkTypeMapping::GetChunkIdString(chunk.Type()))},
            {"content", chunk.Content().size()},
            {"children", chunk.Children().size()}};
}

nlohmann::ordered_json ModelJson(const IModel& model) {
    // Sums stand in for the voxel list: voxels at (1, 0, 0) and (2, 0, 3) give a positionSum of
    // [3, 0, 3]. A changed sum proves a difference, but equal sums don't prove equal voxels. A
    // model without voxels gives zeros.
    double position[3] = {0, 0, 0}, global[3] = {0, 0, 0}, color[4] = {0, 0, 0, 0};
    for (const Pelmaro::Voxel& voxel : model.Voxels()) {
        for (int i = 0; i < 3; ++i) {
            position[i] += voxel.Position[i];
            global[i] += voxel.GlobalPosition[i];
        }
        for (int i = 0; i < 4; ++i) color[i] += voxel.Color[i];
    }
    glm::vec3 place = model.Position(), size = model.Size();
    return {{"id", model.Id()},
            {"name", model.Name() ? nlohmann::ordered_json(*model.Name()) : nlohmann::ordered_json(nullptr)},
            {"isCopy", model.IsCopy()},
            {"position", Array({place.x, place.y, place.z})},
            {"size", Array({size.x, size.y, size.z})},
            {"voxelCount", model.Voxels().size()},
            {"positionSum", Array({position[0], position[1], position[2]})},
            {"globalPositionSum", Array({global[0], global[1], global[2]})},
            {"colorSum", Array({color[0], color[1], color[2], color[3]})}};
}

nlohmann::ordered_json FileJson(const IVoxFile& file, const ModelExtension& extend) {
    nlohmann::ordered_json chunks = nlohmann::ordered_json::array();
    for (const auto& chunk : file.Chunks()) chunks.push_back(ChunkJson(*chunk));
    nlohmann::ordered_json models = nlohmann::ordered_json::array();
    for (const auto& model : file.Models()) {
        nlohmann::ordered_json entry = ModelJson(*model);
        // Runs after the standard fields are in place, so a key the callback reuses replaces the
        // standard value.
        if (extend) extend(*model, entry);
        models.push_back(std::move(entry));
    }
    return {{"version", file.VersionNumber()}, {"chunks", std::move(chunks)}, {"models", std::move(models)}};
}

nlohmann::ordered_json ErrorJson(const std::string& kind, const std::string& message) {
    return {{"error", {{"kind", kind}, {"message", message}}}};
}

std::string TextReport(const IVoxFile& file, const std::string& path, const ModelExtension& extend) {
    std::ostringstream out;
    out << "File: " << path << '\n';
    out << "Version: " << file.VersionNumber() << '\n';
    out << "Chunks (" << file.Chunks().size() << " children of the main chunk):\n";
    for (const auto& chunk : file.Chunks()) PrintTree(out, *chunk, 1);

    const auto& models = file.Models();
    if (models.empty()) {
        out << "Models: none. The file places no model, because " << NoModelReason(file) << ".\n";
    } else {
        std::size_t copies = 0;
        for (const auto& model : models) copies += model->IsCopy();
        out << "Models (" << models.size() << ", " << copies << " copies):\n";
        for (const auto& model : models) {
            out << "  " << model->ToString() << (model->IsCopy() ? " (copy)" : "") << '\n';
            if (extend) {
                // The callback gets an empty object here, not the one from ModelJson, so only its
                // own fields are printed below the model's line.
                nlohmann::ordered_json extra = nlohmann::ordered_json::object();
                extend(*model, extra);
                // The replace handler swaps invalid UTF-8 for a replacement character; the default
                // handler would throw and lose the whole report.
                for (const auto& [key, value] : extra.items())
                    out << "    " << key << ": "
                        << value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                        << '\n';
            }
        }
    }

    const auto& colors = file.Palette().Colors();
    // Colours count as equal only when all four floats match exactly. The used set comes from the
    // voxels' own colours, not from palette indices, so two entries of the same colour count once.
    // Without models it is empty and the line reports 0.
    std::set<std::tuple<float, float, float, float>> distinct, used;
    for (const auto& color : colors) distinct.emplace(color.r, color.g, color.b, color.a);
    for (const auto& model : models)
        for (const auto& voxel : model->Voxels())
            used.emplace(voxel.Color.r, voxel.Color.g, voxel.Color.b, voxel.Color.a);
    out << "Palette: " << colors.size() << " entries, " << distinct.size() << " distinct colours, "
        << used.size() << " used by the models' voxels\n";
    // A sample of at most four entries; the dots follow only when more exist.
    for (std::size_t i = 0; i < colors.size() && i < 4; ++i)
        out << "  " << i << ": [" << colors[i].r << ", " << colors[i].g << ", " << colors[i].b << ", "
            << colors[i].a << "]\n";
    if (colors.size() > 4) out << "  ...\n";
    return out.str();
}

} // namespace VoxInfo
