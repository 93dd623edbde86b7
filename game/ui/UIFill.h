#pragma once
// The charge ring: fills while the finger is held and shows where the bomb will go. While the
// finger is on the structure the ring stands half a unit off the surface under the finger, facing
// the camera; off the structure it keeps its last place. The first ring to start is the one in use
// (`Instance`); the bomb planting charges and empties it.
//
//   UIFill::Instance->Add(2);                       // charge by 2 (capped at maxValue)
//   UIFill::Instance->Deduct(UIFill::Instance->currentValue);   // empty it
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Image.h"

class UIFill : public engine::Component {
public:
    /// The ring in use: the first to start while no other is alive.
    static inline engine::Ref<UIFill> Instance;

    /// Charge at which a bomb is planted (at least 1).
    int maxValue = 0;
    /// The ring's fill; its fill amount shows the charge.
    engine::Ref<engine::Image> fill;
    /// The ring's outline.
    engine::Ref<engine::Image> outline;
    /// Current charge, 0..maxValue.
    int currentValue = 0;

    /// Charges by `i`, at most to maxValue, and shows it.
    void Add(int i);
    /// Discharges by `i`, at least to 0, and shows it.
    void Deduct(int i);

    void Start() override;
    void Update() override;

    void Reflect(engine::FieldVisitor& v);

private:
    void ShowFill();
    void SetRingVisible(bool visible);
};
