#include "tests/support/TestSupport.h"

#include <atomic>
#include <fstream>
#include <random>
#include <system_error>

namespace testing_support {

std::filesystem::path SharedVoxFolder() {
    // Tests run with the project root as working directory.
    std::filesystem::path folder = std::filesystem::current_path() / ".." / "shared" / "vox";
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return std::filesystem::weakly_canonical(folder, ec);
    return {};
}

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    path = std::filesystem::temp_directory_path() /
           ("demolition-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path);
}

void TempFolder::Write(const std::string& relativePath, const std::string& text) const {
    auto full = path / relativePath;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << text;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

} // namespace testing_support
