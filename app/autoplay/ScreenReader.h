#pragma once
// What the machine player can see of a level, read the way a player reads the screen: what lies
// under a point of the screen (the same ray from the camera the game casts for the finger), where
// the structure and the goal zone stand, the number on the bomb count label, the buttons on show
// and whether the pieces are still moving. It only reads; it never changes the game.
//
//   autoplay::ScreenReader screen;
//   autoplay::ScreenHit hit = screen.Look({270, 480});
//   if (hit.structure) HoldAt({270, 480});
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Rect.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Button;
class Collider;
class Camera;
class Text;
} // namespace engine

namespace autoplay {

/// What the finger would touch at one screen point.
struct ScreenHit {
    bool hit = false;       ///< the ray met a collider
    bool structure = false; ///< that collider belongs to a piece of the structure ("OrbitObj")
    bool draggable = false; ///< it belongs to a draggable object (touching it stops the orbit)
    engine::GameObject* object = nullptr;
    engine::Vector3 point{0.0f};
    engine::Vector3 normal{0.0f};
    /// Where the piece hangs from (its collider's transform): a blast pushes the piece, and sends
    /// what it breaks off, from the bomb towards this point.
    engine::Vector3 pivot{0.0f};
    /// Another piece of the structure stands between this piece and the goal (see PathBlocked).
    bool blocked = false;
    /// The piece has no body of its own (it stands fixed): what a blast breaks off has to fly out.
    bool fixed = false;
    /// On a fixed piece: the way from the bomb to the goal runs through the structure, so what the
    /// blast breaks off there would land on the structure (see WayOutBlocked).
    bool buried = false;
};

class ScreenReader {
public:
    /// The tag of the structure's pieces.
    static constexpr const char* StructureTag = "OrbitObj";

    /// The camera the player looks through, or null while a scene has none.
    static engine::Camera* Camera();
    /// The screen's size in pixels.
    static engine::Vector2 ScreenSize();

    /// The ray from the camera through `screen` (pixels, origin bottom left), on the layers the
    /// game's finger ray uses.
    static ScreenHit Look(engine::Vector2 screen);

    /// Active pieces of the structure in the level (objects tagged "OrbitObj" with a collider).
    static std::vector<engine::GameObject*> StructurePieces();
    /// The box around the standing structure (its pieces of at least a twentieth of the largest
    /// one's volume, so that scattered pieces do not count); none while there are no pieces.
    static std::optional<engine::Bounds> StructureBounds();
    /// The goal zone's box: the level's trigger volume named like a goal ("Goal…"), else the trigger
    /// volume that carries the goal's outcome component, else the first trigger volume that is not
    /// below the structure (a kill volume lies under the ground).
    static std::optional<engine::Bounds> GoalZone();
    /// The goal zone's trigger volume itself (see GoalZone), or null.
    static engine::Collider* GoalZoneVolume();
    /// True when a ray from `piece`'s pivot towards `goal` meets another piece of the structure
    /// before it gets there: pushing this piece would only push it into that one.
    static bool PathBlocked(const engine::GameObject& piece, engine::Vector3 pivot, engine::Vector3 goal);
    /// True when a ray from a bomb at `from` towards `goal` meets a piece of the structure first
    /// (past the few cells the blast itself takes away).
    static bool WayOutBlocked(engine::Vector3 from, engine::Vector3 goal);
    /// True when the box of a piece of the structure overlaps `goal`. Only a hint of where the
    /// pieces lie: the game alone decides a win (see WinShown).
    static bool PieceInside(const engine::Bounds& goal);
    /// True while the game shows its win: the win image of the level's outcome is on the screen.
    static bool WinShown();

    /// The label that shows the bombs left: an active text of the level holding a whole number,
    /// preferring one whose object (or a parent) is named after bombs.
    static engine::Text* BombLabel();
    /// The number a label shows, if it shows a whole number.
    static std::optional<int> ReadNumber(const engine::Text& label);

    /// Buttons a finger can press now (active, interactable, on a canvas).
    static std::vector<engine::Button*> PressableButtons();
    /// The button's rectangle on the screen (pixels, origin bottom left).
    static engine::Rect ScreenRect(const engine::Button& button);
    /// The button's object name and those of its parents, lower-case, for telling buttons apart.
    static std::string NamePath(const engine::GameObject& object);

    /// Speed of the fastest moving body of the level (m/s); 0 when nothing moves.
    static float FastestBodySpeed();
    /// Every active object of the level, to compare against after a planting.
    static std::vector<const engine::GameObject*> ActiveObjects();
    /// The object of the level that came into view within `radius` of `point` since `before` was
    /// taken (the planted bomb): the nearest such object that is not under another new one.
    static engine::GameObject* AppearedNear(engine::Vector3 point, float radius,
                                            const std::vector<const engine::GameObject*>& before);
};

} // namespace autoplay
