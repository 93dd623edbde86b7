/*
 * Spends the armed flag on one disable, then sizes both effect and shake from the sibling bomb's
 * radius.
 */
#include "game/bombs/BlastFeel.h"

#include "audio/ParticleManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/bombs/Demo_Bomb.h"
#include "game/camera/CameraShake.h"

void BlastFeel::OnDisable() {
    if (!armed) return;
    // Cleared before the early returns, so another disable does nothing until OnEnable arms it
    // again.
    armed = false;
    const auto* bomb = GetComponent<Trelvik::Demo_Bomb>();
    if (!bomb) return;
    const engine::Vector3 at = transform().position();
    // Keeps the divisor above zero; radius 12 over reference 8 plays at 1.5.
    if (!effect.empty() && referenceRadius > 0.0f)
        if (ParticleManager* particles = ParticleManager::Instance.Get())
            particles->PlayParticleScaled(effect, at, bomb->radius / referenceRadius);
    CameraShake::Blast(at, bomb->radius * shakeScale);
}
