#pragma once
// The game's log. Every line names the object it is about (its context), so a line in a crowded
// level can be traced back to the voxel object or manager that wrote it.
//
//   engine::Log::Warning("Sound whit name x not found!", this);
//   engine::LogCapture capture;            // tests: records every line while alive
//   EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "not found"));
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

enum class LogLevel { Info = 0, Warning = 1, Error = 2, Off = 3 };

/// One written line, as a capture sees it.
struct LogLine {
    LogLevel level;
    std::string message;
    std::string contextName; ///< name of the context object, empty when there is none
    const Object* context;   ///< may dangle once the object is gone; compare, never dereference later
};

class Log {
public:
    static void Info(std::string_view message, const Object* context = nullptr);
    static void Warning(std::string_view message, const Object* context = nullptr);
    static void Error(std::string_view message, const Object* context = nullptr);
    static void Write(LogLevel level, std::string_view message, const Object* context = nullptr);

    /// Lines below this level are not printed (captures still see every line).
    static void SetLevel(LogLevel level);
    static LogLevel GetLevel();
    /// Parses "info", "warning"/"warn", "error", "off"; returns false for anything else.
    static bool ParseLevel(std::string_view text, LogLevel& out);
    /// Turns printing to the terminal off or on (tests keep their output quiet).
    static void SetConsoleEnabled(bool enabled);
};

/// Records every line written while it is alive (captures nest; each sees every line).
/// Main-thread only, like the code that logs.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines; }
    /// True if a line of this level contains `text`.
    bool Contains(LogLevel level, std::string_view text) const;
    /// Number of lines of this level that contain `text` (empty text counts every line of the level).
    int Count(LogLevel level, std::string_view text = {}) const;
    void Clear() { lines.clear(); }

private:
    friend class Log;
    std::vector<LogLine> lines;
};

} // namespace engine
