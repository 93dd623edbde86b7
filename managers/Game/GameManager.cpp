#include "managers/Game/GameManager.h"

#include "audio/SoundManager.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/storage/StoredSettings.h"

#include <algorithm>
#include <limits>
#include <string>

namespace Brindle::Managers::Game {

void GameManager::GiveGold(std::int32_t amount) {
    // Widened so that a huge gift saturates instead of wrapping round to a negative purse.
    const std::int64_t sum = static_cast<std::int64_t>(_playerGem) + amount;
    SetPlayerGold(
        static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max())));
}

void GameManager::SetPlayerGold(std::int32_t value) {
    const std::int32_t oldValue = _playerGem;
    _playerGem = std::max(value, 0);
    OnPlayerGoldChangedEvent.Invoke(_playerGem, oldValue);
}

void GameManager::OnEnable() {
    if (storeSubscription == 0)
        storeSubscription = OnPlayerGoldChangedEvent.Subscribe(
            [this](std::int32_t gold, std::int32_t oldValue) { StorePurse(gold, oldValue); });
}

void GameManager::OnDisable() {
    OnPlayerGoldChangedEvent.Unsubscribe(storeSubscription);
    storeSubscription = 0;
}

void GameManager::StorePurse(std::int32_t gold, std::int32_t) {
    engine::StoredSettings::SetInt(PurseKey, gold);
}

std::int32_t GameManager::ReadStoredPurse() {
    if (engine::StoredSettings::HasKey(PurseKey) || !engine::StoredSettings::HasKey(LegacyPurseKey))
        return engine::StoredSettings::GetInt(PurseKey, 0);
    // Settings from an older version: the purse sits under the old key. Move it over, so that it
    // is read from the one key from now on and the old value can never come back.
    const std::int32_t gold = engine::StoredSettings::GetInt(LegacyPurseKey, 0);
    engine::StoredSettings::SetInt(PurseKey, std::max(gold, 0));
    engine::StoredSettings::DeleteKey(LegacyPurseKey);
    engine::Log::Info("Purse of " + std::to_string(gold) + " moved from \"" + std::string(LegacyPurseKey) +
                          "\" to \"" + std::string(PurseKey) + "\".",
                      this);
    return gold;
}

void GameManager::Start() {
    if (SoundManager::Instance)
        SoundManager::Instance->PlaySound("BackgroundMusic", transform().position(), nullptr);
    else
        engine::Log::Warning("There is no SoundManager: the background music does not play.", this);
    player = engine::GameObject::Find("Player");
    SetPlayerGold(ReadStoredPurse());
    engine::Log::Info("purse: " + std::to_string(_playerGem) + " coins stored", this);
}

} // namespace Brindle::Managers::Game
