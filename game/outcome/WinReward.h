#pragma once
// What a won level pays, on the goal zone beside FinalSequence. The first piece of the structure
// ("OrbitObj") to enter the zone wins once: coins for the win and for every bomb left fly from that
// piece to the purse (the GUI manager's coin flight) and land in it through the game manager's
// GiveGold; the win panel says how many and lights one to three stars by the share of bombs left.
//
//   {"type": "WinReward", "coinsForWin": 10, "coinsPerBomb": 10, "rewardText": "Canvas/WinImage/Reward",
//    "stars": ["Canvas/WinImage/Star1", "Canvas/WinImage/Star2", "Canvas/WinImage/Star3"]}
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/sequence/Sequence.h"

#include <string>
#include <vector>

namespace engine {
class Image;
class Text;
} // namespace engine
class ObjectPlacement;

class WinReward : public engine::Component {
public:
    /// Coins for winning at all, and for each bomb not used.
    int coinsForWin = 10;
    int coinsPerBomb = 10;
    /// Coins flown per coin of the flight (the last one carries the rest); at most `maxCoinFlights` fly.
    int coinsPerFlight = 10;
    int maxCoinFlights = 6;
    /// The win panel's line ("+30 COINS") and its stars, lit from the first.
    engine::Ref<engine::Text> rewardText;
    std::vector<engine::Ref<engine::Image>> stars;
    /// Played through the sound manager as each coin lands (empty: nothing).
    std::string coinSound;

    /// Coins earned by wins in this run (for `--stats`).
    static inline int coinsWonThisRun = 0;

    /// Coins and stars for a win with `bombsLeft` of `bombsAtStart` bombs unused.
    int CoinsFor(int bombsLeft) const { return coinsForWin + coinsPerBomb * (bombsLeft > 0 ? bombsLeft : 0); }
    static int StarsFor(int bombsLeft, int bombsAtStart);

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

    void Reflect(engine::FieldVisitor& v);

private:
    engine::Sequence FlyCoins(engine::Vector3 from, int coins);

    engine::Ref<ObjectPlacement> placement;
    int bombsAtStart = 0;
    bool paid = false;
};
