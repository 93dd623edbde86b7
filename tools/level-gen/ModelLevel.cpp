#include "tools/level-gen/ModelLevel.h"

#include "engine/core/Printable.h"
#include "engine/storage/AtomicFile.h"

#include "tools/level-gen/LevelFragments.h"
#include "tools/level-gen/LevelScale.h"
#include "tools/level-gen/LevelScenes.h"
#include "tools/level-gen/LevelTable.h"
#include "vox_format/Pelmaro.h"
#include "vox_format/UnknownChunks.h"

#include <nlohmann/json.hpp>

#include <glm/common.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

namespace levelgen {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char* kStyles[] = {"removal", "cubes", "grow", "prepared"};

/// The model file's pieces in canvas cells: the box of every model (placed by the scene graph),
/// moved so that the lowest voxel stands on the ground and the box starts at x = y = 0.
struct Pieces {
    std::vector<CanvasPart> parts;
    glm::ivec3 size{0};
    long cells = 0;
    int liftedBy = 0; ///< cells the lowest voxel stood above the model's floor
};

Pieces PiecesOf(const Pelmaro::Interfaces::IVoxFile& file, bool loose) {
    const auto& models = file.Models();
    if (models.empty()) throw ModelLevelError("the file places no model (vox-info shows its chunks)");
    Pieces pieces;
    const bool single = models.size() == 1;
    glm::ivec3 lo(INT_MAX), hi(INT_MIN);
    int lowestVoxel = INT_MAX;
    std::set<std::string> names;
    for (std::size_t i = 0; i < models.size(); ++i) {
        const auto& model = *models[i];
        CanvasPart part;
        part.size = glm::ivec3(model.Size());
        // The scene graph's translation is the model's centre (half its size rounded down).
        part.lo = single ? glm::ivec3(0) : glm::ivec3(glm::round(model.Position())) - part.size / 2;
        part.voxels = static_cast<int>(model.Voxels().size());
        part.loose = loose;
        std::string name = model.Name().value_or("");
        if (name.empty() || names.count(name)) name = "Piece " + std::to_string(i + 1);
        names.insert(name);
        part.name = name;
        int lowest = INT_MAX;
        for (const auto& voxel : model.Voxels())
            lowest = std::min(lowest, static_cast<int>(voxel.Position.z));
        if (lowest != INT_MAX) lowestVoxel = std::min(lowestVoxel, part.lo.z + lowest);
        lo = glm::min(lo, part.lo);
        hi = glm::max(hi, part.lo + part.size);
        pieces.cells += part.voxels;
        pieces.parts.push_back(std::move(part));
    }
    if (pieces.cells == 0) throw ModelLevelError("the file's models hold no voxel");
    const glm::ivec3 shift(lo.x, lo.y, lowestVoxel);
    pieces.size = hi - shift;
    for (auto& part : pieces.parts) {
        part.lo -= shift;
        // Shown as the editor shows it, each model is mirrored in x within its box: so is where the
        // boxes stand, or the models of a row of letters would read backwards.
        part.lo.x = pieces.size.x - part.lo.x - part.size.x;
    }
    pieces.liftedBy = lowestVoxel - lo.z;
    return pieces;
}

GoalSide SideNamed(std::string_view zone) {
    if (zone == "left") return GoalSide::Left;
    if (zone == "right") return GoalSide::Right;
    if (zone == "front") return GoalSide::Front;
    return GoalSide::Back;
}

/// The goal zone, scaled as the shipped levels place theirs: a loose tower falls over most of its
/// height, a fixed structure throws its pieces a few cells past its foot. `auto` puts it on the
/// side the pieces fly to: a blast drives them towards the piece's first cell, which a model shown
/// as the editor shows it has at its +x, front, bottom corner; so in front of the model near that
/// corner, or at its right side near the front when the model is deeper than wide.
GoalZone ZoneFor(const ModelLevelOptions& options, glm::ivec3 size, bool loose) {
    const int largest = std::max({size.x, size.y, size.z});
    GoalZone goal{};
    goal.side = options.zone == "auto" ? (size.x >= size.y ? GoalSide::Front : GoalSide::Right)
                                       : SideNamed(options.zone);
    const bool alongX = goal.side == GoalSide::Front || goal.side == GoalSide::Back;
    const int along = alongX ? size.x : size.y;
    goal.distance = loose ? std::clamp(size.z * 3 / 10, 2, 30) : std::clamp(largest / 16, 1, 8);
    goal.size = {std::clamp(largest / 4, 12, 20), std::clamp(largest / 5, 10, 20),
                 std::clamp(largest / 12, 8, 10)};
    // Towards the corner: +x for a zone in front, -y (the front) for one at the side.
    const int towardsCorner = std::max(0, along / 2 - goal.size.x / 2) / 2;
    goal.shift = options.zone != "auto" ? 0 : alongX ? towardsCorner : -towardsCorner;
    return goal;
}

int BombsFor(int largest) {
    return largest <= 32 ? 5 : largest <= 80 ? 4 : 3;
}

std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof(text), format, values...);
    return text;
}

/// Through the atomic writer: a failed write leaves the designer's old file, never a torn one.
void WriteFile(const fs::path& path, const void* data, std::size_t size) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (auto failure = engine::AtomicFile::Write(path, std::span<const std::uint8_t>(bytes, size)))
        throw ModelLevelError("cannot write " + path.string() + ": " + *failure);
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ModelLevelError("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The scene made for the level table's numbering, turned into the designer's own: its model
/// path, its name on the screen, a ground colour of the shipped ones.
std::string OwnScene(const std::string& text, const std::string& name) {
    Json scene = Json::parse(text);
    for (Json& object : scene["objects"]) {
        for (Json& component : object["components"]) {
            const std::string type = component.value("type", "");
            if (type == "Trelvik::VoxelObject") {
                component["path"] = "models/" + name + ".vox";
            } else if (type == "engine::MeshRenderer" && object.value("name", "") == "Ground") {
                component["material"] = "materials/levels/Level01_Ground.json";
            }
        }
        if (object.value("name", "") != "Canvas") continue;
        for (Json& child : object["children"]) {
            if (child.value("name", "") != "LevelTitle") continue;
            for (Json& component : child["components"])
                if (component.value("type", "") == "engine::Text") {
                    std::string upper = name;
                    std::transform(upper.begin(), upper.end(), upper.begin(),
                                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                    component["text"] = upper;
                }
        }
    }
    return scene.dump(1) + "\n";
}

} // namespace

int StyleType(std::string_view style) {
    for (int i = 0; i < 4; ++i)
        if (style == kStyles[i]) return i;
    return -1;
}

std::vector<std::string> MakeModelLevel(const ModelLevelOptions& options, std::string_view templateText) {
    const int type = StyleType(options.style);
    if (type < 0)
        throw ModelLevelError("--style " + options.style + ": expected removal, cubes, grow or prepared");
    static const std::set<std::string> zones{"auto", "left", "right", "front", "back"};
    if (!zones.count(options.zone))
        throw ModelLevelError("--zone " + options.zone + ": expected left, right, front, back or auto");
    if (options.bombs < 0 || options.bombs > 99) throw ModelLevelError("--bombs: expected 1 to 99");
    const std::string name = options.name.empty() ? options.model.stem().string() : options.name;
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos)
        throw ModelLevelError("--name " + name + ": a level name is a plain file name");

    // Chunks the reader does not know are dropped, as vox-upgrade does.
    const Pelmaro::UnknownChunks::Result cleaned = Pelmaro::UnknownChunks::Drop(ReadBytes(options.model));
    auto file = Pelmaro::Pelmaro::Read(cleaned.bytes);
    const bool loose = options.loose.value_or(type <= 1);
    const Pieces pieces = PiecesOf(*file, loose);
    const int largest = std::max({pieces.size.x, pieces.size.y, pieces.size.z});

    LevelDescription level = Levels()[0];
    level.number = 0;
    level.name = name.c_str();
    level.build = nullptr;
    level.size = pieces.size;
    level.destructionType = type;
    level.bombs = options.bombs > 0 ? options.bombs : BombsFor(largest);
    level.goal = ZoneFor(options, pieces.size, loose);
    level.push = 1.0f;
    level.mirrored = true; // the model reads as it does in the editor
    if (type == 3) {
        // Spheres of the shipped levels' radii for their size: 2.5..4.5 cells at 48, 5..7 past 100.
        level.fragRadiusMin = std::clamp(std::round(largest / 10.0f) * 0.5f, 2.0f, 5.0f);
        level.fragRadiusMax = level.fragRadiusMin + 2.0f;
    }

    const fs::path modelPath = options.out / "models" / (name + ".vox");
    const fs::path scenePath = options.out / "scenes" / (name + ".json");
    const std::string scene = OwnScene(LevelSceneText(templateText, level, pieces.parts), name);
    WriteFile(modelPath, cleaned.bytes.data(), cleaned.bytes.size());
    WriteFile(scenePath, scene.data(), scene.size());

    std::vector<std::string> lines;
    for (const std::string& id : cleaned.dropped)
        lines.push_back("dropped chunk '" + engine::PrintableLine(id) + "' (not a chunk the game reads)");
    lines.push_back(Format("model %s: %zu model%s, %ld cells, %dx%dx%d (file axes, z up)",
                           options.model.string().c_str(), pieces.parts.size(),
                           pieces.parts.size() == 1 ? "" : "s", pieces.cells, pieces.size.x, pieces.size.y,
                           pieces.size.z));
    if (pieces.liftedBy > 0)
        lines.push_back(
            Format("stood on the ground: its lowest voxel was %d cells above its floor", pieces.liftedBy));
    if (pieces.parts.size() > 1) lines.push_back("one piece per model, placed by the file's scene graph");
    const Tuning tune = ScaleLevel(level, pieces.parts);
    lines.push_back(Format("style %s (%s), %s, %d bombs", options.style.c_str(), DestructionTypeName(type),
                           loose ? "loose (it has a body of its own)" : "fixed (it stands where it is)",
                           level.bombs));
    if (type <= 1 && !loose)
        lines.push_back("note: a removal style only takes cells away; a fixed structure can never reach the "
                        "zone (use --loose)");
    const GoalBox box = GoalZoneBox(level);
    lines.push_back(Format("goal zone %s%s, %d cells out: cells [%d,%d,%d]-[%d,%d,%d]",
                           GoalSideName(level.goal.side),
                           options.zone == "auto" ? " (auto: the side the pieces fly to)" : "",
                           level.goal.distance, box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z));
    lines.push_back(
        Format("bomb reach %g cells, radius %g, force %g; removal %g per unit of force, pieces leave "
               "with %g",
               tune.reach, tune.radius, tune.force, tune.strength, tune.pieceForce));
    lines.push_back(Format("camera %.1f units from the structure", FrameLevel(level, pieces.parts).distance));
    if (type == 3) {
        const auto files = WriteFragmentFiles(level, modelPath);
        std::size_t fragments = 0;
        for (const auto& f : files) fragments += f.fragments;
        lines.push_back(Format("prepared fragments: radii %g..%g cells, %zu fragments in %zu file%s",
                               level.fragRadiusMin, level.fragRadiusMax, fragments, files.size(),
                               files.size() == 1 ? "" : "s"));
    }
    lines.push_back("wrote " + modelPath.string() + " and " + scenePath.string());
    lines.push_back("play it:  demolition --assets " + options.out.string() + " --scene " + name);
    lines.push_back("prove it: demolition --no-render --mute --assets " + options.out.string() +
                    " --autoplay --level " + name + " --max-attempts 5");
    return lines;
}

} // namespace levelgen
