#pragma once
// The sounds of the player's acts in a level: the rising charge tone, the thunk of a planted bomb,
// the countdown tick, the soft miss, the win fanfare, the retry whoosh and the coin chime.
//
//   for (const ActSound& act : ActSounds()) act.make().WriteWav(folder / (act.name + ".wav"s));
#include "tools/sfx-gen/Synth.h"

#include <vector>

struct ActSound {
    const char* name;
    Synth (*make)();
};

/// Every act sound, in a fixed order.
const std::vector<ActSound>& ActSounds();
