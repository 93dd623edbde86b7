/*
 * Checks how the command line becomes AppOptions. Parse runs the real parser on a list of
 * arguments while stderr is captured, and hands back the status, the message and the options
 * together. A status of -1 means the arguments were accepted, and 2 that they were refused with a
 * message. One test covers accepted values and defaults, the other the refusals and the form of
 * their message.
 */
#include "engine/app/AppOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// Parses `args` (after the program name); returns the exit status and what went to stderr.
struct Parsed {
    int exit = -1;
    std::string error;
    engine::AppOptions options;
};

// The program name is inserted before the pointers are taken, because an insert can move the
// strings and leave earlier pointers dangling. The list is a by-value parameter, so the strings
// outlive the parser call.
Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "demolition");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    Parsed p;
    // Capture has to be ended by GetCapturedStderr before the next Parse can start its own.
    testing::internal::CaptureStderr();
    p.exit = engine::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), p.options);
    p.error = testing::internal::GetCapturedStderr();
    return p;
}

TEST(AppOptions, NumbersAreReadAsPlainDecimalWithinTheirRanges) {
    // Several values sit on their limits: 16 and 8192 for the size, and 4294967295, the largest
    // 32-bit number, for the seed. "08" would not even be valid octal.
    Parsed p = Parse({"--frames", "010", "--dt", "0.0166667", "--size", "16x8192", "--seed", "4294967295",
                      "--record-every", "3", "--workers", "08"});
    ASSERT_EQ(p.exit, -1) << p.error;
    EXPECT_EQ(p.options.frames, 10) << "a leading zero is no octal";
    EXPECT_DOUBLE_EQ(*p.options.dt, 0.0166667);
    EXPECT_EQ(p.options.width, 16);
    EXPECT_EQ(p.options.height, 8192);
    EXPECT_EQ(*p.options.seed, 4294967295u);
    EXPECT_EQ(p.options.recordEvery, 3);
    EXPECT_EQ(p.options.workers, 8);
    Parsed autoplay =
        Parse({"--autoplay", "--max-attempts", "010", "--autoplay-loops", "0", "--autoplay-seconds", "600"});
    ASSERT_EQ(autoplay.exit, -1) << autoplay.error;
    EXPECT_EQ(autoplay.options.autoplayMaxAttempts, 10);
    EXPECT_EQ(autoplay.options.autoplayLoops, 0) << "0: until the run is stopped";
    EXPECT_EQ(autoplay.options.autoplaySeconds, 600);

    Parsed defaults = Parse({});
    EXPECT_EQ(defaults.exit, -1);
    EXPECT_EQ(defaults.options.frames, -1);
    // dt is optional, so a run without the flag can be told from one that gives a value.
    EXPECT_FALSE(defaults.options.dt.has_value());
    EXPECT_EQ(defaults.options.width, 540);
    EXPECT_EQ(defaults.options.height, 960);
}

TEST(AppOptions, BadNumbersAreRefusedWithOneShortLine) {
    struct Case {
        std::string flag, value, says;
    };
    // Some entries carry the full wording with the range; the others only require that the message
    // names the flag. Several values would be in range if their notation were accepted: 0x10 is 16
    // and 0x1p-4 is 0.0625, so it is the form that is refused. 4294967296 is one past the largest
    // seed.
    const Case cases[] = {
        {"--frames", "0", "--frames: expected a whole number from 1 to 1000000000"},
        {"--frames", "1e23", "--frames"},
        {"--frames", "1000000001", "--frames"},
        {"--frames", "99999999999999999999999", "--frames"},
        {"--frames", "0x10", "--frames"},
        {"--frames", "+5", "--frames"},
        {"--frames", " 5", "--frames"},
        {"--frames", "", "--frames"},
        {"--dt", "nan", "--dt: expected seconds from 0.0001 to 1"},
        {"--dt", "inf", "--dt"},
        {"--dt", "1e999", "--dt"},
        {"--dt", "0", "--dt"},
        {"--dt", "0.00001", "--dt"},
        {"--dt", "2", "--dt"},
        {"--dt", "0x1p-4", "--dt"},
        {"--dt", "0.01s", "--dt"},
        {"--size", "00x00", "--size: expected WxH, each from 16 to 8192"},
        {"--size", "99999x99999", "--size"},
        {"--size", "8x8", "--size"},
        {"--size", "540", "--size"},
        {"--size", "540x", "--size"},
        {"--size", "x960", "--size"},
        {"--size", "540x960x2", "--size"},
        {"--size", "-540x960", "--size"},
        {"--seed", "4294967296", "--seed"},
        {"--seed", "1.5", "--seed"},
        {"--record-every", "0", "--record-every"},
        {"--workers", "0", "--workers: expected a whole number from 1 to 256"},
        {"--workers", "257", "--workers"},
        {"--workers", "0x10", "--workers"},
        {"--autoplay-loops", "1000001", "--autoplay-loops: expected a whole number from 0 to 1000000"},
        {"--autoplay-loops", "-1", "--autoplay-loops"},
        {"--autoplay-loops", "2.5", "--autoplay-loops"},
        {"--autoplay-seconds", "0", "--autoplay-seconds: expected a whole number from 1 to 1000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag + " " + c.value);
        // The machine player's flags come with the flag that starts it.
        Parsed p = c.flag.starts_with("--autoplay-") ? Parse({"--autoplay", c.flag, c.value}) : Parse({c.flag, c.value});
        EXPECT_EQ(p.exit, 2);
        EXPECT_NE(p.error.find(c.says), std::string::npos) << p.error;
        ASSERT_FALSE(p.error.empty());
        // The first newline found must also be the last character, which rules out both a second
        // line and a missing line end.
        EXPECT_EQ(p.error.find('\n'), p.error.size() - 1) << "one line: " << p.error;
        EXPECT_LT(p.error.size(), 160u) << p.error;
    }
    // This flag also needs --autoplay but does not begin with "--autoplay-", so the loop above
    // would not add it.
    Parsed attempts = Parse({"--autoplay", "--max-attempts", "0x3"});
    EXPECT_EQ(attempts.exit, 2);
    EXPECT_NE(attempts.error.find("--max-attempts: expected a whole number from 1 to 1000"), std::string::npos)
        << attempts.error;
    // A long value is shown cut, not in full.
    Parsed longValue = Parse({"--frames", std::string(5000, '7')});
    // Seven repeated 5000 times is also far out of range, so it is refused, and the message must
    // stay under 160 characters.
    EXPECT_EQ(longValue.exit, 2);
    EXPECT_LT(longValue.error.size(), 160u);
}

} // namespace
