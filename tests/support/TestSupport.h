#pragma once
// Helpers every suite shares: where the outside sample files live, and a temporary folder.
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

} // namespace testing_support
