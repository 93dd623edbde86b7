/*
 * Turns the first structure piece that enters into a payout. Start records how many bombs the
 * level began with; on entry the current count is read again, and the two give the coins and the
 * stars. The panel is updated at once, while the purse is filled gradually by a sequence of coin
 * flights, each adding its own share on landing.
 */
#include "game/outcome/WinReward.h"

#include "audio/SoundManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/bombs/ObjectPlacement.h"
#include "managers/GUI/GuiManager.h"
#include "managers/Game/GameManager.h"

#include <algorithm>
#include <string>

using Brindle::Managers::BaseManager;
using Brindle::Managers::Game::GameManager;
using Brindle::Managers::GUI::GuiManager;

namespace {
// Lit and unlit stars on the win panel.
const engine::Color StarLit{1.0f, 0.82f, 0.2f, 1.0f};
const engine::Color StarUnlit{0.25f, 0.25f, 0.3f, 0.6f};
} // namespace

void WinReward::Reflect(engine::FieldVisitor& v) {
    v.Field("coinsForWin", coinsForWin);
    v.Field("coinsPerBomb", coinsPerBomb);
    v.Field("coinsPerFlight", coinsPerFlight);
    v.Field("maxCoinFlights", maxCoinFlights);
    v.Field("rewardText", rewardText);
    v.Field("stars", stars);
    v.Field("coinSound", coinSound);
}

int WinReward::StarsFor(int bombsLeft, int bombsAtStart) {
    // With 5 bombs at the start, 3 left give 6 >= 5 and three stars, 2 left give 4 and two stars,
    // none left gives one. An unknown starting count also gives one.
    if (bombsAtStart <= 0 || bombsLeft <= 0) return 1;
    return 2 * bombsLeft >= bombsAtStart ? 3 : 2;
}

void WinReward::Start() {
    placement = engine::FindObjectOfType<ObjectPlacement>();
    // Kept now because the same counter is read at the win as the bombs left.
    bombsAtStart = placement ? placement->bombCount : 0;
}

void WinReward::OnTriggerEnter(engine::Collider& other) {
    if (paid || !other.gameObject().CompareTag("OrbitObj")) return;
    paid = true;
    const int bombsLeft = placement ? placement->bombCount : 0;
    const int coins = CoinsFor(bombsLeft);
    // Counted before the flights start, so it includes wins for which there is no purse.
    coinsWonThisRun += coins;
    if (rewardText) rewardText->SetText("+" + std::to_string(coins) + " COINS");
    const int lit = StarsFor(bombsLeft, bombsAtStart);
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (stars[i]) stars[i]->color = static_cast<int>(i) < lit ? StarLit : StarUnlit;
    StartSequence(FlyCoins(other.transform().position(), coins));
}

engine::Sequence WinReward::FlyCoins(engine::Vector3 from, int coins) {
    // Without the menu's managers (a level played on its own) there is no purse to pay into.
    if (!BaseManager<GameManager>::Find() || !BaseManager<GuiManager>::Find()) co_return;
    const int perFlight = std::max(1, coinsPerFlight);
    // Rounds up, then caps. 35 coins at 10 per flight make 4 flights of 10, 10, 10 and 5; 100
    // coins are capped at 6 flights, five of 10 and a last one of 50. Zero coins still make one
    // flight.
    int flights = std::clamp((coins + perFlight - 1) / perFlight, 1, std::max(1, maxCoinFlights));
    int left = coins;
    while (flights > 0) {
        const int carried = flights == 1 ? left : std::min(left, perFlight);
        left -= carried;
        --flights;
        // The flight runs on the GUI manager, which outlives this level; the landing asks for the
        // managers again rather than holding on to them.
        if (auto* gui = BaseManager<GuiManager>::Find())
            gui->StartCoinMove(from, [carried, sound = coinSound] {
                // Runs at landing, so it uses only the captured amount and sound, not this
                // component.
                auto* game = BaseManager<GameManager>::Find();
                if (!game) return;
                game->GiveGold(carried);
                if (!sound.empty() && SoundManager::Instance)
                    SoundManager::Instance->PlaySound(sound, SoundManager::Instance->transform().position(),
                                                      nullptr);
                if (auto* gui = BaseManager<GuiManager>::Find(); gui && gui->gemText)
                    gui->gemText->SetText(std::to_string(game->GetPlayerGold()));
            });
        // Staggers the flights so the coins leave one after another.
        co_await engine::WaitSeconds(0.12f);
    }
}
