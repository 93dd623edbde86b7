#pragma once
// The machine player: it plays the game's levels the way a player does, only by touching the
// screen. Each frame, after the frame is done, it looks at the screen (ScreenReader), decides
// (HoldPlanner) and puts its finger down, moves or lifts it through the engine's input injection
// (PointerScript) for the next frame. It orbits the camera with swipes until the goal zone lies
// behind the structure, holds a point of the structure until the bomb count label drops, waits for
// the bomb to go off and the pieces to settle, and goes on until the game moves to the next level
// (won) or shows the lose screen, whose retry button it presses. Only the level list and the jump
// to the first level asked for go through LevelSeam.
//
// Its work is spread over one file per concern: the frame and its phases (AutoplayPlayer.cpp), the
// plan of levels and passes with the table (AutoplayPlan.cpp), the tries of a level
// (AutoplayTries.cpp), turning the camera and aiming (AutoplayAiming.cpp), and reading what a bomb
// did (AutoplayOutcome.cpp).
//
//   world.AddService(std::make_unique<autoplay::AutoplayPlayer>(settings));
//   engine::MainLoop(loop).Run(world);           // the player asks the world to quit when done
//   player.Table().Print(std::cout);
#include "app/autoplay/HoldPlanner.h"
#include "app/autoplay/LevelSeam.h"
#include "app/autoplay/PointerScript.h"
#include "app/autoplay/ResultTable.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Button;
class Collider;
class Scene;
class Text;
} // namespace engine

namespace autoplay {

struct AutoplaySettings {
    std::string level;             ///< empty: every level; a number from 1: that level; else a scene name
    int maxAttempts = 3;           ///< tries per level
    double attemptSeconds = 240.0; ///< game time after which a try is given up
    int loops = 1;                 ///< passes over the levels asked for (0: until the run is stopped)
    double passSeconds = 0.0;      ///< real seconds after which no further pass starts (0: no limit)
};

class AutoplayPlayer : public engine::WorldService {
public:
    explicit AutoplayPlayer(AutoplaySettings settings);

    void EndFrame(engine::World& world) override;

    /// The levels played so far in this pass (every level asked for once the pass is done).
    const ResultTable& Table() const { return table; }
    /// The tables of the passes over the levels finished before this one, oldest first.
    const std::vector<ResultTable>& FinishedLoops() const { return finishedLoops; }
    /// The table for the end of the run: the levels played, then a lost row for the one in play
    /// ("not finished") and for each one asked for that was not reached ("not played"), as when the
    /// frame budget ran out or the run was interrupted.
    ResultTable Report() const;
    /// True once every level asked for has been played (or cannot be).
    bool Done() const { return phase == Phase::Done; }
    /// Exit status of the run: 0 when every level asked for was played and won in every pass.
    int ExitStatus() const { return Done() && table.AllWon() && earlierLoopsWon ? 0 : 1; }

private:
    enum class Phase {
        Booting,  ///< waiting for the level list and the first level
        Opening,  ///< a level was asked for; waiting for its scene
        Entering, ///< the level is there; waiting until it stands and can be read
        Orbiting, ///< turning the camera so that the goal lies behind the structure
        Aiming,   ///< choosing a point of the structure
        Holding,  ///< finger down until the bomb is planted
        Blasting, ///< waiting for the planted bomb to go off
        Settling, ///< waiting for the pieces to come to rest
        Watching, ///< a piece lies in the goal zone; waiting for the game to move on
        Retrying, ///< no bombs left; waiting for the retry button, then for the level again
        Done,
    };

    struct Attempt {
        double startTime = 0.0;
        int bombsAtStart = 0;
        int bombsLeft = 0;
        int bombsPlanted = 0;
        int swipes = 0;      ///< turning swipes for this bomb
        int pitchSwipes = 0; ///< tilting swipes for this bomb
        int failedHolds = 0;
        int retargets = 0;
        bool pieceInGoal = false;  ///< a piece of the structure was seen in the goal zone
        bool winShown = false;     ///< the game showed its win image in this try
        int watchedAtBomb = -1;    ///< plantings when a piece was last watched in the goal zone
        float extraTurn = 0.0f;    ///< degrees added to the camera's side when nothing was in sight
        float yawGain = 180.0f;    ///< degrees the camera turns per screen width swiped (learned)
        float pitchGain = -180.0f; ///< degrees of elevation per screen height swiped (learned)
        std::vector<engine::Vector3> avoid;
        std::vector<engine::Vector3> bombed; ///< where this try's bombs were planted
        std::vector<const engine::Button*> buttonsAtStart;
    };

    void Enter(Phase next);
    void StartLevel(int planIndex);
    void BeginAttempt();
    void FinishLevel(bool won, const std::string& note = {});
    /// Ends a try that cannot go on (stuck, out of time): the level is opened again while tries
    /// are left, else it is lost.
    void GiveUpTry(const std::string& reason);
    /// Moves on to the next level asked for, or ends the run.
    void NextPlanned();

    bool SceneChanged(engine::World& world);
    void OnSceneChanged(engine::World& world);

    void TickBooting(engine::World& world);
    void TickEntering();
    void TickOrbiting();
    void TickAiming();
    /// Marks the best points on fixed pieces whose way out to the goal runs through the structure.
    void MarkBuriedPoints(const engine::Bounds& structure, const engine::Bounds& goal, HoldPreference preference);
    void TickHolding();
    void TickBlasting();
    void TickSettling();
    void TickWatching();
    /// True the first time since the last planting that a piece is seen in the goal zone.
    bool PieceNewlyInGoal(const engine::Bounds& goal);
    void TickRetrying();

    /// A point of the screen where the finger touches neither the structure nor a draggable object.
    std::optional<engine::Vector2> EmptySpot(bool leftEdge) const;
    /// Holds the finger briefly on empty space: the camera settles on its target's current box.
    void Recentre();
    int BombsShown() const;
    /// The goal zone's box (its volume found once per try).
    std::optional<engine::Bounds> Goal();
    double Now() const;
    /// Whether --autoplay-seconds' real time is up.
    bool OutOfPassTime() const;
    double InPhase() const { return Now() - phaseStart; }
    std::string LevelName() const;

    AutoplaySettings settings;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    LevelSeam seam;
    PointerScript finger;
    ResultTable table;
    std::vector<ResultTable> finishedLoops;
    bool earlierLoopsWon = true; ///< every level of every finished pass was won

    Phase phase = Phase::Booting;
    double phaseStart = 0.0;
    engine::Scene* scene = nullptr;
    engine::Ref<engine::GameObject> sceneMarker;
    std::string sceneName;
    bool sceneOnly = false;              ///< playing a scene outside the level list
    std::vector<int> plan;               ///< level-list indices to play, in order
    std::vector<std::string> planScenes; ///< their scenes
    int planIndex = -1;                  ///< entry of `plan` being played
    int attemptNumber = 0;               ///< tries of the current level so far
    double levelSeconds = 0.0;           ///< game time of the finished tries of this level
    bool retryPressed = false;
    Attempt attempt;

    // The look over the screen while aiming, gathered over a few frames.
    std::vector<Sample> samples;
    float sampleY = -1.0f; ///< the next row to look at (-1: none begun)

    // The bomb being planted.
    engine::Vector2 holdAt{0.0f};
    ScreenHit holdHit;
    int bombsBeforeHold = 0; ///< the count the label showed when the finger went down
    std::vector<const engine::GameObject*> beforePlanting;
    engine::Ref<engine::GameObject> bomb;
    engine::Ref<engine::Text> bombLabel;
    engine::Ref<engine::Collider> goalVolume;
    engine::Ref<engine::GameObject> cameraTarget; ///< the piece the camera orbits (the last one touched)
    double calmSince = -1.0;
    float lastYawError = 0.0f;      ///< before the last turning swipe
    float lastYawFraction = 0.0f;   ///< screen widths of the last turning swipe (0: none pending)
    float lastElevation = 0.0f;     ///< before the last tilting swipe
    float lastPitchFraction = 0.0f; ///< screen heights of the last tilting swipe (0: none pending)
};

} // namespace autoplay
