/*
 * Checks when a requested scene takes over from the running one, for both plain and background
 * loads. A plain request takes effect at the end of the frame, and a background load is followed
 * through its AsyncOperation while frames are stepped. In both cases objects marked as persistent
 * must survive the switch. Failed or replaced loads must also end, so that code waiting on the
 * operation does not wait forever.
 */
#include "SceneFixture.h"

#include "engine/scene/SceneManager.h"

#include <chrono>
#include <thread>

using namespace scene_test;

namespace {
/// The worker thread needs real time; headless frames take next to none, so give it some per frame.
bool StepUntilDone(testing_support::EngineHarness& h, const engine::AsyncOperation& op,
                   const std::function<void()>& eachFrame = {}) {
    return h.StepUntil(
        [&] {
            // Runs before the operation is tested, so the checks passed in also see the frames in
            // which loading is still under way. An empty function counts as false and is skipped.
            if (eachFrame) eachFrame();
            if (!op.isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return op.isDone();
        },
        5000);
}

// Puts the name into the JSON without escaping, so it must not contain quotes or backslashes.
// ("Arrival", 9) gives an object Arrival with one Probe whose value is 9.
std::string OneProbeScene(const std::string& name, int value) {
    return R"({"objects": [{"name": ")" + name +
           R"(", "components": [{"type": "scene_test::Probe", "value": )" + std::to_string(value) + "}]}]}";
}
} // namespace

TEST_F(SceneFixture, LoadSceneTakesEffectAtTheEndOfTheFrameAndKeepsPersistentObjects) {
    Write("scenes/Next.json", OneProbeScene("Newcomer", 2));
    auto& old = h.Create("Old");
    auto& manager = h.Create("Manager");
    manager.AddComponent<Probe>();
    engine::DontDestroyOnLoad(manager);
    // The plain C++ reference old is no longer usable once the scene is replaced. This Ref turns
    // false instead, which lets the test ask whether the object is gone.
    engine::Ref<engine::GameObject> oldRef(old);

    struct Loader : engine::Component {
        bool sawOldAfterRequest = false;
        void Update() override {
            // Limits the request to a single frame; without it each Update would ask for the scene
            // again.
            if (engine::Time::frameCount != 2) return;
            engine::SceneManager::LoadScene("Next");
            // Looks in the same frame, right after the request, where the old scene must still be
            // in place.
            sawOldAfterRequest = engine::SceneManager::GetActiveScene().FindByPath("Old") != nullptr;
        }
    };
    // The loader sits on the persistent object, so its recorded flag can still be read after the
    // switch.
    auto& loader = manager.AddComponent<Loader>();
    h.Step(2);
    EXPECT_TRUE(loader.sawOldAfterRequest);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Next");
    EXPECT_FALSE(oldRef);
    EXPECT_TRUE(manager.IsAlive());
    EXPECT_EQ(&manager.scene(), &h.world().PersistentScene());
    auto* newcomer = Find<Probe>("Newcomer");
    ASSERT_NE(newcomer, nullptr);
    EXPECT_EQ(newcomer->value, 2);
    EXPECT_EQ(newcomer->awakes, 1);
}

TEST_F(SceneFixture, AsyncLoadReportsProgressAndActivatesAtAFrameBoundary) {
    Write("scenes/Far.json", OneProbeScene("Arrival", 9));
    auto& manager = h.Create("Manager");
    engine::DontDestroyOnLoad(manager);
    h.Create("Old");

    engine::AsyncOperation op = engine::SceneManager::LoadSceneAsync("Far");
    EXPECT_FALSE(op.isDone());
    EXPECT_LT(op.progress(), 1.0f);
    EXPECT_EQ(op.sceneName(), "Far");
    // Nothing changes inside a frame: the new scene appears only between frames.
    bool done = StepUntilDone(h, op, [&] {
        // The operation may have finished by the time this runs, and then the new scene is allowed
        // to be visible.
        if (!op.isDone()) {
            EXPECT_LT(op.progress(), 1.0f);
            EXPECT_EQ(engine::SceneManager::GetActiveScene().FindByPath("Arrival"), nullptr);
        }
    });
    ASSERT_TRUE(done);
    EXPECT_TRUE(op.succeeded());
    EXPECT_FLOAT_EQ(op.progress(), 1.0f);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Far");
    EXPECT_EQ(Find<Probe>("Arrival")->value, 9);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().FindByPath("Old"), nullptr);
    EXPECT_TRUE(manager.IsAlive());
}

TEST_F(SceneFixture, FailedAsyncLoadEndsAndLeavesTheSceneRunning) {
    Write("scenes/Bad.json", R"({"objects": [{"name": "X", "tag": "Nope"}]})");
    auto& keep = h.Create("Keep");
    // The two names fail at different points: Bad has a file whose tag is not in project.json,
    // while Missing has no file at all.
    for (const char* name : {"Bad", "Missing"}) {
        SCOPED_TRACE(name);
        h.log.Clear();
        engine::AsyncOperation op = engine::SceneManager::LoadSceneAsync(name);
        ASSERT_TRUE(StepUntilDone(h, op));
        EXPECT_FALSE(op.succeeded());
        EXPECT_EQ(Errors().size(), 1u) << testing::PrintToString(Errors());
        EXPECT_EQ(h.world().ActiveScene().FindByPath("Keep"), &keep);
    }
}

TEST_F(SceneFixture, ALaterLoadReplacesAWaitingAsyncLoad) {
    Write("scenes/First.json", OneProbeScene("One", 1));
    Write("scenes/Second.json", OneProbeScene("Two", 2));
    engine::AsyncOperation first = engine::SceneManager::LoadSceneAsync("First");
    engine::SceneManager::LoadScene("Second");
    // No frame has been stepped yet, so the replaced operation ends at once. Done does not mean
    // loaded; callers have to ask succeeded() as well.
    EXPECT_TRUE(first.isDone());
    EXPECT_FALSE(first.succeeded());
    // Several frames give the dropped load a chance to turn up late, and Second must still be the
    // active scene after them.
    h.Step(3);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Second");
}
