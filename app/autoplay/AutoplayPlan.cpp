// The machine player's plan: the levels asked for, the passes over them and the table of results.
#include "app/autoplay/AutoplayPlayer.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <charconv>

namespace autoplay {

namespace {

// Turns the requested level into two parallel lists, level-list indices and scene names, and walks
// them with one shared index. TickBooting fills the lists once and starts the first entry.
// FinishLevel adds a row to the table, and NextPlanned then steps on, begins another pass or ends
// the run. StartLevel must come before the switch to the opening or entering phase, because scene
// changes are checked against the entry it selects. Report can be asked for at any time and fills
// in rows for entries without a result.
constexpr double BootTimeout = 10.0;

std::optional<int> ParseNumber(const std::string& text) {
    int value = 0;
    auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number: "12" gives 12, while "12a", an empty text or a value too
    // large for int gives nothing, so a scene name that begins with digits is still taken as a
    // name.
    if (error != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::string AutoplayPlayer::LevelName() const {
    // Before the first StartLevel the index is -1, so the name of the current scene stands in.
    if (planIndex < 0 || planIndex >= static_cast<int>(planScenes.size())) return sceneName;
    const int number = sceneOnly ? 0 : plan[static_cast<std::size_t>(planIndex)] + 1;
    return "level " + std::to_string(number) + " (" + planScenes[static_cast<std::size_t>(planIndex)] + ")";
}

ResultTable AutoplayPlayer::Report() const {
    ResultTable report = table;
    // Once the run is done no entry is still in play, so the table goes out without extra rows.
    if (phase == Phase::Done) return report;
    // While booting, planIndex is -1 and every entry counts as not played. With four entries and
    // planIndex 1, row 1 becomes "not finished" and rows 2 and 3 "not played".
    const int first = std::max(planIndex, 0);
    for (int i = first; i < static_cast<int>(plan.size()); ++i) {
        LevelResult r;
        r.number = sceneOnly ? 0 : plan[static_cast<std::size_t>(i)] + 1;
        r.scene = planScenes[static_cast<std::size_t>(i)];
        r.note = i == planIndex ? "not finished" : "not played";
        if (i == planIndex) {
            r.attempts = attemptNumber;
            r.bombCount = attempt.bombsAtStart;
            r.bombsUsed = attempt.bombsPlanted;
            r.seconds = levelSeconds + (Now() - attempt.startTime);
        }
        report.Add(std::move(r));
    }
    if (plan.empty())
        report.Add(
            {.scene = settings.level.empty() ? "(every level)" : settings.level, .note = "not started"});
    return report;
}

void AutoplayPlayer::TickBooting(engine::World& world) {
    const std::string active = world.ActiveScene().name();
    if (!seam.Ready()) {
        if (InPhase() < BootTimeout) return;
        // No level list: a scene played on its own (the one asked for, or the start-up scene).
        sceneOnly = true;
        plan = {0};
        // Without a level list a number cannot be turned into a scene, so "3" falls back to the
        // active scene just as an empty setting does.
        planScenes = {settings.level.empty() || ParseNumber(settings.level) ? active : settings.level};
        engine::Log::Info("Autoplay: no level list; playing scene " + planScenes[0] + " on its own");
        StartLevel(0);
        if (planScenes[0] != active) {
            LevelSeam::OpenScene(planScenes[0]);
            Enter(Phase::Opening);
        } else {
            Enter(Phase::Entering);
        }
        return;
    }
    const auto levels = seam.Scenes();
    if (levels.empty()) {
        engine::Log::Error("Autoplay: the level list is empty");
        Enter(Phase::Done);
        engine::World::Current().RequestQuit();
        return;
    }
    // This runs on every frame of the boot phase, and the wait for the first level below can
    // return many times; the check keeps the entries from being added twice.
    if (plan.empty()) {
        if (settings.level.empty()) {
            for (int i = 0; i < static_cast<int>(levels.size()); ++i) plan.push_back(i);
        } else if (auto n = ParseNumber(settings.level)) {
            // Numbers count from 1 and indices from 0: with 5 levels, "5" becomes index 4, while
            // "0" and "6" end the run.
            if (*n < 1 || *n > static_cast<int>(levels.size())) {
                engine::Log::Error("Autoplay: there is no level " + settings.level + " (the list has " +
                                   std::to_string(levels.size()) + " levels, numbered from 1)");
                Enter(Phase::Done);
                engine::World::Current().RequestQuit();
                return;
            }
            plan.push_back(*n - 1);
        } else if (auto index = seam.IndexOf(settings.level)) {
            plan.push_back(*index);
        } else {
            sceneOnly = true; // a scene outside the level list, played on its own
            // The 0 only keeps both lists the same length; the scene name comes from the settings.
            plan.push_back(0);
        }
        for (int i : plan)
            planScenes.push_back(sceneOnly ? settings.level : levels[static_cast<std::size_t>(i)]);
    }
    // The game opens the first level by itself; wait for it before going anywhere else.
    if (active != levels.front() && InPhase() < BootTimeout) return;
    if (sceneOnly) {
        StartLevel(0);
        LevelSeam::OpenScene(planScenes.front());
        Enter(Phase::Opening);
        return;
    }
    StartLevel(0);
    // The first level is already on screen, so no scene change would follow to end the opening
    // phase; go straight to entering.
    if (plan.front() == 0 && active == levels.front()) {
        Enter(Phase::Entering);
    } else {
        seam.Open(plan.front());
        Enter(Phase::Opening);
    }
}

void AutoplayPlayer::StartLevel(int index) {
    planIndex = index;
    attemptNumber = 1;
    levelSeconds = 0.0;
    retryPressed = false;
    attempt = Attempt{};
    // Provisional: BeginAttempt moves the start to the moment the entering phase began, which
    // keeps loading time out of the try.
    attempt.startTime = Now();
    engine::Log::Info("Autoplay: playing " + LevelName());
}

void AutoplayPlayer::FinishLevel(bool won, const std::string& note) {
    LevelResult r;
    r.number = sceneOnly ? 0 : plan[static_cast<std::size_t>(planIndex)] + 1;
    r.scene = planScenes[static_cast<std::size_t>(planIndex)];
    r.won = won;
    r.bombCount = attempt.bombsAtStart;
    r.bombsUsed = attempt.bombsPlanted;
    // Unlike Report, this does not add the running try's time; a caller that ends a running try
    // adds it to levelSeconds first.
    r.seconds = levelSeconds;
    r.attempts = attemptNumber;
    r.note = note;
    engine::Log::Info("Autoplay: " + LevelName() + (won ? " won" : " lost") + " with " +
                      std::to_string(r.bombsUsed) + " of " + std::to_string(r.bombCount) + " bombs in try " +
                      std::to_string(attemptNumber) + (note.empty() ? "" : " (" + note + ")"));
    table.Add(std::move(r));
}

void AutoplayPlayer::NextPlanned() {
    finger.Cancel();
    // A scene of its own that was won stays on its win screen: another pass has to open it again.
    const bool reopen = sceneOnly && attempt.winShown;
    int next = planIndex + 1;
    if (next >= static_cast<int>(plan.size())) {
        const int passes = static_cast<int>(finishedLoops.size()) + 1;
        // After a win of the last level the game has just opened the first one again: the run
        // ends where the next pass would start.
        const bool outOfTime = OutOfPassTime();
        // The pass just ended is not yet in finishedLoops, hence the +1: with loops at 3 and two
        // stored tables, passes is 3 and the run ends. With loops at 0 only the time limit ends it
        // here.
        if ((settings.loops != 0 && passes >= settings.loops) || outOfTime) {
            if (outOfTime)
                engine::Log::Info("Autoplay: " + std::to_string(passes) + " pass(es) in " +
                                  std::to_string(static_cast<int>(settings.passSeconds)) +
                                  " s of real time; no further pass");
            // The last pass stays in table instead of moving to finishedLoops, since ExitStatus
            // reads it there together with earlierLoopsWon.
            Enter(Phase::Done);
            engine::World::Current().RequestQuit();
            return;
        }
        // Another pass: the finished one keeps its table, the new one starts an empty table.
        engine::Log::Info("Autoplay: pass " + std::to_string(passes) + " done, " +
                          (table.AllWon() ? "every level won" : "not every level won"));
        // Has to read the table before the next line moves it away.
        earlierLoopsWon = earlierLoopsWon && table.AllWon();
        finishedLoops.push_back(std::move(table));
        table = ResultTable{};
        next = 0;
    }
    // Clears the attempt, including winShown, which is why reopen is worked out before this call.
    StartLevel(next);
    // After a win the game may already have loaded the wanted level, which is then played where it
    // stands.
    if (!reopen && sceneName == planScenes[static_cast<std::size_t>(planIndex)]) {
        Enter(Phase::Entering);
        return;
    }
    seam.Open(plan[static_cast<std::size_t>(planIndex)]);
    Enter(Phase::Opening);
}

} // namespace autoplay
