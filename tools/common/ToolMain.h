#pragma once
// What every tool's main shares: one exit status for a usage error (2, as the game's own flags
// have), and one line instead of an abort for anything thrown that its own checks did not catch.
//
//   int main(int argc, char** argv) {
//       return tools::RunMain("vox-info", [&] {
//           CLI::App app{"..."};
//           if (auto done = tools::ParseCommandLine(app, argc, argv)) return *done;
//           ...
//       });
//   }
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <new>
#include <optional>

namespace tools {

/// The exit status of a command line that could not be used (unknown flag, missing or bad value).
inline constexpr int kUsageError = 2;

/// Parses the command line. Nothing when the tool should go on; otherwise its exit status: 0
/// after --help has been printed, kUsageError after the usage error has been (with a hint).
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kUsageError;
    }
    return std::nullopt;
}

/// Runs a tool's body and returns its exit status; an exception that escapes it is reported as one
/// line naming the tool and ends the run with 1.
template <typename Body> int RunMain(const char* tool, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::cerr << tool << ": out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << tool << ": internal error: " << e.what() << '\n';
    } catch (...) {
        std::cerr << tool << ": internal error\n";
    }
    return 1;
}

} // namespace tools
