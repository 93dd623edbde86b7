#pragma once
// What the player hears and reads for each act in a bomb level: a rising tone when the ring starts
// to fill on the structure, a thunk when the bomb goes in, a tick for each second of its countdown,
// and for a charge that filled off the structure a short line ("Hold on the structure") with a soft
// miss sound. Until the level's first bomb, a hint line and a pulsing marker over `hintPiece` show
// where to hold. Sounds are names in the sound manager's list (empty: none).
//
//   {"type": "PlayerFeedback", "hintText": "Canvas/Hint", "hintMarker": "HintMarker", "hintPiece": "Crate3",
//    "missText": "Canvas/Miss", "chargeSound": "ChargeTone", "plantSound": "PlantThunk",
//    "tickSound": "CountdownTick", "missSound": "MissSound"}
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

#include <string>

namespace engine {
class Text;
}
namespace Trelvik {
class Demo_Bomb;
}
class ObjectPlacement;

class PlayerFeedback : public engine::Component {
public:
    /// Shown until the first bomb of the level is planted; the marker pulses over `hintPiece`.
    engine::Ref<engine::Text> hintText;
    engine::Ref<engine::GameObject> hintMarker;
    engine::Ref<engine::GameObject> hintPiece;
    /// Pulses per second of the marker, and how much it grows at the top of a pulse.
    float pulseRate = 1.5f;
    float pulseGrowth = 0.25f;
    /// Shown for `missSeconds` after a charge filled off the structure.
    engine::Ref<engine::Text> missText;
    float missSeconds = 1.5f;
    std::string chargeSound;
    std::string plantSound;
    std::string tickSound;
    std::string missSound;

    void Start() override;
    void Update() override;

    void Reflect(engine::FieldVisitor& v);

private:
    void Play(const std::string& sound, engine::Vector3 at) const;
    void PlaceMarker();

    engine::Ref<ObjectPlacement> placement;
    engine::Ref<Trelvik::Demo_Bomb> bomb;
    int bombsSeen = 0;
    int missesSeen = 0;
    int lastCharge = 0;
    int lastTick = -1;
    float missShownFor = -1.0f;
    float pulseClock = 0.0f;
    engine::Vector3 markerScale{1.0f};
};
