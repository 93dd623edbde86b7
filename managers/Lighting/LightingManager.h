#pragma once
// The lighting manager: one per run like the other managers, so that the lighting of every level
// has one owner to grow into. Today it only registers and survives scene loads.
#include "managers/BaseManager.h"

namespace Brindle::Managers::Lighting {

class LightingManager : public BaseManager<LightingManager> {
protected:
    void Initialize() override {}
};

} // namespace Brindle::Managers::Lighting
