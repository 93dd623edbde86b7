/*
 * Answers questions about the active scene by scanning its live components and casting rays from
 * the main camera, keeping nothing between calls. The structure is recognised by its tag, and its
 * pieces feed the structure's box, which in turn helps to pick out the goal volume. Bomb label and
 * buttons are found through the canvas and the names up the hierarchy. To spot a newly appeared
 * object, take ActiveObjects first and hand that list to AppearedNear later.
 */
#include "app/autoplay/ScreenReader.h"
#include "engine/core/Compat.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/outcome/FinalSequence.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace autoplay {

namespace {

using engine::Bounds;
using engine::GameObject;
using engine::Vector3;

// Scenes are compared by address, so objects of any other scene are left out.
bool InLevel(const engine::Component& c) {
    return &c.gameObject().scene() == &engine::World::Current().ActiveScene();
}

/// Every active, enabled component of type T in the level (not the persistent managers).
template <class T> std::vector<T*> LevelComponents() {
    std::vector<T*> out;
    for (engine::Component* c : engine::World::Current().AllComponents())
        if (c && c->isActiveAndEnabled() && InLevel(*c))
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
}

std::string Lower(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII letters.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

// Boxes that merely touch count as overlapping, since the comparison includes equality on every
// axis.
bool Overlap(const Bounds& a, const Bounds& b) {
    return glm::all(glm::lessThanEqual(a.min(), b.max())) && glm::all(glm::lessThanEqual(b.min(), a.max()));
}

// The first box is taken as it is; growing a default box instead would draw in whatever point that
// box sits at. After that, adding two opposite corners is enough to cover the whole box.
void Grow(std::optional<Bounds>& box, const Bounds& add) {
    if (!box) {
        box = add;
        return;
    }
    box->Encapsulate(add.min());
    box->Encapsulate(add.max());
}

/// A piece's box: what is drawn of it, else its collider.
std::optional<Bounds> PieceBounds(const GameObject& piece) {
    if (auto* renderer = piece.GetComponent<engine::MeshRenderer>(); renderer && renderer->enabled()) {
        Bounds b = renderer->bounds();
        // A box without any extent says nothing about the piece, so the collider is asked instead.
        // A flat box still passes, as one non-zero axis is enough.
        if (b.extents != Vector3(0.0f)) return b;
    }
    if (auto* collider = piece.GetComponent<engine::Collider>(); collider && collider->enabled())
        return collider->bounds();
    return std::nullopt;
}

} // namespace

engine::Camera* ScreenReader::Camera() {
    return engine::Camera::main();
}

engine::Vector2 ScreenReader::ScreenSize() {
    if (auto* cam = Camera())
        return {static_cast<float>(cam->pixelWidth()), static_cast<float>(cam->pixelHeight())};
    // Without a camera there are no pixel counts to read, so callers get the engine's fallback
    // size.
    return engine::Camera::FallbackPixelSize();
}

ScreenHit ScreenReader::Look(engine::Vector2 screen) {
    ScreenHit out;
    auto* cam = Camera();
    if (!cam) return out;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(cam->ScreenPointToRay({screen.x, screen.y, 0.0f}), hit) || !hit.collider)
        return out;
    out.hit = true;
    out.object = &hit.collider->gameObject();
    out.structure = out.object->CompareTag(StructureTag);
    out.draggable = out.object->CompareTag("Draggable");
    out.point = hit.point;
    out.normal = hit.normal;
    out.pivot = hit.collider->transform().position();
    // The body is searched for up the hierarchy, so a piece carried by a parent's body is not
    // fixed. The fields blocked and buried keep their false defaults here, because they depend on
    // the goal; PathBlocked and WayOutBlocked answer them.
    out.fixed = out.structure && !out.object->GetComponentInParent<engine::Rigidbody>();
    return out;
}

std::vector<GameObject*> ScreenReader::StructurePieces() {
    std::vector<GameObject*> pieces;
    // An object with several solid colliders is listed once, in the order first met.
    for (engine::Collider* c : LevelComponents<engine::Collider>())
        if (!c->isTrigger() && c->gameObject().CompareTag(StructureTag) &&
            std::find(pieces.begin(), pieces.end(), &c->gameObject()) == pieces.end())
            pieces.push_back(&c->gameObject());
    return pieces;
}

std::optional<Bounds> ScreenReader::StructureBounds() {
    // The standing structure, not the small pieces a blast has scattered: every piece of at least a
    // twentieth of the largest one's volume.
    std::vector<Bounds> boxes;
    float largest = 0.0f;
    for (GameObject* piece : StructurePieces())
        if (auto b = PieceBounds(*piece)) {
            boxes.push_back(*b);
            const Vector3 size = b->size();
            largest = std::max(largest, size.x * size.y * size.z);
        }
    std::optional<Bounds> box;
    for (const Bounds& b : boxes) {
        const Vector3 size = b.size();
        // The threshold needs the largest volume, hence the second pass. With a largest piece of
        // 100, the limit is 5: a 2 x 2 x 2 piece (8) counts and a 1 x 1 x 1 piece does not. If
        // every box is flat, the limit is 0 and all of them count.
        if (size.x * size.y * size.z >= largest * 0.05f) Grow(box, b);
    }
    return box;
}

std::optional<Bounds> ScreenReader::GoalZone() {
    if (engine::Collider* volume = GoalZoneVolume()) return volume->bounds();
    return std::nullopt;
}

engine::Collider* ScreenReader::GoalZoneVolume() {
    std::vector<engine::Collider*> triggers;
    for (engine::Collider* c : LevelComponents<engine::Collider>())
        if (c->isTrigger()) triggers.push_back(c);
    // Each rule goes through all triggers before the next, weaker one is tried, so a named volume
    // wins wherever it stands in the list. The name may hold "goal" anywhere and in any case.
    for (engine::Collider* c : triggers)
        if (Lower(c->gameObject().GetName()).find("goal") != std::string::npos) return c;
    for (engine::Collider* c : triggers)
        for (const auto& component : c->gameObject().Components())
            if (component && component->TypeName() == "FinalSequence") return c;
    const auto structure = StructureBounds();
    // A trigger qualifies when its top rises above the structure's lowest point; with no structure
    // to compare with, the first trigger is taken.
    for (engine::Collider* c : triggers)
        if (!structure || c->bounds().max().y > structure->min().y) return c;
    return nullptr;
}

bool ScreenReader::PathBlocked(const GameObject& piece, Vector3 pivot, Vector3 goal) {
    const Vector3 way = goal - pivot;
    const float length = glm::length(way);
    // Dividing by a length this close to zero would give no usable direction, and a pivot already
    // at the goal has nothing in its way.
    if (length < 1e-3f) return false;
    engine::RaycastHit hit;
    // Start a little along the way so that the piece's own surface at its pivot does not count.
    const Vector3 direction = way / length;
    if (!engine::Physics::Raycast({pivot + direction * 0.05f, direction}, hit, length) || !hit.collider)
        return false;
    const GameObject& other = hit.collider->gameObject();
    // Only the hit reported by the ray decides: meeting the piece itself or an untagged object
    // counts as a clear way.
    return &other != &piece && other.CompareTag(StructureTag);
}

bool ScreenReader::WayOutBlocked(Vector3 from, Vector3 goal) {
    const Vector3 way = goal - from;
    const float length = glm::length(way);
    if (length < 1e-3f) return false;
    engine::RaycastHit hit;
    // The blast itself eats the first few cells: a thin wall the bomb sits on is no obstacle.
    constexpr float eaten = 4.0f;
    // Nothing is left to test when the goal lies within the eaten stretch. For a goal 10 units
    // away, the ray starts 4 along and runs the remaining 6.
    if (length <= eaten) return false;
    const Vector3 direction = way / length;
    return engine::Physics::Raycast({from + direction * eaten, direction}, hit, length - eaten) && hit.collider &&
           hit.collider->gameObject().CompareTag(StructureTag);
}

// Tests the collider's box, not the drawn one that StructureBounds prefers, so the two can differ
// for the same piece.
bool ScreenReader::PieceInside(const Bounds& goal) {
    for (GameObject* piece : StructurePieces())
        if (auto* collider = piece->GetComponent<engine::Collider>();
            collider && Overlap(collider->bounds(), goal))
            return true;
    return false;
}

engine::Text* ScreenReader::BombLabel() {
    engine::Text* any = nullptr;
    for (engine::Text* label : LevelComponents<engine::Text>()) {
        if (!ReadNumber(*label) || !label->gameObject().GetComponentInParent<engine::Canvas>()) continue;
        if (NamePath(label->gameObject()).find("bom") != std::string::npos) return label;
        // The first numeric label is kept only as a fallback while the search goes on for one with
        // "bom" in its path.
        if (!any) any = label;
    }
    return any;
}

std::optional<int> ScreenReader::ReadNumber(const engine::Text& label) {
    const std::string& text = label.text;
    auto first = text.find_first_not_of(" \t\n");
    auto last = text.find_last_not_of(" \t\n");
    if (first == std::string::npos) return std::nullopt;
    int value = 0;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    auto [ptr, error] = std::from_chars(begin, end, value);
    // The whole trimmed text must be the number: " 7 " gives 7, while "3/5" stops at the slash and
    // gives nothing. A value too large for int is refused through the error code.
    if (error != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::vector<engine::Button*> ScreenReader::PressableButtons() {
    std::vector<engine::Button*> out;
    for (engine::Button* b : LevelComponents<engine::Button>())
        if (b->interactable && b->gameObject().GetComponentInParent<engine::Canvas>()) out.push_back(b);
    return out;
}

engine::Rect ScreenReader::ScreenRect(const engine::Button& button) {
    if (auto* rt = button.GetComponent<engine::RectTransform>()) return rt->ScreenRect();
    const auto size = ScreenSize();
    // A button without a rectangle of its own is taken to cover the whole screen.
    return {0.0f, 0.0f, size.x, size.y};
}

std::string ScreenReader::NamePath(const GameObject& object) {
    std::string path;
    // Runs from the object up to its root, as in "icon/panel/canvas/". The slash after each name
    // keeps a search for a word from matching across two names.
    for (const engine::Transform* t = &object.transform(); t; t = t->parent())
        path += Lower(t->gameObject().GetName()) + "/";
    return path;
}

float ScreenReader::FastestBodySpeed() {
    float fastest = 0.0f;
    // Kinematic bodies are skipped, as forces and collisions do not drive them. Only linear
    // velocity is measured, so a body spinning in place reads as still.
    for (engine::Rigidbody* body : LevelComponents<engine::Rigidbody>())
        if (!body->isKinematic()) fastest = std::max(fastest, glm::length(body->velocity()));
    return fastest;
}

std::vector<const GameObject*> ScreenReader::ActiveObjects() {
    std::vector<const GameObject*> out;
    for (const auto& object : engine::World::Current().ActiveScene().Objects())
        if (object && object->activeInHierarchy()) out.push_back(object.get());
    // Sorted by address because AppearedNear looks objects up with a binary search, which needs
    // this order.
    std::sort(out.begin(), out.end());
    return out;
}

// The list `before` must come sorted, as ActiveObjects returns it. Its pointers are only compared,
// never followed, so objects destroyed since do no harm. An object that was inactive then and is
// active now counts as new.
GameObject* ScreenReader::AppearedNear(Vector3 point, float radius,
                                       const std::vector<const GameObject*>& before) {
    GameObject* best = nullptr;
    float bestDistance = radius;
    for (const auto& object : engine::World::Current().ActiveScene().Objects()) {
        if (!object || !object->activeInHierarchy() ||
            std::binary_search(before.begin(), before.end(), object.get()))
            continue;
        // The new object's own root among the new ones: its parent was not in view either.
        const engine::Transform* parent = object->transform().parent();
        if (parent && !std::binary_search(before.begin(), before.end(), &parent->gameObject())) continue;
        const float distance = glm::distance(object->transform().position(), point);
        // Starting from the radius makes it the limit, with a distance of exactly the radius still
        // accepted. Between equally near objects the later one wins.
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = object.get();
        }
    }
    return best;
}

bool ScreenReader::WinShown() {
    auto* outcome = engine::FindObjectOfType<FinalSequence>();
    // The image must be active together with its parents; a level without an outcome object or win
    // image reads as not won.
    return outcome && outcome->winImg && outcome->winImg->activeInHierarchy();
}

} // namespace autoplay
