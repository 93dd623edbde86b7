/*
 * Objects entering the trigger are told apart by name alone: the character is left in place and
 * causes a level reload, and other objects are destroyed.
 */
#include "game/outcome/DestroyZone.h"

#include "audio/SoundManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "managers/Level/LevelManager.h"

using Brindle::Managers::BaseManager;
using Brindle::Managers::Level::LevelManager;

void DestroyZone::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& fallen = other.gameObject();
    if (fallen.GetName() != "Character") {
        engine::Destroy(&fallen);
        return;
    }
    // Sound and reload are checked separately, so a missing sound manager does not prevent the
    // restart.
    if (SoundManager* sounds = SoundManager::Instance.Get()) sounds->PlaySound("RestartLevelSound", transform().position(), nullptr);
    if (auto* levels = BaseManager<LevelManager>::Instance()) levels->ReloadCurrentLevel();
}
