/*
 * Turns mixer JSON into groups kept in one flat vector and answers name and volume queries on
 * them. Load fetches the text and passes it to Parse, which returns either a fully checked mixer
 * or null. Group handles, parent links and exposed parameters all refer to a group by its index,
 * so they hold only as long as the group list keeps its order after Parse. SetFloat changes a
 * stored volume, and GroupGain reads it afresh on every call.
 */
#include "engine/audio/AudioMixer.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

namespace {

const std::string emptyName;

/// Linear gain of a volume in decibels; the floor of the range means off.
float DbToGain(float db) {
    // The formula would still give 0.0001 at −80 dB, so the floor is turned into a true zero.
    if (db <= AudioMixer::MinVolumeDb) return 0.0f;
    // 0 dB gives 1, −20 dB gives 0.1 and 20 dB gives 10.
    return std::pow(10.0f, db / 20.0f);
}

// Weak pointers let a mixer die with its last user; the expired entry stays until a later Load of
// that path replaces it. std::less<> allows lookup by string_view without building a string.
std::map<std::string, std::weak_ptr<AudioMixer>, std::less<>>& Cache() {
    static std::map<std::string, std::weak_ptr<AudioMixer>, std::less<>> cache;
    return cache;
}

} // namespace

const std::string& AudioMixerGroup::name() const {
    return owner ? owner->GroupName(index) : emptyName;
}

float AudioMixerGroup::Gain() const {
    return owner ? owner->GroupGain(index) : 1.0f;
}

std::shared_ptr<AudioMixer> AudioMixer::Load(std::string_view path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end())
        if (auto mixer = it->second.lock()) return mixer;
    std::string text;
    try {
        text = Assets::ReadText(path);
    } catch (const std::exception& e) {
        Log::Error("Audio mixer " + std::string(path) + " cannot be loaded: " + e.what());
        return nullptr;
    }
    auto mixer = Parse(std::string(path), text);
    // Only a successful parse is stored, so after a failure the next Load reads the file again.
    if (mixer) cache[std::string(path)] = mixer;
    return mixer;
}

std::shared_ptr<AudioMixer> AudioMixer::Parse(std::string name, std::string_view json) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AudioMixer> {
        Log::Error("Audio mixer " + name + ": " + why);
        return nullptr;
    };
    // With exceptions turned off, bad syntax comes back as a discarded value, which the next check
    // catches.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
    auto mixer = std::make_shared<AudioMixer>();
    mixer->mixerName = name;

    const auto groupsIt = doc.find("groups");
    if (groupsIt == doc.end() || !groupsIt->is_array() || groupsIt->empty())
        return fail("\"groups\" must be a non-empty array");
    for (std::size_t i = 0; i < groupsIt->size(); ++i) {
        const auto& g = (*groupsIt)[i];
        const std::string where = "group " + std::to_string(i);
        if (!g.is_object() || !g.contains("name") || !g["name"].is_string())
            return fail(where + " needs a \"name\" string");
        Group group;
        group.name = g["name"].get<std::string>();
        if (g.contains("volume")) {
            if (!g["volume"].is_number())
                return fail("group " + group.name + ": \"volume\" must be a number");
            group.volumeDb = std::clamp(g["volume"].get<float>(), MinVolumeDb, MaxVolumeDb);
        }
        if (g.contains("parent")) {
            if (!g["parent"].is_string())
                return fail("group " + group.name + ": \"parent\" must be a string");
            const std::string parent = g["parent"].get<std::string>();
            // Parents come first, which also rules out cycles.
            auto it = std::find_if(mixer->groups.begin(), mixer->groups.end(),
                                   [&](const Group& p) { return p.name == parent; });
            if (it == mixer->groups.end())
                return fail("group " + group.name + ": parent \"" + parent + "\" must be listed before it");
            // The group itself is not in the vector yet, so a parent's index is lower than its
            // child's: Master at 0, then Music at 1 with parent 0. GroupGain needs this to reach
            // an end.
            group.parent = static_cast<int>(it - mixer->groups.begin());
        }
        mixer->groups.push_back(std::move(group));
    }

    if (auto paramsIt = doc.find("exposedParameters"); paramsIt != doc.end()) {
        if (!paramsIt->is_array()) return fail("\"exposedParameters\" must be an array");
        for (const auto& p : *paramsIt) {
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("group") ||
                !p["group"].is_string())
                return fail("every exposed parameter needs \"name\" and \"group\" strings");
            Parameter param{p["name"].get<std::string>(), -1};
            const std::string groupName = p["group"].get<std::string>();
            // A miss returns an empty handle, whose Index() is -1. FindGroup uses
            // shared_from_this, which works here because the mixer was created with make_shared.
            param.group = mixer->FindGroup(groupName).Index();
            if (param.group < 0) return fail("parameter " + param.name + ": no group \"" + groupName + "\"");
            for (const auto& existing : mixer->parameters)
                if (existing.name == param.name) return fail("parameter " + param.name + " is exposed twice");
            mixer->parameters.push_back(std::move(param));
        }
    }
    return mixer;
}

AudioMixerGroup AudioMixer::FindGroup(std::string_view groupName) {
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name == groupName) return AudioMixerGroup(shared_from_this(), static_cast<int>(i));
    return {};
}

std::vector<AudioMixerGroup> AudioMixer::Groups() {
    std::vector<AudioMixerGroup> out;
    for (std::size_t i = 0; i < groups.size(); ++i) out.emplace_back(shared_from_this(), static_cast<int>(i));
    return out;
}

bool AudioMixer::SetFloat(std::string_view parameter, float valueDb) {
    // NaN would pass through std::clamp unchanged, because every comparison with it is false.
    if (std::isnan(valueDb)) return false;
    for (const auto& p : parameters) {
        if (p.name != parameter) continue;
        // Parse has checked this index. Two parameters may name the same group, and then the last
        // write wins.
        groups[static_cast<std::size_t>(p.group)].volumeDb = std::clamp(valueDb, MinVolumeDb, MaxVolumeDb);
        return true;
    }
    return false;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& valueDb) const {
    for (const auto& p : parameters) {
        if (p.name != parameter) continue;
        valueDb = groups[static_cast<std::size_t>(p.group)].volumeDb;
        return true;
    }
    return false;
}

const std::string& AudioMixer::GroupName(int index) const {
    if (index < 0 || index >= static_cast<int>(groups.size())) return emptyName;
    return groups[static_cast<std::size_t>(index)].name;
}

// Follows the parent links up to -1, multiplying as it goes: Music at −20 dB under Master at −20
// dB gives 0.1 × 0.1 = 0.01. One silent ancestor makes the result 0, and an index out of range
// skips the loop and gives 1.
float AudioMixer::GroupGain(int index) const {
    float gain = 1.0f;
    for (int i = index; i >= 0 && i < static_cast<int>(groups.size());
         i = groups[static_cast<std::size_t>(i)].parent)
        gain *= DbToGain(groups[static_cast<std::size_t>(i)].volumeDb);
    return gain;
}

} // namespace engine
