#pragma once
// Start-up of the game: everything between a parsed command line and the main loop.
#include "engine/app/AppOptions.h"

namespace demolition {

/// Runs the game with `options`; returns the process exit status.
int Run(const engine::AppOptions& options, const char* executablePath);

} // namespace demolition
