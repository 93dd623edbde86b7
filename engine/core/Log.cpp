/*
 * Sends each log message to two places: the captures alive at that moment, and a coloured stderr
 * logger. Info, Warning and Error all go through Write, which feeds the captures first and only
 * then applies the console switch and the level. Both paths share one process-wide state, created
 * on first use. A LogCapture enters itself there when constructed and leaves when destroyed, so it
 * sees just the messages written during its lifetime.
 */
#include "engine/core/Log.h"

#include "engine/core/Object.h"
#include "engine/core/Printable.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace engine {

namespace {
struct LogState {
    LogLevel level = LogLevel::Info;
    bool console = true;
    std::vector<LogCapture*> captures;
    std::shared_ptr<spdlog::logger> logger;

    spdlog::logger& Logger() {
        // Created on the first line printed and then kept, because spdlog registers the name and
        // throws if it is made twice.
        if (!logger) {
            logger = spdlog::stderr_color_mt("demolition");
            logger->set_pattern("[%l] %v");
            // Lets everything through, so that Write alone decides what is printed.
            logger->set_level(spdlog::level::trace);
        }
        return *logger;
    }
};

LogState& State() {
    static LogState state;
    return state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return spdlog::level::info;
    case LogLevel::Warning:
        return spdlog::level::warn;
    case LogLevel::Error:
        return spdlog::level::err;
    default:
        return spdlog::level::off;
    }
}
} // namespace

void Log::Info(std::string_view message, const Object* context) {
    Write(LogLevel::Info, message, context);
}
void Log::Warning(std::string_view message, const Object* context) {
    Write(LogLevel::Warning, message, context);
}
void Log::Error(std::string_view message, const Object* context) {
    Write(LogLevel::Error, message, context);
}

void Log::Write(LogLevel level, std::string_view message, const Object* context) {
    auto& state = State();
    std::string contextName = context ? context->GetName() : std::string();
    // Runs before the filter below, so captures also receive messages that the console leaves out.
    for (LogCapture* capture : state.captures)
        capture->lines.push_back(LogLine{level, std::string(message), contextName, context});
    // The comparison needs the enumerators declared in rising severity: at Warning, an Info
    // message stops here. A message sent at Off is never printed.
    if (!state.console || level < state.level || level == LogLevel::Off) return;
    // Messages quote names and ids read from files: what reaches the terminal carries no control
    // sequences (the captured lines keep the message as it was made).
    if (context)
        state.Logger().log(ToSpd(level), "{} (context: {})", PrintableLine(message),
                           PrintableLine(contextName));
    else
        state.Logger().log(ToSpd(level), "{}", PrintableLine(message));
}

void Log::SetLevel(LogLevel level) {
    State().level = level;
}
LogLevel Log::GetLevel() {
    return State().level;
}
void Log::SetConsoleEnabled(bool enabled) {
    State().console = enabled;
}

// Matches these exact lower-case words only; for any other text it returns false and leaves out
// untouched.
bool Log::ParseLevel(std::string_view text, LogLevel& out) {
    if (text == "info")
        out = LogLevel::Info;
    else if (text == "warning" || text == "warn")
        out = LogLevel::Warning;
    else if (text == "error")
        out = LogLevel::Error;
    else if (text == "off")
        out = LogLevel::Off;
    else
        return false;
    return true;
}

LogCapture::LogCapture() {
    // The list holds the bare address, so the destructor has to take it out again before the
    // object goes.
    State().captures.push_back(this);
}

LogCapture::~LogCapture() {
    auto& captures = State().captures;
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    return Count(level, text) > 0;
}

// Counts captured lines of exactly this level that contain the text, case-sensitively; an empty
// text counts every line of the level.
int LogCapture::Count(LogLevel level, std::string_view text) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const LogLine& line) {
        return line.level == level && (text.empty() || line.message.find(text) != std::string::npos);
    }));
}

} // namespace engine
