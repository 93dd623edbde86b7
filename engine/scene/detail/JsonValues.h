#pragma once
// The JSON vocabulary shared by the scene-file reader and writer: the parsed file, the load error
// that carries a finished message, and the small conversions both sides use. Internal to the scene
// loader: only its own .cpp files include the detail/ headers, so JSON stays off its public surface.
//
//   if (!value.is_string()) throw LoadError(file + ": field \"name\": expected a string, got " + Describe(value));
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace engine::detail {

using Json = nlohmann::ordered_json;

/// A parsed scene or prefab file.
struct PrefabDocument {
    std::string file; ///< asset path, for messages
    Json root;
};

/// A failed load: the message already names the file, the object and the field.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Layers a file may name (0..31).
constexpr int kLayerCount = 32;

/// `s` in double quotes, for messages.
std::string Quoted(std::string_view s);
/// A short print of a value for an error message (at most 40 characters).
std::string Describe(const Json& value);
/// A float in its shortest spelling ("0.1", not "0.10000000149011612").
Json FloatJson(float value);

} // namespace engine::detail
