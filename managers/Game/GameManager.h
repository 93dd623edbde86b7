#pragma once
// The player's purse: the gold collected so far, kept in the stored settings so that it survives a
// restart. Other code gives or takes gold and listens for changes:
//
//   if (auto* game = Brindle::Managers::BaseManager<GameManager>::Instance()) {
//       auto token = game->OnPlayerGoldChangedEvent.Subscribe([](int gold, int oldValue) { ... });
//       game->GiveGold(5);                  // never below 0: GiveGold(-10) on 4 leaves 0
//   }
// On its first frame it starts the "BackgroundMusic" and reads the stored purse, which it logs
// ("purse: N coins stored").
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Ref.h"
#include "managers/BaseManager.h"

#include <cstdint>
#include <string_view>

namespace Brindle::Managers::Game {

/// Called after a change of the purse with the new value and the value before it.
using OnPlayerGoldChanged = engine::Event<std::int32_t, std::int32_t>;

class GameManager : public BaseManager<GameManager> {
public:
    /// Stored-settings key of the purse.
    static constexpr std::string_view PurseKey = "playerGem";
    /// Key an older version of the game read the purse from; read once when PurseKey is absent.
    static constexpr std::string_view LegacyPurseKey = "playerGold";

    /// The scene object named "Player", found on the first frame (null when there is none).
    engine::Ref<engine::GameObject> player;
    /// The purse: the player's gold, never negative once set through the manager.
    std::int32_t _playerGem = 0;
    /// Raised after every change of the purse, also when the value stays the same.
    OnPlayerGoldChanged OnPlayerGoldChangedEvent;

    std::int32_t GetPlayerGold() const { return _playerGem; }
    /// Adds `amount` (negative takes gold away); the purse stays at 0 or more.
    void GiveGold(std::int32_t amount);

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void Reflect(engine::FieldVisitor& v) { v.Field("_playerGem", _playerGem); }

protected:
    void Initialize() override {}

private:
    void SetPlayerGold(std::int32_t value);
    /// Writes the purse to the stored settings.
    void StorePurse(std::int32_t gold, std::int32_t oldValue);
    /// The stored purse, moving an older "playerGold" value over to "playerGem" once.
    std::int32_t ReadStoredPurse();

    OnPlayerGoldChanged::Token storeSubscription = 0;
};

} // namespace Brindle::Managers::Game
