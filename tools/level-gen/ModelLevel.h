#pragma once
// A level made from any VOX model: the BombLevel template with the model standing on the ground,
// every number scaled from the model's size and cells by the rules of the shipped levels, the
// camera framed, the goal zone on the side asked for (or the side the pieces fly to), and
// prepared-fragment files when the style releases them. A file of several models gives one piece
// per model, placed by the file's scene graph.
//
//   levelgen::ModelLevelOptions options{.model = "knight.vox", .out = "my-level"};
//   for (const auto& line : levelgen::MakeModelLevel(options, templateText)) std::cout << line << '\n';
//   // writes my-level/models/knight.vox and my-level/scenes/knight.json
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace levelgen {

/// A model or an option that cannot make a level; the message says which and why.
class ModelLevelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ModelLevelOptions {
    std::filesystem::path model;   ///< the VOX file on disk
    std::string style = "removal"; ///< removal, cubes, grow or prepared
    int bombs = 0;                 ///< 0: by the model's size
    std::string zone = "auto";     ///< left, right, front, back or auto (the side the pieces fly to)
    std::optional<bool> loose; ///< the structure has a body of its own; default: loose for removal and cubes
    std::filesystem::path out; ///< writes out/models/NAME.vox and out/scenes/NAME.json
    std::string name;          ///< default: the model file's stem
};

/// The destruction type (0..3) of a style name, or -1.
int StyleType(std::string_view style);

/// Writes the level and returns the lines that say what it chose. Throws ModelLevelError (and the
/// reader's errors for a file it cannot read).
std::vector<std::string> MakeModelLevel(const ModelLevelOptions& options, std::string_view templateText);

} // namespace levelgen
