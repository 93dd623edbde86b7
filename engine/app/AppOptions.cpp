/*
 * Turns the argument list into an AppOptions in two passes. First the CLI library parses every
 * flag, writing switches and plain text straight into the options while numbers land in local
 * strings. Then each numeric option that was given is converted by WholeNumber or DecimalNumber,
 * checked against its range and stored, or reported through Refuse. The first bad value ends the
 * work, so after a status other than -1 the options may be only partly filled.
 */
#include "engine/app/AppOptions.h"
#include "engine/core/Compat.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace engine {

namespace {

// Numbers on the command line are plain decimal: "010" is ten (not octal eight), and "1e23",
// "0x10", "nan" or "inf" are no frame counts. Each flag has a range, and a value outside it is
// refused with one short line instead of being bent into something else.

constexpr long kMaxFrames = 1'000'000'000;
// Both bounds are inclusive and feed the test and the error text of --size. The help text of that
// option spells the same numbers out by hand, so a change here has to be made there too.
constexpr int kMinSide = 16;
constexpr int kMaxSide = 8192;

// Accepts digits only, so a sign, a space or a point gives nullopt and a result is never negative.
// Callers still have to check the upper bound, and the lower one where 0 is not allowed.
std::optional<long long> WholeNumber(std::string_view text) {
    // Eighteen digits stay below the largest long long (about 9.22e18), so the conversion below
    // cannot overflow and its error code needs no look. Leading zeros count towards the eighteen.
    if (text.empty() || text.size() > 18) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Reads a finite decimal such as "0.02" or "2e-2". The character filter lets signs through
// anywhere, and from_chars then settles whether they stand in a valid place: "1e+2" passes, while
// "+1" fails because from_chars takes no leading plus.
std::optional<double> DecimalNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return std::nullopt; // no "nan", "inf" or hexadecimal
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Three separate refusals: a value that cannot be read or is out of range for a double
    // ("1e999"), text left over after the number ("1.5.2" stops at the second point), and a result
    // that is not finite.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

/// Prints "demolition: FLAG: expected ..., got "TEXT"" and gives the exit status of a bad flag.
int Refuse(std::string_view flag, std::string_view expected, std::string_view text) {
    // Only the first 40 characters are echoed, which keeps the message to a short line however
    // long the argument was.
    std::string shown(text.substr(0, 40));
    if (text.size() > 40) shown += "...";
    std::cerr << "demolition: " << flag << ": expected " << expected << ", got \"" << shown << "\"\n";
    return 2;
}

std::string Range(long long low, long long high) {
    return std::to_string(low) + " to " + std::to_string(high);
}

} // namespace

// The order of the checks after parsing decides which error is shown when several values are bad:
// only the first one is reported. Options that were not given keep the defaults already in `o`.
int ParseCommandLine(int argc, char** argv, AppOptions& o) {
    CLI::App app{"Voxel Demolition: orbit the structure, plant bombs, send a piece into the goal zone."};
    app.set_version_flag("--version", "voxel-demolition 0.1");
    app.add_flag("--headless", o.headless, "Run without a window (offscreen rendering)");
    app.add_flag("--no-render", o.noRender, "Run without any rendering (logic only)");
    // The number options are taken as text so that the strict rules above apply instead of the
    // library's own conversions. The library keeps references to these strings and fills them
    // during parse, so they must live until then.
    std::string frames, dt, seed, size, recordEvery;
    auto* framesOption = app.add_option("--frames", frames, "Quit after N frames (1 to 1000000000)");
    auto* dtOption =
        app.add_option("--dt", dt, "Fixed frame time in seconds, 0.0001 to 1 (headless default 1/60)");
    auto* seedOption =
        app.add_option("--seed", seed, "Seed of the shared random generator (0 to 4294967295)");
    app.add_option(
        "--assets", o.assets,
        "Asset folder or zip laid over the packed assets (assets.zip beside the game); repeatable, "
        "the last one given is searched first");
    app.add_flag("--list-assets", o.listAssets,
                 "Print what is mounted and which mount serves each asset file, then exit");
    app.add_option("--data-dir", o.dataDir, "Folder of the stored settings");
    // The check runs inside parse, so an unknown level ends as a usage error with status 2. Both
    // "warning" and "warn" pass and are stored as typed.
    app.add_option("--log-level", o.logLevel, "info, warning, error or off")
        ->check(CLI::IsMember({"info", "warning", "warn", "error", "off"}));
    app.add_option("--scene", o.scene, "Start in this scene (default: Boot)");
    auto* sizeOption =
        app.add_option("--size", size, "Window or frame size WxH, 16 to 8192 each (default 540x960)");
    app.add_option("--screenshot", o.screenshot, "Write the last frame to this PNG file");
    app.add_option("--record", o.recordDir, "Write frames as PNG files into this folder");
    auto* recordEveryOption =
        app.add_option("--record-every", recordEvery, "With --record: every Nth frame (1 to 1000000)");
    app.add_flag("--mute", o.mute, "No sound device");
    app.add_option("--audio-out", o.audioOut, "Render the sound to this WAV file instead of a device");
    app.add_flag("--dump-scene", o.dumpScene, "Print the start-up scene as loaded, then exit");
    app.add_flag(
        "--strict", o.strict,
        "A scene field value that cannot work (a bomb count of 0, a negative radius) fails the load");
    app.add_option("--analytics-out", o.analyticsOut,
                   "Append the level events to this JSON-lines file (default: analytics.jsonl in the data dir)");
    auto* holdOption = app.add_option("--hold", o.holds,
                   "Hold the pointer at X,Y (pixels from the bottom left) from frame FIRST to LAST: X,Y,FIRST,LAST "
                   "(repeatable)");
    app.add_flag("--stats", o.stats,
                 "Print frame times (p50/p99/max), live objects, job buffers and memory at each scene change "
                 "and at exit, and where the worst frame's time went");
    app.add_flag("--fps", o.fps, "Show the frame-rate overlay in every scene (the levels have none)");
    std::string workers;
    auto* workersOption =
        app.add_option("--workers", workers, "Job worker threads, 1..256 (default: one per core)");
    // Runs that repeat.
    std::string stateHash;
    // The value is optional: a bare --state-hash leaves the string empty, which the code after
    // parsing tells apart from a given interval.
    auto* stateHashOption =
        app.add_option("--state-hash", stateHash,
                       "Print 'state: frame F hash H' at the end (and every EVERY frames, 1 to 1000000000)")
            ->expected(0, 1);
    app.add_option("--record-input", o.recordInput,
                   "Write the run's input (and the levels the machine player opens) to this replay file");
    auto* replayOption = app.add_option(
        "--replay", o.replay,
        "Play a replay file back and check the final state hash (exit 3 when it differs)");
    // The machine player.
    auto* autoplayFlag = app.add_flag(
        "--autoplay", o.autoplay,
        "A machine player plays every level (or --level N) by touching the screen; exit 0 when all are won");
    // An option tied to autoplayFlag is a usage error without --autoplay. The flag has to be
    // registered first, since its pointer is needed here.
    app.add_option("--level", o.autoplayLevel,
                   "With --autoplay: play only this level (number from 1, or a scene name)")
        ->needs(autoplayFlag);
    std::string maxAttempts;
    auto* maxAttemptsOption =
        app.add_option("--max-attempts", maxAttempts, "With --autoplay: tries per level, 1 to 1000 (default 3)")
            ->needs(autoplayFlag);
    std::string loops;
    auto* loopsOption =
        app.add_option("--autoplay-loops", loops,
                       "With --autoplay: passes over the levels, 0 to 1000000 (0: until quit or --frames; default 1)")
            ->needs(autoplayFlag);
    std::string seconds;
    auto* secondsOption =
        app.add_option("--autoplay-seconds", seconds,
                       "With --autoplay: start no further pass once this many seconds (1 to 1000000) of real "
                       "time have gone by; the run ends as the pass under way does")
            ->needs(autoplayFlag);

    // Live sources of input cannot be mixed with a replay: either pairing makes parse throw, so
    // the run ends with status 2 before any value is checked.
    replayOption->excludes(autoplayFlag);
    replayOption->excludes(holdOption); // the replay brings its own input
    try {
        // Help and version requests also arrive as a ParseError; the library's exit prints their
        // text and returns 0, which is passed on unchanged.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Prints the help (status 0) or the error with a hint; every usage error ends with status 2,
        // whichever kind of parse error the library names.
        return app.exit(e) == 0 ? 0 : 2;
    }
    // Joins the arguments with single spaces, leaving out the program name in argv[0]. No quotes
    // are added, so an argument that contains a space looks like two.
    for (int i = 1; i < argc; ++i) o.commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    // An option tests true when it was given. Three outcomes follow: absent keeps -1, bare gives
    // 0, and "60" gives 60. A typed "0" is refused, as the end-only form is asked for by leaving
    // the value out.
    if (*stateHashOption) {
        o.stateHashEvery = 0;
        if (!stateHash.empty()) {
            auto n = WholeNumber(stateHash);
            if (!n || *n < 1 || *n > kMaxFrames)
                return Refuse("--state-hash", "a whole number of frames from " + Range(1, kMaxFrames), stateHash);
            o.stateHashEvery = static_cast<long>(*n);
        }
    }
    if (*framesOption) {
        auto n = WholeNumber(frames);
        if (!n || *n < 1 || *n > kMaxFrames)
            return Refuse("--frames", "a whole number from " + Range(1, kMaxFrames), frames);
        // The cast loses nothing even where long has 32 bits, because the limit of 1000000000 is
        // below 2147483647.
        o.frames = static_cast<long>(*n);
    }
    if (*dtOption) {
        // Inside this block `seconds` is the parsed frame time and hides the outer string of
        // --autoplay-seconds. A fraction such as "1/60" is refused, since the slash is not an
        // accepted character.
        auto seconds = DecimalNumber(dt);
        if (!seconds || *seconds < 1e-4 || *seconds > 1.0)
            return Refuse("--dt", "seconds from 0.0001 to 1", dt);
        o.dt = *seconds;
    }
    if (*seedOption) {
        auto n = WholeNumber(seed);
        // No lower test is needed because WholeNumber yields no negatives. The upper limit is the
        // largest 32-bit unsigned value, so the cast below keeps the number intact.
        if (!n || *n > 4294967295LL) return Refuse("--seed", "a whole number from 0 to 4294967295", seed);
        o.seed = static_cast<std::uint32_t>(*n);
    }
    if (*recordEveryOption) {
        auto n = WholeNumber(recordEvery);
        if (!n || *n < 1 || *n > 1'000'000)
            return Refuse("--record-every", "a whole number from 1 to 1000000", recordEvery);
        o.recordEvery = static_cast<int>(*n);
    }
    if (*maxAttemptsOption) {
        auto n = WholeNumber(maxAttempts);
        if (!n || *n < 1 || *n > 1000)
            return Refuse("--max-attempts", "a whole number from 1 to 1000", maxAttempts);
        o.autoplayMaxAttempts = static_cast<int>(*n);
    }
    if (*loopsOption) {
        auto n = WholeNumber(loops);
        // Zero is let through here, unlike in the neighbouring options, because it stands for
        // passes without a limit.
        if (!n || *n > 1'000'000) return Refuse("--autoplay-loops", "a whole number from 0 to 1000000", loops);
        o.autoplayLoops = static_cast<int>(*n);
    }
    if (*secondsOption) {
        auto n = WholeNumber(seconds);
        if (!n || *n < 1 || *n > 1'000'000)
            return Refuse("--autoplay-seconds", "a whole number from 1 to 1000000", seconds);
        o.autoplaySeconds = static_cast<int>(*n);
    }
    if (*workersOption) {
        auto n = WholeNumber(workers);
        // Zero is refused although it is the stored default: one worker per core is chosen by
        // leaving the option out.
        if (!n || *n < 1 || *n > 256) return Refuse("--workers", "a whole number from 1 to 256", workers);
        o.workers = static_cast<int>(*n);
    }
    if (*sizeOption) {
        const std::string expected = "WxH, each from " + Range(kMinSide, kMaxSide) + ", for example 540x960";
        // Splits at the first lower-case x: "540x960" gives "540" and "960". With "540x960x2" the
        // second part is "960x2", which WholeNumber rejects.
        auto x = size.find('x');
        if (x == std::string::npos) return Refuse("--size", expected, size);
        auto w = WholeNumber(std::string_view(size).substr(0, x));
        // For "540x" the start equals the text's length, which substr allows; it gives an empty
        // view, and that is refused as a number.
        auto h = WholeNumber(std::string_view(size).substr(x + 1));
        if (!w || !h || *w < kMinSide || *w > kMaxSide || *h < kMinSide || *h > kMaxSide)
            return Refuse("--size", expected, size);
        // Width and height are stored only after both have passed, so a refused size changes
        // neither.
        o.width = static_cast<int>(*w);
        o.height = static_cast<int>(*h);
    }
    // A negative value cannot be mistaken for an exit status, which lets the caller test for `>=
    // 0`.
    return -1;
}

} // namespace engine
