// The `demolition` executable: reads the command line, mounts the packed assets, opens the stored
// settings, creates the engine's services and runs the start-up scene.
#include "app/Boot.h"
#include "engine/app/AppOptions.h"

int main(int argc, char** argv) {
    engine::AppOptions options;
    if (int exitCode = engine::ParseCommandLine(argc, argv, options); exitCode >= 0) return exitCode;
    return demolition::Run(options, argc > 0 ? argv[0] : "demolition");
}
