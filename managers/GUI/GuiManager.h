#pragma once
// The game's overlay: the loading screen, the win screen with its next-level button, the purse
// label, the coin that flies from the world into the purse, and two widgets for other code (the
// on-screen joystick and the eased bar).
//
//   if (auto* gui = Brindle::Managers::BaseManager<GuiManager>::Instance()) {
//       gui->WinScreen();                                       // a piece reached the goal
//       gui->StartCoinMove(piece.position(), [] { ... });       // the coin lands in the purse
//   }
// Keep the overlay's objects below the GUI manager's object: the manager survives scene loads and
// takes its children along.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/scene/PrefabRef.h"
#include "engine/sequence/Sequence.h"
#include "engine/ui/Text.h"
#include "managers/BaseManager.h"
#include "managers/GUI/Components/JoystickDisplay.h"
#include "managers/GUI/Components/PaintBar.h"
#include "managers/GUI/Views/LoadingScreen.h"

#include <functional>

namespace Brindle::Managers::GUI {

class GuiManager : public BaseManager<GuiManager> {
public:
    /// Coin flights per second (a flight takes 1 / speed seconds).
    float speed = 1.0f;
    /// The screen element the coin flies to (its transform holds its screen point).
    engine::Ref<engine::GameObject> target;
    /// Copied for each coin flight.
    engine::PrefabRef coinPrefab;
    /// Turns the target's screen point into a world point; the main camera when not set.
    engine::Ref<engine::Camera> cam;
    /// Shows the purse.
    engine::Ref<engine::Text> gemText;
    /// The win screen.
    engine::Ref<engine::GameObject> winScreenUI;

    /// Shows or hides the loading screen with its progress at 0; null (after an error) without one.
    Views::LoadingScreen* ShowLoadingScreen(bool state);
    /// Shows the win screen.
    void WinScreen();
    /// The win screen's next-level button: loads the next level, hides the win screen and shows
    /// the loading screen. The time scale is left as it is.
    void OnClickButton();
    /// Flies a copy of the coin template from world point `_initial` to the purse; `onComplate`
    /// runs when it arrives.
    void StartCoinMove(engine::Vector3 _initial, std::function<void()> onComplate);
    /// The flight of `obj` from `startPos` to `endPos` at `speed`, then `onComplate` and the
    /// removal of `obj`; run it with StartSequence.
    engine::Sequence MoveCoin(engine::Ref<engine::GameObject> obj, engine::Vector3 startPos,
                              engine::Vector3 endPos, std::function<void()> onComplate);
    Components::JoystickDisplay* GetJoystickDisplay() const { return joystickDisplay.Get(); }
    /// The eased bar (spelled as the game has always called it).
    Components::PaintBar* GetPainBar() const { return paintBar.Get(); }

    void Start() override;

    void Reflect(engine::FieldVisitor& v) {
        v.Field("loadingScreen", loadingScreen);
        v.Field("joystickDisplay", joystickDisplay);
        v.Field("paintBar", paintBar);
        v.Field("speed", speed);
        v.Field("target", target);
        v.Field("coinPrefab", coinPrefab);
        v.Field("cam", cam);
        v.Field("gemText", gemText);
        v.Field("winScreenUI", winScreenUI);
    }

protected:
    void Initialize() override {}

private:
    /// `cam`, or the main camera of the scene being played when `cam` is unset or gone with its scene.
    engine::Camera* FlightCamera();

    engine::Ref<Views::LoadingScreen> loadingScreen;
    engine::Ref<Components::JoystickDisplay> joystickDisplay;
    engine::Ref<Components::PaintBar> paintBar;
};

} // namespace Brindle::Managers::GUI
