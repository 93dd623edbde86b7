#pragma once
// Helpers every suite shares: where the outside sample files live, a temporary folder, and running
// a tool as a user does.
#include <filesystem>
#include <string>

namespace testing_support {

/// ../shared/vox/ beside the project root, or empty when the folder is absent (a user's clone).
std::filesystem::path SharedVoxFolder();

/// A fresh, empty folder under the system temp dir, removed when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path; }
    /// Writes `text` to `relativePath` inside the folder, making the folders on the way.
    void Write(const std::string& relativePath, const std::string& text) const;

private:
    std::filesystem::path path;
};

/// How a command line ended and what it printed.
struct CommandRun {
    int exitCode = -1; ///< -1 when it could not start or did not exit normally
    std::string out;
    std::string err;
};

/// Runs `command` through the shell and collects its standard output and error.
CommandRun RunCommand(const std::string& command);

} // namespace testing_support
