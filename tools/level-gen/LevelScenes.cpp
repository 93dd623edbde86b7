#include "tools/level-gen/LevelScenes.h"

#include "tools/level-gen/LevelScale.h"

#include <nlohmann/json.hpp>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstdio>

namespace levelgen {

namespace {

using Json = nlohmann::ordered_json;

// The screen the levels are framed for: portrait, as the game starts.
constexpr float kAspect = 540.0f / 960.0f;
constexpr float kFieldOfView = 60.0f;

/// Three decimals are plenty for positions and sizes, and keep the files stable to read.
double Round(double value) {
    const double r = std::round(value * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r; // no "-0.0" in the files
}

/// A value scaled from the model's size, to the float's full precision (its shortest exact digits,
/// so 0.05f is written 0.05): a big loose model's removal budget per unit of force is far below
/// what three decimals hold.
double Exact(float value) {
    if (value == 0.0f) return 0.0;
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof(digits) - 1, value).ptr;
    *end = '\0';
    return std::strtod(digits, nullptr);
}

Json Vec(glm::vec3 v) {
    return Json::array({Round(v.x), Round(v.y), Round(v.z)});
}

Json Colour(glm::u8vec3 c, float alpha = 1.0f) {
    return Json::array({Round(c.r / 255.0), Round(c.g / 255.0), Round(c.b / 255.0), Round(alpha)});
}

Json Transform(glm::vec3 position, glm::vec3 euler = glm::vec3(0.0f), glm::vec3 scale = glm::vec3(1.0f)) {
    Json t;
    t["position"] = Vec(position);
    t["rotation"] = Vec(euler);
    t["scale"] = Vec(scale);
    return t;
}

Json& Named(Json& objects, std::string_view name, std::string_view where) {
    for (Json& object : objects)
        if (object.value("name", "") == name) return object;
    throw SceneTemplateError(std::string(where) + " has no object named \"" + std::string(name) + "\"");
}

Json& Component(Json& object, std::string_view type, std::string_view where) {
    for (Json& component : object["components"])
        if (component.value("type", "") == type) return component;
    throw SceneTemplateError(std::string(where) + ": object \"" + object.value("name", "") + "\" has no " +
                             std::string(type));
}

/// The scene box of the whole model and of the goal zone, lowest and highest corners.
struct Box {
    glm::vec3 lo, hi;
};

Box GoalSceneBox(const LevelDescription& level, const SceneMapping& map) {
    const GoalBox goal = GoalZoneBox(level);
    const glm::vec3 a = map.Corner(glm::vec3(goal.lo)), b = map.Corner(glm::vec3(goal.hi));
    return {glm::min(a, b), glm::max(a, b)};
}

/// The finger's ray passes through a trigger volume on the "Ignore Raycast" layer: a goal zone in
/// front of the structure must not swallow the touch meant for the structure behind it.
void IgnoreFingerRay(Json& object) {
    Json named;
    for (auto& [key, value] : object.items()) {
        if (key == "layer") continue;
        named[key] = value;
        if (key == "name") named["layer"] = "Ignore Raycast";
    }
    object = named;
}

Json PieceObject(const LevelDescription& level, std::span<const CanvasPart> parts, std::size_t index,
                 const SceneMapping& map, const Tuning& tune) {
    const CanvasPart& part = parts[index];
    const bool single = parts.size() == 1;
    Json object;
    object["name"] = single ? std::string("Structure") : part.name;
    if (TurnedHalfRound(level)) {
        const glm::vec3 at = map.PieceOrigin(part.lo);
        object["transform"] = Transform({-at.x, at.y, -at.z}, {0.0f, 180.0f, 0.0f});
    } else {
        object["transform"] = Transform(map.PieceOrigin(part.lo));
    }
    Json components = Json::array();
    const double mass = Round(std::max(1.0f, part.voxels * kCellMass));
    if (part.loose) {
        // The body sits on the piece's root, where a blast finds and pushes it.
        Json body;
        body["type"] = "engine::Rigidbody";
        body["mass"] = mass;
        components.push_back(body);
    }
    Json voxel;
    voxel["type"] = "Trelvik::VoxelObject";
    voxel["path"] = "models/levels/" + LevelStem(level) + ".vox";
    voxel["material"] = "materials/Voxel.json";
    if (!single) {
        // The conversion to a grid ignores where the file places its models, so each piece is
        // built on its own object, standing where the canvas had it.
        voxel["buildEntire"] = false;
        voxel["buildModel"] = static_cast<int>(index);
    }
    if (level.mirrored) voxel["mirrorToEditorView"] = true;
    voxel["destructible"] = true;
    voxel["destructionType"] = DestructionTypeName(level.destructionType);
    if (level.detachIslands) voxel["detachIslands"] = true;
    // Pieces that leave weigh their share of the grid's box (mass per cell of the whole box).
    const glm::ivec3 box = part.size;
    voxel["totalMass"] = Round(double(box.x) * box.y * box.z * kCellMass);
    voxel["createCollider"] = true;
    voxel["useConvexCollider"] = part.loose;
    voxel["use32BitInt"] = true;
    voxel["delayRecalculation"] = true;
    voxel["generationType"] = "Normal";
    Json general;
    general["minCollisionMag"] = 0.35;
    general["collisionStrength"] = Exact(tune.strength);
    general["collisionForce"] = Exact(tune.pieceForce);
    general["physicsOnCollision"] = false;
    general["maxVoxelDistance"] = Exact(tune.reach);
    voxel["destructionGS"] = general;
    if (level.destructionType == 2) {
        Json sizes;
        sizes["minFragmentSize"] = tune.fragmentMin;
        sizes["maxFragmentSize"] = tune.fragmentMax;
        voxel["destructionFNRS"] = sizes;
    }
    if (UsesPreparedFragments(level)) {
        // The same radii as the shipped fragment files, so a missing file would carve alike.
        Json prepared;
        prepared["fragSphereRadiusMin"] = Round(level.fragRadiusMin);
        prepared["fragSphereRadiusMax"] = Round(level.fragRadiusMax);
        voxel["destructionPFS"] = prepared;
    }
    components.push_back(voxel);
    object["components"] = components;
    return object;
}

/// The sun's yaw (degrees) turned at least kSunOffView away from the camera's (`viewYaw`): with the
/// sun straight behind the camera the structure's shadow would lie hidden behind the structure.
/// The sun keeps the side of the view it leans to.
float SunYawBesideTheView(float sunYaw, float viewYaw) {
    constexpr float kSunOffView = 50.0f;
    float off = std::fmod(sunYaw - viewYaw + 540.0f, 360.0f) - 180.0f; // -180 .. 180
    if (std::fabs(off) < kSunOffView) off = off < 0.0f ? -kSunOffView : kSunOffView;
    return std::fmod(viewYaw + off + 360.0f, 360.0f);
}

/// The sun's light: warmer the lower it stands.
glm::vec3 SunColour(float elevation) {
    const float low = std::clamp((45.0f - elevation) / 30.0f, 0.0f, 1.0f);
    return glm::mix(glm::vec3(1.0f, 0.98f, 0.94f), glm::vec3(1.0f, 0.86f, 0.72f), low);
}

Json GroundMaterial(const LevelLook& look) {
    Json m;
    m["shader"] = "Lit";
    m["color"] = Colour(look.ground);
    Json options;
    options["cull"] = "back";
    options["vertexColors"] = false;
    m["options"] = options;
    return m;
}

std::string GroundMaterialPath(const LevelDescription& level) {
    return "materials/levels/" + LevelStem(level) + "_Ground.json";
}

std::string Text(const Json& json) {
    return json.dump(1) + "\n";
}

/// What a newcomer meets in the first minute: the view stays under a charging finger and eases to a
/// touched piece on lift, the ring fills in 24 frames (0.4 s at 60 frames a second, 0.8 s at 30), a
/// blast that throws several pieces into the zone wins once, and no frame-rate overlay is in the way.
Json UiRect(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    Json rect;
    rect["type"] = "engine::RectTransform";
    rect["anchorMin"] = Json::array({anchor.x, anchor.y});
    rect["anchorMax"] = Json::array({anchor.x, anchor.y});
    rect["anchoredPosition"] = Json::array({position.x, position.y});
    rect["sizeDelta"] = Json::array({size.x, size.y});
    rect["pivot"] = Json::array({0.5, 0.5});
    return rect;
}

Json UiObject(std::string_view name, Json rect, Json graphic) {
    Json object;
    object["name"] = name;
    object["transform"] = Transform(glm::vec3(0.0f));
    object["components"] = Json::array({std::move(rect), std::move(graphic)});
    return object;
}

/// The win panel's reward: a line with the coins and three stars above the title, lit by WinReward.
void WinPanelReward(Json& objects, const std::string& where) {
    Json& winImage = Named(Named(objects, "Canvas", where)["children"], "WinImage", where + " Canvas");
    Json& children = winImage["children"];
    Json reward;
    reward["type"] = "engine::Text";
    reward["text"] = "";
    reward["fontSize"] = 40;
    reward["color"] = Json::array({1, 0.85, 0.3, 1});
    reward["bold"] = true;
    reward["alignment"] = "MiddleCenter";
    children.push_back(UiObject("Reward", UiRect({0.5f, 0.5f}, {0.0f, -30.0f}, {480.0f, 60.0f}), reward));
    Json starRefs = Json::array();
    for (int i = 0; i < 3; ++i) {
        Json star;
        star["type"] = "engine::Image";
        star["sprite"] = "textures/star.png";
        star["color"] = Json::array({0.25, 0.25, 0.3, 0.6});
        const std::string name = "Star" + std::to_string(i + 1);
        children.push_back(
            UiObject(name, UiRect({0.5f, 0.5f}, {-90.0f + 90.0f * i, 170.0f}, {76.0f, 76.0f}), star));
        starRefs.push_back("Canvas/WinImage/" + name);
    }
    Json pays;
    pays["type"] = "WinReward";
    pays["coinsForWin"] = 10;
    pays["coinsPerBomb"] = 10;
    pays["rewardText"] = "Canvas/WinImage/Reward";
    pays["stars"] = starRefs;
    Named(objects, "GoalZone", where)["components"].push_back(pays);
}

/// The seconds left once the last bomb is in, under the bomb count (top right).
void LoseCountdownLabel(Json& objects, const std::string& where) {
    Json& canvas = Named(objects, "Canvas", where);
    Json rect;
    rect["type"] = "engine::RectTransform";
    rect["anchorMin"] = Json::array({1, 1});
    rect["anchorMax"] = Json::array({1, 1});
    rect["anchoredPosition"] = Json::array({-20, -128});
    rect["sizeDelta"] = Json::array({200, 44});
    rect["pivot"] = Json::array({1, 1});
    Json label;
    label["type"] = "engine::Text";
    label["text"] = "";
    label["fontSize"] = 34;
    label["color"] = Json::array({1, 1, 1, 0.95});
    label["bold"] = true;
    label["alignment"] = "MiddleRight";
    Json& children = canvas["children"];
    auto count = std::find_if(children.begin(), children.end(),
                              [](const Json& o) { return o.value("name", "") == "BombCount"; });
    children.insert(count == children.end() ? children.end() : count + 1,
                    UiObject("LoseCountdown", rect, label));
    Json countdown;
    countdown["type"] = "LoseCountdown";
    countdown["goal"] = "GoalZone";
    countdown["label"] = "Canvas/LoseCountdown";
    countdown["warnSeconds"] = 5;
    canvas["components"].push_back(countdown);
}

/// The sounds of the player's acts, non-positional through the FX group (a far camera hears them).
void ActSounds(Json& objects, const std::string& where) {
    struct Act {
        const char* name;
        double volume;
        int minPool, maxPool;
    };
    Json& sounds = Component(Named(objects, "SoundManager", where), "SoundManager", where)["_sounds"];
    for (const Act& act :
         {Act{"ChargeTone", 0.5, 1, 2}, Act{"PlantThunk", 0.9, 1, 2}, Act{"CountdownTick", 0.6, 1, 2},
          Act{"MissSound", 0.6, 1, 2}, Act{"WinFanfare", 0.9, 1, 1}, Act{"RetryWhoosh", 0.8, 1, 1},
          Act{"CoinChime", 0.7, 2, 4}}) {
        Json sound;
        sound["_name"] = act.name;
        sound["_clip"] = std::string("sounds/") + act.name + ".wav";
        sound["_mixerGroup"] = "audio/Mixer.json#FX";
        sound["_is3d"] = false;
        sound["_minPoolSize"] = act.minPool;
        sound["_maxPoolSize"] = act.maxPool;
        sound["_volume"] = act.volume;
        sound["_volumeVariance"] = 0.05;
        sound["_pitchVariance"] = 0.03;
        sounds.push_back(sound);
    }
}

Json CentredText(std::string_view text, int size) {
    Json label;
    label["type"] = "engine::Text";
    label["text"] = text;
    label["fontSize"] = size;
    label["color"] = Json::array({1, 1, 1, 0.95});
    label["bold"] = true;
    label["alignment"] = "MiddleCenter";
    return label;
}

/// The player's feedback on the planter: act sounds, the miss line and, on the first level, the hint
/// with a pulsing marker over the piece the camera looks at.
void Feedback(Json& objects, const std::string& where, const LevelDescription& level,
              std::span<const CanvasPart> parts, float markerScale) {
    Json& canvasChildren = Named(objects, "Canvas", where)["children"];
    Json feedback;
    feedback["type"] = "PlayerFeedback";
    canvasChildren.push_back(UiObject("Miss", UiRect({0.5f, 0.0f}, {0.0f, 200.0f}, {500.0f, 56.0f}),
                                      CentredText("Hold on the structure", 34)));
    feedback["missText"] = "Canvas/Miss";
    if (level.number == 1) {
        Json hint = CentredText("Hold on a crate", 40);
        hint["color"] = Json::array({1, 0.9, 0.35, 1});
        canvasChildren.push_back(
            UiObject("Hint", UiRect({0.5f, 0.0f}, {0.0f, 140.0f}, {500.0f, 60.0f}), hint));
        feedback["hintText"] = "Canvas/Hint";
        std::size_t biggest = 0;
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (parts[i].voxels > parts[biggest].voxels) biggest = i;
        feedback["hintPiece"] = parts.size() == 1 ? std::string("Structure") : parts[biggest].name;
        Json marker;
        marker["name"] = "HintMarker";
        marker["transform"] = Transform(glm::vec3(0.0f));
        Json canvas;
        canvas["type"] = "engine::Canvas";
        canvas["renderMode"] = "WorldSpace";
        canvas["referenceResolution"] = Json::array({100, 100});
        canvas["worldUnitsPerCanvasUnit"] = Round(0.07 * markerScale);
        canvas["sortingOrder"] = 1;
        marker["components"] = Json::array({canvas});
        Json rect;
        rect["type"] = "engine::RectTransform";
        rect["anchorMin"] = Json::array({0, 0});
        rect["anchorMax"] = Json::array({1, 1});
        rect["anchoredPosition"] = Json::array({0, 0});
        rect["sizeDelta"] = Json::array({0, 0});
        rect["pivot"] = Json::array({0.5, 0.5});
        Json image;
        image["type"] = "engine::Image";
        image["sprite"] = "textures/ring_outline.png";
        image["color"] = Json::array({1, 0.9, 0.35, 0.95});
        marker["children"] = Json::array({UiObject("Circle", rect, image)});
        objects.push_back(marker);
        feedback["hintMarker"] = "HintMarker";
    }
    feedback["chargeSound"] = "ChargeTone";
    feedback["plantSound"] = "PlantThunk";
    feedback["tickSound"] = "CountdownTick";
    feedback["missSound"] = "MissSound";
    Named(objects, "Placer", where)["components"].push_back(feedback);
}

void FirstMinute(Json& objects, const std::string& where) {
    Json& orbit = Component(Named(objects, "Main Camera", where), "CameraMovement", where);
    orbit["retargetOnLift"] = true;
    orbit["retargetSeconds"] = 0.33;
    // The HUD keeps its portrait sizes on a landscape or a tall screen.
    Component(Named(objects, "Canvas", where), "engine::Canvas", where)["matchShortSide"] = true;
    Json shake;
    shake["type"] = "CameraShake";
    Named(objects, "Main Camera", where)["components"].push_back(shake);
    Json feel;
    feel["type"] = "BlastFeel";
    feel["effect"] = "Blast";
    Named(objects, "Bomb", where)["components"].push_back(feel);
    Component(Named(objects, "Ring", where), "UIFill", where)["maxValue"] = 48;
    Component(Named(objects, "GoalZone", where), "FinalSequence", where)["winOnce"] = true;
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [](const Json& o) { return o.value("name", "") == "FrameRate"; }),
                  objects.end());
    WinPanelReward(objects, where);
    LoseCountdownLabel(objects, where);
    ActSounds(objects, where);
    Json blast;
    blast["_name"] = "Blast";
    blast["_particleSystem"] = "prefabs/Blast.json";
    blast["_minPoolSize"] = 1;
    blast["_maxPoolSize"] = 3;
    Component(Named(objects, "ParticleManager", where), "ParticleManager", where)["_particles"].push_back(
        blast);
    // Dust where a big piece comes down on the ground.
    Json dust;
    dust["_name"] = "LandingDust";
    dust["_particleSystem"] = "prefabs/LandingDust.json";
    dust["_minPoolSize"] = 2;
    dust["_maxPoolSize"] = 6;
    Component(Named(objects, "ParticleManager", where), "ParticleManager", where)["_particles"].push_back(
        dust);
    Json landing;
    landing["type"] = "LandingDust";
    landing["effect"] = "LandingDust";
    landing["minCells"] = 64;
    Named(objects, "Ground", where)["components"].push_back(landing);
    Component(Named(objects, "GoalZone", where), "FinalSequence", where)["retrySound"] = "RetryWhoosh";
    Component(Named(objects, "GoalZone", where), "WinReward", where)["coinSound"] = "CoinChime";
    Json& winImage = Named(Named(objects, "Canvas", where)["children"], "WinImage", where + " Canvas");
    Component(winImage, "engine::AudioSource", where)["clip"] = "sounds/WinFanfare.wav";
}

Json Parse(std::string_view text, std::string_view what) {
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("objects") || !json["objects"].is_array())
        throw SceneTemplateError(std::string(what) + " is not a scene (a JSON object with an \"objects\" list)");
    return json;
}

} // namespace

glm::vec3 SceneMapping::Origin() const {
    return {1.0f - modelSize.x * 0.5f, 0.0f, modelSize.y * 0.5f - 1.0f};
}

glm::vec3 SceneMapping::Corner(glm::vec3 cells) const {
    // The mesh child stands at (-0.5, 0.5, 0.5) with cell centres on whole units, so the cell box
    // [0, X) spans scene x [-1, X - 1], and model y runs towards -z from +1.
    return Origin() + glm::vec3(cells.x - 1.0f, cells.z, 1.0f - cells.y);
}

glm::vec3 SceneMapping::PieceOrigin(glm::ivec3 lo) const {
    return Origin() + glm::vec3(lo.x, lo.z, -lo.y);
}

CameraView FrameLevel(const LevelDescription& level, const LevelModel& model) {
    return FrameLevel(level, std::span<const CanvasPart>(model.parts));
}

CameraView FrameLevel(const LevelDescription& level, std::span<const CanvasPart> parts) {
    const SceneMapping map{level.size};
    // The cells the pieces hold, not the whole canvas: a spire or a statue leaves much of it empty.
    Box all = GoalSceneBox(level, map);
    // It looks at the middle of the biggest piece, as the orbit does once that piece is touched, so
    // the first swipe on it turns the view without a jump.
    glm::vec3 target(0.0f);
    int biggest = -1;
    for (const auto& part : parts) {
        glm::vec3 a = map.Corner(glm::vec3(part.lo)), b = map.Corner(glm::vec3(part.lo + part.size));
        if (TurnedHalfRound(level)) a = {-a.x, a.y, -a.z}, b = {-b.x, b.y, -b.z};
        all.lo = glm::min(all.lo, glm::min(a, b));
        all.hi = glm::max(all.hi, glm::max(a, b));
        if (part.voxels > biggest) biggest = part.voxels, target = 0.5f * (a + b);
    }
    // The camera's yaw is counted from the model's front, wherever the model is turned.
    const float yawDegrees = level.look.cameraYaw + (TurnedHalfRound(level) ? 180.0f : 0.0f);
    const float yaw = glm::radians(yawDegrees), pitch = glm::radians(level.look.cameraPitch);
    // Looking at the model from the front (+z) turned by yaw towards +x.
    const glm::vec3 forward(-std::sin(yaw) * std::cos(pitch), -std::sin(pitch), -std::cos(yaw) * std::cos(pitch));
    const glm::vec3 right = glm::normalize(glm::cross(forward, glm::vec3(0, 1, 0)));
    const glm::vec3 up = glm::cross(right, forward);
    const float tanY = std::tan(glm::radians(kFieldOfView * 0.5f)), tanX = tanY * kAspect;
    auto fits = [&](float distance) {
        const glm::vec3 eye = target - forward * distance;
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 corner((i & 1 ? all.hi : all.lo).x, (i & 2 ? all.hi : all.lo).y,
                                   (i & 4 ? all.hi : all.lo).z);
            const glm::vec3 v = corner - eye;
            const float depth = glm::dot(v, forward);
            if (depth <= 1.0f) return false;
            const float x = glm::dot(v, right) / (depth * tanX), y = glm::dot(v, up) / (depth * tanY);
            // The bomb count and the rate overlay sit in the top fifth.
            if (std::abs(x) > 0.9f || y > 0.6f || y < -0.85f) return false;
        }
        return true;
    };
    float distance = 10.0f;
    while (!fits(distance) && distance < 2000.0f) distance *= 1.01f;
    CameraView view{};
    view.distance = distance;
    view.position = target - forward * distance;
    view.euler = {level.look.cameraPitch, std::fmod(180.0f + yawDegrees, 360.0f), 0.0f};
    return view;
}

std::string LevelSceneText(std::string_view templateText, const LevelDescription& level, const LevelModel& model) {
    return LevelSceneText(templateText, level, std::span<const CanvasPart>(model.parts));
}

std::string LevelSceneText(std::string_view templateText, const LevelDescription& level,
                           std::span<const CanvasPart> parts) {
    Json scene = Parse(templateText, "the BombLevel template");
    Json& objects = scene["objects"];
    const std::string where = "the BombLevel template";
    const SceneMapping map{level.size};
    const Tuning tune = ScaleLevel(level, parts);
    const int size = std::max({level.size.x, level.size.y, level.size.z});

    // The template's tower gives way to the level's pieces, in model order.
    auto structure = std::find_if(objects.begin(), objects.end(),
                                  [](const Json& o) { return o.value("name", "") == "Structure"; });
    if (structure == objects.end()) throw SceneTemplateError(where + " has no object named \"Structure\"");
    const auto at = structure - objects.begin();
    objects.erase(structure);
    for (std::size_t i = 0; i < parts.size(); ++i)
        objects.insert(objects.begin() + at + static_cast<std::ptrdiff_t>(i),
                       PieceObject(level, parts, i, map, tune));

    const CameraView view = FrameLevel(level, parts);
    Json& camera = Named(objects, "Main Camera", where);
    camera["transform"] = Transform(view.position, view.euler);
    Json& lens = Component(camera, "engine::Camera", where);
    lens["fieldOfView"] = kFieldOfView;
    // The ground reaches past the far plane all round, so the sky meets it on a level line (the far
    // plane's) and never at the ground's own edge.
    const float farClip = std::max(600.0f, 3.0f * view.distance + 4.0f * size);
    const float groundSize = std::round(2.0f * (farClip + view.distance) + 100.0f);
    lens["farClipPlane"] = Round(farClip);
    lens["backgroundColor"] = Colour(level.look.sky);
    Component(camera, "CameraMovement", where)["distanceToTarget"] = Round(view.distance);

    Json& sun = Named(objects, "Directional Light", where);
    const float sunYaw = SunYawBesideTheView(
        180.0f + level.look.sunAzimuth + (TurnedHalfRound(level) ? 180.0f : 0.0f), view.euler.y);
    sun["transform"] = Transform(glm::vec3(0.0f, 2.0f * size, 0.0f), {level.look.sunElevation, sunYaw, 0.0f});
    Json& light = Component(sun, "engine::Light", where);
    const glm::vec3 sunColour = SunColour(level.look.sunElevation);
    light["color"] = Json::array({Round(sunColour.r), Round(sunColour.g), Round(sunColour.b), 1.0});
    // What the shadow keeps of the light is the level's ambient share.
    light["shadowStrength"] = Round(1.0f - level.look.ambient);

    Json& ground = Named(objects, "Ground", where);
    ground["transform"] = Transform({0.0f, -0.5f, 0.0f}, glm::vec3(0.0f), {groundSize, 1.0f, groundSize});
    Component(ground, "engine::MeshRenderer", where)["material"] = GroundMaterialPath(level);

    const Box goal = GoalSceneBox(level, map);
    const glm::vec3 goalSize = goal.hi - goal.lo, goalCentre = 0.5f * (goal.lo + goal.hi);
    Json& zone = Named(objects, "GoalZone", where);
    IgnoreFingerRay(zone);
    zone["transform"] = Transform(goalCentre);
    Component(zone, "engine::BoxCollider", where)["size"] = Vec(goalSize);
    Json& children = zone["children"];
    Json& pad = Named(children, "Pad", where + " GoalZone");
    pad["transform"] = Transform({0.0f, -0.5f * goalSize.y + 0.03f, 0.0f}, glm::vec3(0.0f),
                                 {goalSize.x, 0.06f, goalSize.z});
    Named(children, "Volume", where + " GoalZone")["transform"] = Transform(glm::vec3(0.0f), glm::vec3(0.0f), goalSize);

    Json& kill = Named(objects, "KillVolume", where);
    IgnoreFingerRay(kill);
    Component(kill, "engine::BoxCollider", where)["size"] = Vec({4.0f * groundSize, 20.0f, 4.0f * groundSize});

    Json& bomb = Named(objects, "Bomb", where);
    Json& timed = Component(bomb, "Trelvik::Demo_Bomb", where);
    timed["radius"] = Exact(tune.radius);
    timed["force"] = Exact(tune.force);
    timed["overrideMax"] = Exact(tune.reach);
    // The bomb's look grows on big levels; its parts keep their places relative to the body.
    for (Json& part : bomb["children"]) {
        Json& t = part["transform"];
        for (int axis = 0; axis < 3; ++axis) {
            t["position"][axis] = Round(t["position"][axis].get<double>() * tune.bombScale);
            if (part.value("name", "") != "Counter")
                t["scale"][axis] = Round(t["scale"][axis].get<double>() * tune.bombScale);
        }
    }
    Json& counter = Component(Named(bomb["children"], "Counter", where + " Bomb"), "engine::Canvas", where);
    counter["worldUnitsPerCanvasUnit"] = Round(counter["worldUnitsPerCanvasUnit"].get<double>() * tune.bombScale);
    Json& ring = Component(Named(objects, "Ring", where), "engine::Canvas", where);
    ring["worldUnitsPerCanvasUnit"] = Round(ring["worldUnitsPerCanvasUnit"].get<double>() * tune.bombScale);

    Component(Named(objects, "Placer", where), "ObjectPlacement", where)["bombCount"] = level.bombs;
    // The label shows the level's count from the first frame on.
    Json& canvas = Named(objects, "Canvas", where);
    Component(Named(canvas["children"], "BombCount", where + " Canvas"), "engine::Text", where)["text"] =
        std::to_string(level.bombs);

    // The level's name under the bomb count, as the player meets it.
    Json title;
    title["name"] = "LevelTitle";
    title["transform"] = Transform(glm::vec3(0.0f));
    Json rect;
    rect["type"] = "engine::RectTransform";
    rect["anchorMin"] = Json::array({0, 0});
    rect["anchorMax"] = Json::array({1, 0});
    rect["anchoredPosition"] = Json::array({0, 40});
    rect["sizeDelta"] = Json::array({-40, 60});
    rect["pivot"] = Json::array({0.5, 0});
    Json label;
    label["type"] = "engine::Text";
    char text[64];
    std::snprintf(text, sizeof(text), "LEVEL %d  %s", level.number, level.name);
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    label["text"] = upper;
    label["fontSize"] = 30;
    label["color"] = Json::array({1, 1, 1, 0.9});
    label["bold"] = true;
    label["alignment"] = "MiddleCenter";
    title["components"] = Json::array({rect, label});
    Json& canvasChildren = canvas["children"];
    canvasChildren.insert(canvasChildren.begin(), title);

    FirstMinute(objects, where);
    Feedback(objects, where, level, parts, tune.bombScale);
    // The blast effect is drawn for the crate stack's view (a camera 60 units away): it grows with the
    // bomb's radius and, for a camera farther away, with the distance, so every level's blast takes
    // about the same share of the screen.
    Component(Named(objects, "Bomb", where), "BlastFeel", where)["referenceRadius"] =
        Round(tune.radius * std::min(1.0f, 60.0f / view.distance));
    return Text(scene);
}

std::string MenuWithLevelList(std::string_view menuText) {
    Json menu = Parse(menuText, "the MainMenu scene");
    Json& manager = Component(Named(menu["objects"], "LevelManager", "the MainMenu scene"),
                              "Brindle::Managers::Level::LevelManager", "the MainMenu scene");
    Json list = Json::array();
    for (const auto& level : Levels()) {
        Json entry;
        entry["id"] = level.number;
        entry["scene"] = LevelStem(level);
        list.push_back(entry);
    }
    manager["levelData"] = list;
    return menu.dump(2) + "\n";
}

std::vector<AssetFile> LevelSceneFiles(std::string_view templateText, std::string_view menuText) {
    std::vector<AssetFile> files;
    for (const auto& level : Levels()) {
        const LevelModel model = BuildLevelModel(level);
        files.push_back({"scenes/" + LevelStem(level) + ".json", LevelSceneText(templateText, level, model)});
        files.push_back({GroundMaterialPath(level), Text(GroundMaterial(level.look))});
    }
    files.push_back({"scenes/MainMenu.json", MenuWithLevelList(menuText)});
    return files;
}

} // namespace levelgen
