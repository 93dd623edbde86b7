#pragma once
// Writes the whole seconds left on a bomb's countdown into a label, every frame ("3" for 3.7).
//
//   {"type": "BasicTimer", "demo_bomb": "Bomb", "counterText": "Bomb/Counter/Label"}
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"

#include <string>

namespace Trelvik {
class Demo_Bomb;
}

class BasicTimer : public engine::Component {
public:
    /// The bomb whose countdown is shown (the Demo_Bomb on that component's object is read).
    engine::Ref<Trelvik::Demo_Bomb> demo_bomb;
    /// The label that shows it.
    engine::Ref<engine::Text> counterText;
    /// The value last written to the label.
    float counterNum = 0.0f;

    void Update() override;

    /// The whole part of `seconds`, truncated towards zero; values no 32-bit integer holds (the
    /// infinities, NaN) give -2147483648, as a float.
    static float WholeSeconds(float seconds);
    /// `value` in the general number format: whole values without a decimal point, at most seven
    /// significant digits, very large or small ones in exponent form ("-2.147484E+09").
    static std::string GeneralFormat(float value);

    void Reflect(engine::FieldVisitor& v);
};
