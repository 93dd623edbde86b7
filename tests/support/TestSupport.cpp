/*
 * Finds the shared sample folder, keeps throwaway folders on disk and runs shell commands.
 * RunCommand builds on TempFolder: standard output arrives through a pipe while standard error
 * goes to a file in such a folder.
 */
#include "tests/support/TestSupport.h"

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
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
    // The random number separates test processes running side by side; the counter separates
    // folders within one process.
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
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

CommandRun RunCommand(const std::string& command) {
    TempFolder folder;
    const auto errFile = folder.Path() / "stderr";
    CommandRun run;
    // The redirection is appended as text, so for "a; b" it covers only b unless the caller groups
    // them in braces.
    std::FILE* pipe = popen((command + " 2>'" + errFile.string() + "'").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, got);
    // Waits for the shell to end, so the error file is read after the command has finished with
    // it.
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile, std::ios::binary);
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return run;
}

} // namespace testing_support
