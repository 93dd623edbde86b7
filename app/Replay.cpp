/*
 * Stores a recorded run as a text file of one item per line, and holds the services that record
 * and replay it. InputRecorder adds input events and level openings to a single list, each stamped
 * with the current frame. ReplayPlayer walks that list with two cursors, injecting input at the
 * start of a frame and opening levels at its end. Both cursors only move forward, so they rely on
 * frames never decreasing, which Read enforces.
 */
#include "app/Replay.h"

#include "app/autoplay/LevelSeam.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/storage/AtomicFile.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#ifndef DEMOLITION_BUILD_ID
// The id must be a single word: Read takes a build line of exactly two words and would reject one
// with a space in the id.
#define DEMOLITION_BUILD_ID "unknown"
#endif

namespace demolition {

namespace {

using Kind = engine::PlatformEvent::Kind;

struct EventName {
    Kind kind;
    const char* name;
};
// Used in both directions: NameOf writes these names and Read looks them up. A kind missing here
// is written as "?", which Read refuses as an unknown event, so a new recorded kind needs an
// entry.
constexpr EventName kEventNames[] = {
    {Kind::PointerDown, "pointer-down"}, {Kind::PointerUp, "pointer-up"}, {Kind::PointerMove, "pointer-move"},
    {Kind::TouchDown, "touch-down"},     {Kind::TouchUp, "touch-up"},     {Kind::TouchMove, "touch-move"},
    {Kind::KeyDown, "key-down"},         {Kind::KeyUp, "key-up"},
};

const char* NameOf(Kind kind) {
    for (const EventName& e : kEventNames)
        if (e.kind == kind) return e.name;
    return "?";
}

bool IsTouch(Kind kind) {
    return kind == Kind::TouchDown || kind == Kind::TouchUp || kind == Kind::TouchMove;
}

/// The words of one line, split at spaces.
std::vector<std::string_view> Words(std::string_view line) {
    // The views point into the caller's line and hold only until that line changes. A run of
    // spaces counts as one break, and no empty word is returned, so Read may look at the first
    // character of a word unchecked.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole text must be used up: "12x" fails because parsing stops at the x. Values too large for
// T fail too, as does a minus sign for an unsigned T.
template <class T> bool Number(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Sixteen digits is the zero-padded form that Write prints, so a hash cut short is caught. A 0x
// prefix is not accepted.
bool Hex(std::string_view text, std::uint64_t& value) {
    if (text.size() != 16) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

/// Floats are written with enough digits to come back bit for bit.
std::string Exact(double v) {
    // Seventeen significant digits identify a double and nine a float: 0.1 is written as
    // 0.10000000000000001, and as 0.100000001 when it is a float.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}
std::string Exact(float v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

} // namespace

const char* BuildId() {
    return DEMOLITION_BUILD_ID;
}

// On failure, error names the path and, once the file is open, the line. The replay may then be
// partly filled, so use it only when this returns true.
bool Replay::Read(const std::string& path, Replay& replay, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    replay = Replay{};
    std::string line;
    long number = 0;
    bool sawHeader = false;
    auto fail = [&](const std::string& what) {
        error = path + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // The file is opened in binary, so a CRLF line keeps its '\r'. It would stick to the last
        // word and make the end line's hash 17 characters long.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string_view> w = Words(line);
        if (w.empty() || w[0].front() == '#') continue;
        if (!sawHeader) {
            if (w.size() != 3 || w[0] != "voxel-demolition" || w[1] != "replay")
                return fail("not a replay file (it starts with \"voxel-demolition replay 1\")");
            if (w[2] != "1") return fail("replay format " + std::string(w[2]) + " is newer than this game reads (1)");
            sawHeader = true;
            continue;
        }
        // An endFrame of 0 or more means the end line has been read. Blank lines and # lines may
        // still follow, as they are skipped before this check.
        if (replay.endFrame >= 0) return fail("nothing may follow the end line");
        const std::string_view key = w[0];
        if (key == "build" && w.size() == 2) {
            replay.build = std::string(w[1]);
        } else if (key == "args") {
            // Cut from the raw line after the five characters of "args ", not rebuilt from the
            // words, so repeated spaces within the arguments survive.
            replay.args = line.size() > 5 ? line.substr(5) : std::string();
        } else if (key == "scene" && w.size() == 2) {
            replay.scene = std::string(w[1]);
        } else if (key == "dt" && w.size() == 2) {
            double dt = 0;
            // Written as a negated range so that "nan", which from_chars can parse, is refused as
            // well.
            if (!Number(w[1], dt) || !(dt > 0 && dt <= 1)) return fail("dt must be a number of seconds from 0 to 1");
            replay.dt = dt;
        } else if (key == "seed" && w.size() == 2) {
            std::uint32_t seed = 0;
            if (!Number(w[1], seed)) return fail("seed must be a whole number from 0 to 4294967295");
            replay.seed = seed;
        } else if (key == "size" && w.size() == 3) {
            if (!Number(w[1], replay.width) || !Number(w[2], replay.height) || replay.width < 16 ||
                replay.height < 16 || replay.width > 8192 || replay.height > 8192)
                return fail("size must be two whole numbers from 16 to 8192");
        } else if (key == "F" && w.size() >= 3) {
            Entry entry;
            if (!Number(w[1], entry.frame) || entry.frame < 1) return fail("a frame number must be 1 or more");
            // Equal frames are fine, since one frame can hold several events: 5, 5, 7 passes,
            // while 5, 4 fails.
            if (!replay.entries.empty() && entry.frame < replay.entries.back().frame)
                return fail("frame " + std::to_string(entry.frame) + " comes after frame " +
                            std::to_string(replay.entries.back().frame));
            if (w[2] == "open" && w.size() == 4) {
                entry.kind = Entry::Kind::OpenLevel;
                if (!Number(w[3], entry.level) || entry.level < 0) return fail("a level index must be 0 or more");
            } else if (w[2] == "open-scene" && w.size() == 4) {
                entry.kind = Entry::Kind::OpenScene;
                entry.scene = std::string(w[3]);
            } else {
                const EventName* found = nullptr;
                for (const EventName& e : kEventNames)
                    if (w[2] == e.name) found = &e;
                if (!found) return fail("unknown event \"" + std::string(w[2].substr(0, 40)) + "\"");
                if (w.size() != 6) return fail(std::string(found->name) + " needs a number and a position x y");
                entry.input.kind = found->kind;
                // Read as 64 bits first because its meaning depends on the event: a touch keeps it
                // as the finger id, while a button or key must be 0 to 255 before it is narrowed
                // to int.
                std::int64_t which = 0;
                if (!Number(w[3], which) || !Number(w[4], entry.input.position.x) ||
                    !Number(w[5], entry.input.position.y))
                    return fail("bad numbers in the " + std::string(found->name) + " event");
                if (IsTouch(found->kind))
                    entry.input.fingerId = which;
                else if (which < 0 || which > 255)
                    return fail("a button or key must be 0 to 255");
                else
                    entry.input.button = static_cast<int>(which);
            }
            replay.entries.push_back(std::move(entry));
        } else if (key == "end" && w.size() == 3) {
            std::uint64_t hash = 0;
            if (!Number(w[1], replay.endFrame) || replay.endFrame < 0) return fail("the end frame must be 0 or more");
            if (!Hex(w[2], hash)) return fail("the state hash must be 16 hexadecimal digits");
            replay.hash = hash;
        } else {
            // Known keys with the wrong number of words land here too, such as a scene name
            // containing a space.
            return fail("unexpected line \"" + line.substr(0, 40) + (line.size() > 40 ? "...\"" : "\""));
        }
    }
    if (!sawHeader) {
        number = std::max(number, 1L);
        return fail("empty: not a replay file");
    }
    if (replay.endFrame < 0) {
        // Points at the line where the end line was due: after 20 lines read, the message says 21.
        ++number;
        return fail("the recording has no end line (the recorded run did not finish)");
    }
    // Frames never decrease, so checking the last entry covers the rest.
    if (!replay.entries.empty() && replay.entries.back().frame > replay.endFrame)
        return fail("an event comes after the end frame");
    return true;
}

// Builds the whole text in memory and hands it over in one write. The result is empty on success
// and otherwise holds the failure's text. The end line must stay last, because Read accepts no
// entry after it.
std::optional<std::string> Replay::Write(const std::string& path) const {
    std::ostringstream out;
    out << "voxel-demolition replay 1\n";
    out << "build " << (build.empty() ? "unknown" : build) << '\n';
    if (!args.empty()) out << "args " << args << '\n';
    if (!scene.empty()) out << "scene " << scene << '\n';
    if (dt) out << "dt " << Exact(*dt) << '\n';
    if (seed) out << "seed " << *seed << '\n';
    out << "size " << width << ' ' << height << '\n';
    for (const Entry& e : entries) {
        out << "F " << e.frame << ' ';
        switch (e.kind) {
        case Entry::Kind::OpenLevel: out << "open " << e.level; break;
        case Entry::Kind::OpenScene: out << "open-scene " << e.scene; break;
        case Entry::Kind::Input:
            out << NameOf(e.input.kind) << ' ' << (IsTouch(e.input.kind) ? e.input.fingerId : e.input.button) << ' '
                << Exact(e.input.position.x) << ' ' << Exact(e.input.position.y);
            break;
        }
        out << '\n';
    }
    // Without both values no end line is written, and Read then refuses the file as an unfinished
    // run.
    if (endFrame >= 0 && hash) {
        char text[24];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(*hash));
        out << "end " << endFrame << ' ' << text << '\n';
    }
    return engine::AtomicFile::Write(path, out.str());
}

InputRecorder::InputRecorder(Replay& recording) : recording(recording) {
    // An opening with a level of 0 or more is recorded by index, and a negative one by scene name.
    // The observer captures this, so it must not outlive the recorder; the destructor removes it.
    autoplay::LevelSeam::SetOpenObserver([this](int level, const std::string& scene) {
        Replay::Entry entry;
        entry.frame = engine::Time::frameCount;
        if (level >= 0) {
            entry.kind = Replay::Entry::Kind::OpenLevel;
            entry.level = level;
        } else {
            entry.kind = Replay::Entry::Kind::OpenScene;
            entry.scene = scene;
        }
        this->recording.entries.push_back(std::move(entry));
    });
}

InputRecorder::~InputRecorder() {
    autoplay::LevelSeam::SetOpenObserver(nullptr);
}

void InputRecorder::BeginFrame(engine::World&) {
    for (const engine::PlatformEvent& event : engine::Input::FrameEvents()) {
        Replay::Entry entry;
        entry.frame = engine::Time::frameCount;
        entry.input = event;
        recording.entries.push_back(entry);
    }
}

// Boot adds this service ahead of InputService, so the frame's recorded events are injected before
// input begins its own frame.
void ReplayPlayer::BeginFrame(engine::World&) {
    const long frame = engine::Time::frameCount;
    const auto& entries = replay.entries;
    // Openings are stepped over here and left to EndFrame. With an input and an opening at frame 3
    // and an input at 5, frame 3 injects the first and leaves the cursor on the third.
    for (; nextInput < entries.size() && entries[nextInput].frame <= frame; ++nextInput)
        if (entries[nextInput].kind == Replay::Entry::Kind::Input && entries[nextInput].frame == frame)
            engine::Input::InjectEvent(entries[nextInput].input);
}

void ReplayPlayer::EndFrame(engine::World&) {
    const long frame = engine::Time::frameCount;
    const auto& entries = replay.entries;
    // This needs its own cursor: by the end of the frame nextInput has already moved past the
    // frame's openings.
    for (; nextOpen < entries.size() && entries[nextOpen].frame <= frame; ++nextOpen) {
        const Replay::Entry& e = entries[nextOpen];
        // An entry from an earlier frame is passed over rather than opened late.
        if (e.frame != frame) continue;
        if (e.kind == Replay::Entry::Kind::OpenLevel) autoplay::LevelSeam().Open(e.level);
        else if (e.kind == Replay::Entry::Kind::OpenScene) autoplay::LevelSeam::OpenScene(e.scene);
    }
}

} // namespace demolition
