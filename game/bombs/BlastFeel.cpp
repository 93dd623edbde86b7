#include "game/bombs/BlastFeel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/bombs/Demo_Bomb.h"
#include "game/camera/CameraShake.h"

void BlastFeel::OnDisable() {
    if (!armed) return;
    armed = false;
    const auto* bomb = GetComponent<Trelvik::Demo_Bomb>();
    if (bomb) CameraShake::Blast(transform().position(), bomb->radius * shakeScale);
}
