// contact-sheet: lays recorded frames (PNG files) out as one picture of thumbnails, in the order
// given. The autoplay script makes one sheet per level from the frames the game recorded.
//
//   contact-sheet -o sheet.png frames/*.png --columns 6 --thumb-width 180 --most 36
#include "engine/core/Log.h"
#include "engine/render/PngReader.h"
#include "engine/render/PngWriter.h"
#include "tools/common/ToolMain.h"
#include "tools/contact-sheet/ContactSheet.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

// Goes from options to picked files, decoded frames, a size check and finally the written sheet.
// Each failure returns 1 before anything later runs.
static int Main(int argc, char** argv) {
    CLI::App app{"contact-sheet: tile recorded frames (PNG) into one picture of thumbnails"};
    std::string output;
    std::vector<std::string> inputs;
    contactsheet::Layout layout;
    std::size_t most = 36;
    app.add_option("-o,--output", output, "The sheet to write (PNG)")->required();
    app.add_option("frames", inputs, "Frames to lay out, in order (PNG files)")
        ->required()
        ->check(CLI::ExistingFile);
    // The ranges keep zero and negative values away from the layout arithmetic.
    app.add_option("--columns", layout.columns, "Thumbnails per row (default 6)")->check(CLI::Range(1, 64));
    app.add_option("--thumb-width", layout.thumbWidth, "Thumbnail width in pixels (default 180)")
        ->check(CLI::Range(8, 4096));
    app.add_option("--most", most, "At most this many thumbnails, spread evenly over the frames (default 36)")
        ->check(CLI::Range(1, 4096));
    if (auto done = tools::ParseCommandLine(app, argc, argv)) return *done;

    std::vector<engine::Picture> frames;
    // Picking works on the number of paths, so only the chosen files are decoded and held in
    // memory.
    for (std::size_t i : contactsheet::Pick(inputs.size(), most)) {
        engine::Picture frame;
        // One unreadable frame ends the run, so no sheet is written with a frame silently left
        // out.
        if (!engine::ReadPng(inputs[i], frame)) return 1;
        frames.push_back(std::move(frame));
    }
    const contactsheet::SheetSize size = contactsheet::Measure(frames, layout);
    // Tile would answer an oversized layout with an empty picture, so it is caught here, where the
    // message can give the size and name the options to change.
    if (size.width * size.height > contactsheet::kMaxSheetPixels) {
        std::cerr << "contact-sheet: a sheet of " << size.width << "x" << size.height
                  << " pixels is more than the " << contactsheet::kMaxSheetPixels
                  << " a sheet may have; give a smaller --thumb-width or fewer --columns\n";
        return 1;
    }
    const engine::Picture sheet = contactsheet::Tile(frames, layout);
    if (!engine::WritePng(output, sheet.width, sheet.height, sheet.rgba, false)) return 1;
    // Gives the frames used out of those passed, so thinning by --most is visible.
    std::cout << "contact-sheet: " << frames.size() << " of " << inputs.size() << " frames on " << output
              << " (" << sheet.width << "x" << sheet.height << ")\n";
    return 0;
}

// RunMain turns an escaping exception into one line and status 1, while Main's own status passes
// through unchanged.
int main(int argc, char** argv) {
    return tools::RunMain("contact-sheet", [&] { return Main(argc, argv); });
}
