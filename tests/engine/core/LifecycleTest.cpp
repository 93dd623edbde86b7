/*
 * Runs small worlds frame by frame and checks which component hooks fire, and in what order, when
 * objects are created, hidden, destroyed or carried across scenes. Recorder components append
 * their label and hook name to one shared journal, which the fixture empties before each test and
 * the tests often empty again to isolate a single frame. The harness fixes the time per frame, so
 * the number of fixed steps in a frame follows from it.
 */
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing_support::EngineHarness;

// Shared by the components of a test so that calls from different objects land in one sequence;
// SetUp clears it, as it outlives the individual tests.
std::vector<std::string> journal;

/// Writes every hook it receives into the journal, prefixed with its label.
class Recorder : public engine::Component {
public:
    std::string label;
    explicit Recorder(std::string l = "r") : label(std::move(l)) {}
    void Awake() override { journal.push_back(label + ".Awake"); }
    void OnEnable() override { journal.push_back(label + ".OnEnable"); }
    void Start() override { journal.push_back(label + ".Start"); }
    void Update() override { journal.push_back(label + ".Update"); }
    void FixedUpdate() override { journal.push_back(label + ".FixedUpdate"); }
    void LateUpdate() override { journal.push_back(label + ".LateUpdate"); }
    void OnDisable() override { journal.push_back(label + ".OnDisable"); }
    void OnDestroy() override { journal.push_back(label + ".OnDestroy"); }
    void OnApplicationQuit() override { journal.push_back(label + ".Quit"); }
};

/// Adds a Recorder to another object during its first Update.
class Spawner : public engine::Component {
public:
    bool spawned = false;
    void Update() override {
        // The flag limits the spawning to one frame; otherwise new objects would keep adding
        // entries to the journal.
        if (spawned) return;
        spawned = true;
        // Written before the object is created, because Awake and OnEnable run inside AddComponent
        // and must show up after this entry.
        journal.push_back("spawner.Update");
        engine::GameObject::Create("late").AddComponent<Recorder>("late");
    }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
};

TEST_F(LifecycleTest, HooksRunInOrderAndStartPrecedesFirstUpdate) {
    EngineHarness h(0.02f);
    auto& go = h.Create("a");
    go.AddComponent<Recorder>("a");
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    journal.clear();
    h.Step();
    // One 0.02 s frame holds exactly one fixed step, which runs before Start (the component is new).
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Start", "a.Update", "a.LateUpdate"}));
    journal.clear();
    h.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentCreatedDuringUpdateStartsBeforeItsFirstUpdateNextFrame) {
    // At 0.01 s a frame, it takes two frames to gather one 0.02 s fixed step, so the step falls in
    // the second frame.
    EngineHarness h(0.01f);
    h.Create("s").AddComponent<Spawner>();
    h.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"spawner.Update", "late.Awake", "late.OnEnable"}));
    journal.clear();
    h.Step();
    // This frame holds a fixed step, but a component gets no FixedUpdate before its Start.
    EXPECT_EQ(journal, (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, FixedStepsFollowScaledTime) {
    struct Counter : engine::Component {
        int fixed = 0, updates = 0;
        void FixedUpdate() override { ++fixed; }
        void Update() override { ++updates; }
    };
    EngineHarness h(0.05f);
    auto& c = h.Create().AddComponent<Counter>();
    // The first frame covers 0.05 s, which is two fixed steps with 0.01 s carried over. After five
    // frames 0.25 s have passed, making 12 steps; the two before Start do not reach the counter,
    // which leaves 10.
    h.Step(); // Start happens after this frame's fixed steps
    EXPECT_EQ(c.fixed, 0);
    h.Step(4); // 4 × 0.05 s = 10 fixed steps of 0.02 s
    EXPECT_EQ(c.fixed, 10);
    EXPECT_EQ(c.updates, 5);
    // Scaling time to zero stops the fixed steps but not the frames: three more updates take the
    // count from 5 to 8, while the unscaled delta stays at 0.05 s.
    engine::Time::timeScale = 0.0f;
    h.Step(3);
    EXPECT_EQ(c.fixed, 10) << "paused time runs no fixed steps";
    EXPECT_EQ(c.updates, 8) << "frames go on while paused";
    EXPECT_FLOAT_EQ(engine::Time::deltaTime, 0.0f);
    EXPECT_FLOAT_EQ(engine::Time::unscaledDeltaTime, 0.05f);
}

TEST_F(LifecycleTest, DestroyIsDeferredToEndOfFrameAndRefsReadNull) {
    EngineHarness h;
    auto& target = h.Create("target");
    target.AddComponent<Recorder>("t");
    // Refs notice that their object is gone and then read as null, which a plain reference such as
    // target cannot do. The test therefore looks through them once the destruction has been
    // carried out.
    engine::Ref<engine::GameObject> ref = target;
    engine::Ref<Recorder> componentRef = target.GetComponent<Recorder>();
    h.Step();
    journal.clear();
    engine::Destroy(target);
    EXPECT_TRUE(ref) << "still there until the end of the frame";
    h.Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(componentRef);
    // The frame in which Destroy was asked still updates the object; it goes at the frame's end.
    EXPECT_EQ(journal, (std::vector<std::string>{"t.FixedUpdate", "t.Update", "t.LateUpdate", "t.OnDisable",
                                                 "t.OnDestroy"}));
    EXPECT_EQ(h.world().ComponentCount(), 0);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForScaledTime) {
    EngineHarness h(0.1f);
    auto& target = h.Create("target");
    engine::Ref<engine::GameObject> ref = target;
    // Three frames reach 0.3 s, short of the 0.35 s delay; the fourth reaches 0.4 s and the object
    // goes.
    engine::Destroy(target, 0.35f);
    h.Step(3);
    EXPECT_TRUE(ref);
    h.Step(1);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DestroyingParentTakesChildrenAndComponentAlone) {
    EngineHarness h;
    auto& parent = h.Create("parent");
    auto& child = h.Create("child");
    child.transform().SetParent(&parent.transform());
    child.AddComponent<Recorder>("c");
    auto& lone = parent.AddComponent<Recorder>("p");
    engine::Ref<engine::GameObject> childRef = child;
    engine::Ref<Recorder> loneRef = lone;
    // Destroying a component leaves its object and the object's children in place; destroying the
    // object further down takes the child along.
    engine::Destroy(lone);
    h.Step();
    EXPECT_FALSE(loneRef);
    EXPECT_TRUE(childRef);
    EXPECT_EQ(parent.GetComponent<Recorder>(), nullptr);
    engine::Destroy(parent);
    h.Step();
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(h.world().ActiveScene().Objects().empty());
}

TEST_F(LifecycleTest, DeactivationRunsDisableAndReactivationEnableWithoutSecondAwake) {
    EngineHarness h;
    auto& parent = h.Create("parent");
    auto& child = h.Create("child");
    child.transform().SetParent(&parent.transform());
    child.AddComponent<Recorder>("c");
    h.Step();
    journal.clear();
    // Hiding the parent disables the child's component at once but leaves the child's own flag
    // set, so showing the parent again is enough to bring the child back.
    parent.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    // A frame stepped while hidden adds nothing to the journal, so the two entries expected below
    // stand next to each other.
    h.Step();
    parent.SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"c.OnDisable", "c.OnEnable"}));
}

TEST_F(LifecycleTest, PassesWalkOnlyEnabledComponentsAndFollowChangesMadeByHooks) {
    // In one Update: hides "b", shows the hidden "c", destroys "d" at once.
    struct Switcher : engine::Component {
        engine::GameObject *b = nullptr, *c = nullptr, *d = nullptr;
        void Update() override {
            // The pointer doubles as a one-time switch: it is null during the first frame, set by
            // the test, and cleared after the changes are made.
            if (!d) return;
            journal.push_back("switch.Update");
            b->SetActive(false);
            c->SetActive(true);
            // DestroyNow runs the disable and destroy hooks inside this call, unlike Destroy,
            // which waits for the end of the frame. The update pass that is under way has to cope
            // with the component vanishing.
            engine::World::Current().DestroyNow(*d);
            d = nullptr;
        }
    };
    EngineHarness h(0.001f); // no fixed step in these few frames
    auto& a = h.Create("a");
    a.AddComponent<Recorder>("a");
    auto& switcher = h.Create("switch").AddComponent<Switcher>();
    auto& b = h.Create("b");
    b.AddComponent<Recorder>("b");
    auto& c = h.Create("c");
    // The object is hidden before its component is added, so Awake is held back until the switcher
    // shows it.
    c.SetActive(false);
    c.AddComponent<Recorder>("c");
    auto& d = h.Create("d");
    d.AddComponent<Recorder>("d");
    h.Step();
    journal.clear();
    const auto enabled = [&] {
        int n = 0;
        // The list can hold null entries, so its length is not the number of enabled components;
        // non-null entries are counted instead.
        for (engine::Component* comp : h.world().EnabledComponents()) n += comp != nullptr;
        return n;
    };
    EXPECT_EQ(enabled(), 4) << "the hidden object's component is not listed";

    switcher.b = &b;
    switcher.c = &c;
    switcher.d = &d;
    h.Step();
    // The component on c wakes at once but gets no Update in this frame because it has not
    // started. Those on b and d come later in creation order than the switcher, so they lose their
    // Update as well as their LateUpdate.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Update", "switch.Update", "b.OnDisable", "c.Awake",
                                                 "c.OnEnable", "d.OnDisable", "d.OnDestroy", "a.LateUpdate"}))
        << "hidden and destroyed ones are passed over in the same pass";
    // The three left are the recorder on a, the switcher and the recorder on c, now shown.
    EXPECT_EQ(enabled(), 3);
    journal.clear();
    h.Step();
    // Start runs ahead of the whole update pass, so c starts before even a is updated, although a
    // was created first.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"c.Start", "a.Update", "c.Update", "a.LateUpdate", "c.LateUpdate"}))
        << "creation order holds for the one shown again";
}

TEST_F(LifecycleTest, ComponentOnInactiveObjectAwakesOnFirstActivation) {
    EngineHarness h;
    auto& go = h.Create("go");
    go.SetActive(false);
    go.AddComponent<Recorder>("r");
    // Neither adding the component nor stepping a frame wakes it while its object is hidden; the
    // first activation does.
    EXPECT_TRUE(journal.empty());
    h.Step();
    EXPECT_TRUE(journal.empty());
    go.SetActive(true);
    h.Step();
    EXPECT_EQ(journal,
              (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, ExceptionInHookIsLoggedWithComponentAndFrameGoesOn) {
    struct Thrower : engine::Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    EngineHarness h;
    h.Create("bad").AddComponent<Thrower>();
    h.Create("good").AddComponent<Recorder>("g");
    h.Step(2);
    // One error per frame shows that a component which throws stays enabled and is called again.
    // The log entry carries the object's name, and the healthy component still gets both of its
    // updates.
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error, "boom"), 2);
    ASSERT_FALSE(h.log.Lines().empty());
    EXPECT_EQ(h.log.Lines().front().contextName, "bad");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "g.Update"), 2);
}

TEST_F(LifecycleTest, FindingByNameTagTypeAndPersistenceAcrossSceneSwitch) {
    EngineHarness h;
    auto& a = h.Create("Player");
    a.tag = "Player";
    auto& keep = h.Create("Manager");
    keep.AddComponent<Recorder>("m");
    // The object is taken out of the fate of its scene, so the switch below destroys the player
    // but not the manager.
    engine::DontDestroyOnLoad(keep);
    EXPECT_EQ(engine::GameObject::Find("Player"), &a);
    EXPECT_EQ(engine::GameObject::FindWithTag("Player"), &a);
    EXPECT_EQ(engine::FindObjectOfType<Recorder>()->label, "m");
    // Taken before the switch, since the reference to the player can no longer be used once its
    // scene is gone.
    engine::Ref<engine::GameObject> playerRef = a, keepRef = keep;
    // The request is carried out during the next Step, which calls the function to build the new
    // scene.
    h.world().RequestSceneSwitch([] { return std::make_unique<engine::Scene>("Next"); });
    h.Step();
    EXPECT_EQ(h.world().ActiveScene().name(), "Next");
    EXPECT_FALSE(playerRef);
    EXPECT_TRUE(keepRef);
    // A null scene stands for a load that failed; the switch is then dropped.
    h.world().RequestSceneSwitch([] { return std::unique_ptr<engine::Scene>(); });
    h.Step();
    EXPECT_EQ(h.world().ActiveScene().name(), "Next") << "a failed load keeps the running scene";
}

TEST_F(LifecycleTest, QuitHooksRunOnceForActiveComponents) {
    EngineHarness h;
    h.Create("a").AddComponent<Recorder>("a");
    int hooks = 0;
    h.world().AddQuitHook([&] { ++hooks; });
    h.world().NotifyQuit();
    // The second call must do nothing, so that neither component hooks nor registered functions
    // run their closing work twice.
    h.world().NotifyQuit();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a.Quit"), 1);
    EXPECT_EQ(hooks, 1);
}

} // namespace
