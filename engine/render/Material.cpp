/*
 * Builds materials in code or from JSON and shares the loaded ones by path. Load asks the cache
 * first, then reads the asset and passes its text to Parse, which logs the reason and returns null
 * on the first bad value. Only successes enter the cache, so a failed path is read again on the
 * next Load.
 */
#include "engine/render/Material.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"

#include <nlohmann/json.hpp>

#include <map>

namespace engine {

namespace {
// The transparent comparator lets Load search with a string_view without building a string.
std::map<std::string, std::shared_ptr<Material>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<Material>, std::less<>> cache;
    return cache;
}
} // namespace

std::shared_ptr<Material> Material::Create(std::string shader, Color color) {
    auto m = std::make_shared<Material>();
    m->shader = std::move(shader);
    m->color = color;
    // Reads the member because the parameter has been moved from.
    m->SetName(m->shader);
    return m;
}

bool Material::IsKnownShader(std::string_view shader) {
    return shader == "Lit" || shader == "Unlit" || shader == "Particle";
}

// Callers share one instance, so changing it changes the look for each of them.
std::shared_ptr<Material> Material::DefaultLit() {
    static std::shared_ptr<Material> lit = Create("Lit");
    return lit;
}

std::shared_ptr<Material> Material::Parse(std::string_view jsonText, std::string_view origin) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Material> {
        Log::Error("Material " + std::string(origin) + ": " + why);
        return nullptr;
    };
    // The false turns exceptions off; malformed text comes back as a discarded value, tested next.
    nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
    auto m = std::make_shared<Material>();
    m->SetName(std::string(origin));
    m->path = std::string(origin);
    // A missing key keeps the member's default, here "Lit". Unknown keys at this level are
    // ignored, unlike those inside options.
    if (auto it = doc.find("shader"); it != doc.end()) {
        if (!it->is_string() || !IsKnownShader(it->get<std::string>()))
            return fail("unknown shader " + it->dump());
        m->shader = it->get<std::string>();
    }
    if (auto it = doc.find("color"); it != doc.end()) {
        if (!it->is_array() || (it->size() != 3 && it->size() != 4))
            return fail("color needs 3 or 4 numbers");
        // Three numbers leave alpha at its default: [1, 0, 0] becomes (1, 0, 0, 1).
        for (std::size_t i = 0; i < it->size(); ++i) {
            if (!(*it)[i].is_number()) return fail("color needs 3 or 4 numbers");
            m->color[static_cast<int>(i)] = (*it)[i].get<float>();
        }
    }
    if (auto it = doc.find("options"); it != doc.end()) {
        if (!it->is_object()) return fail("options must be an object");
        for (auto& [key, value] : it->items()) {
            // Key and type are tested together, so "transparent": "yes" matches no branch and ends
            // in the last one, which rejects the whole material.
            if (key == "cull" && value.is_string()) {
                std::string c = value.get<std::string>();
                if (c == "back")
                    m->cull = CullMode::Back;
                else if (c == "front")
                    m->cull = CullMode::Front;
                else if (c == "off")
                    m->cull = CullMode::Off;
                else
                    return fail("cull must be back, front or off");
            } else if (key == "vertexColors" && value.is_boolean()) {
                m->useVertexColors = value.get<bool>();
            } else if (key == "transparent" && value.is_boolean()) {
                m->transparent = value.get<bool>();
            } else if (key == "receiveShadows" && value.is_boolean()) {
                m->receiveShadows = value.get<bool>();
            } else if (key == "texture" && value.is_string()) {
                m->mainTexture = Texture::Load(value.get<std::string>());
            } else {
                return fail("unknown or mistyped option " + key);
            }
        }
    }
    return m;
}

std::shared_ptr<Material> Material::Load(std::string_view assetPath) {
    auto& cache = Cache();
    if (auto it = cache.find(assetPath); it != cache.end()) return it->second;
    std::string text;
    try {
        text = Assets::ReadText(assetPath);
    } catch (const std::exception& e) {
        Log::Error("Material " + std::string(assetPath) + " could not be read: " + e.what());
        return nullptr;
    }
    auto m = Parse(text, assetPath);
    if (m) cache.emplace(std::string(assetPath), m);
    return m;
}

// Materials already handed out live on through their shared pointers, but the next Load of the
// same path builds a separate object.
void Material::ClearCache() {
    Cache().clear();
}

} // namespace engine
