/*
 * One static list behind Current() holds the running frame's sections: Add sums into it, and
 * BeginFrame and SetEnabled empty it.
 */
#include "engine/profile/FrameProfile.h"

#include <cstring>

namespace engine {

namespace {
std::vector<FrameProfile::Section>& Current() {
    static std::vector<FrameProfile::Section> sections;
    return sections;
}
} // namespace

void FrameProfile::SetEnabled(bool on) {
    enabled = on;
    Current().clear();
    if (on) Current().reserve(16);
}

void FrameProfile::BeginFrame() {
    Current().clear();
}

void FrameProfile::Add(const char* name, double seconds) {
    // Equal text at different addresses still merges: adding 0.002 and then 0.003 leaves one
    // section of 0.005.
    for (Section& s : Current())
        if (s.name == name || std::strcmp(s.name, name) == 0) {
            s.seconds += seconds;
            return;
        }
    Current().push_back({name, seconds});
}

const std::vector<FrameProfile::Section>& FrameProfile::Sections() {
    return Current();
}

} // namespace engine
