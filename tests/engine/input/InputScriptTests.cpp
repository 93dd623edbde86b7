// The scripted finger of headless runs: what --hold accepts, and the press and lift it injects.
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputService.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

// A good text must fill the hold. Each bad one must return false with a reason containing the
// expected words, so a refusal for the wrong cause fails too.
TEST(InputScript, ParsesHoldsAndRefusesBadOnesWithTheReason) {
    engine::InputScript::Hold hold;
    std::string error;
    ASSERT_TRUE(engine::InputScript::ParseHold("270,420.5,60,95", hold, error)) << error;
    EXPECT_EQ(hold.position, engine::Vector2(270.0f, 420.5f));
    EXPECT_EQ(hold.first, 60);
    EXPECT_EQ(hold.last, 95);
    struct Case {
        const char* text;
        const char* says;
    };
    // The first four cases have the wrong number of fields or a field that is no number. In the
    // others 95,60 ends before it begins, -1 lies before frame 0, and 1.5 is not a whole frame.
    for (const Case& c : {Case{"270,420,60", "expected X,Y,FIRST,LAST"}, Case{"270,420,60,95,1", "expected X,Y,FIRST,LAST"},
                          Case{"a,420,60,95", "expected X,Y,FIRST,LAST"}, Case{"270,,60,95", "expected X,Y,FIRST,LAST"},
                          Case{"270,420,95,60", "0 <= FIRST <= LAST"}, Case{"270,420,-1,5", "0 <= FIRST <= LAST"},
                          Case{"270,420,1.5,5", "whole numbers"}}) {
        // The string is shared by the cases; without this, a case that wrote no reason could pass
        // on the text left by the one before.
        error.clear();
        EXPECT_FALSE(engine::InputScript::ParseHold(c.text, hold, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    }
}

TEST(InputScript, PressesOnTheFirstFrameAndLiftsAfterTheLast) {
    testing_support::EngineHarness h;
    h.world().AddService(std::make_unique<engine::InputScript>(
        std::vector<engine::InputScript::Hold>{{{10.0f, 20.0f}, 2, 4}}));
    h.world().AddService(std::make_unique<engine::InputService>());
    std::vector<char> seen;
    for (int frame = 0; frame < 7; ++frame) {
        h.Step();
        // Down is asked before held because both are true in the press frame; the other order
        // would record H there.
        seen.push_back(engine::Input::GetMouseButtonDown(0) ? 'D'
                       : engine::Input::GetMouseButtonUp(0) ? 'U'
                       : engine::Input::GetMouseButton(0)   ? 'H'
                                                            : '.');
    }
    // Frames count from 0 and both ends are inclusive: the hold 2 to 4 gives D in frame 2, H in 3
    // and 4, and U in 5.
    EXPECT_EQ(std::string(seen.begin(), seen.end()), "..DHHU.");
    EXPECT_EQ(engine::Vector2(engine::Input::mousePosition()), engine::Vector2(10.0f, 20.0f));
}

} // namespace

namespace {

// The key goes down as 'W' and up as 'w' while queries mix the cases, so both letters must reach
// the same key state.
TEST(Keyboard, KeysGoDownAreHeldAndComeUpInEitherCase) {
    testing_support::EngineHarness h;
    h.world().AddService(std::make_unique<engine::InputService>());
    engine::Input::InjectKeyDown('W');
    h.Step();
    EXPECT_TRUE(engine::Input::GetKeyDown('w'));
    EXPECT_TRUE(engine::Input::GetKey('W'));
    h.Step();
    EXPECT_FALSE(engine::Input::GetKeyDown('w')) << "down only in its frame";
    EXPECT_TRUE(engine::Input::GetKey('w'));
    engine::Input::InjectKeyUp('w');
    h.Step();
    EXPECT_FALSE(engine::Input::GetKey('w'));
    EXPECT_FALSE(engine::Input::GetKey('\x80')) << "keys outside the table are never held";
}

} // namespace
