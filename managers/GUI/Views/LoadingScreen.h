#pragma once
// The loading screen: a bar and a "Loading... 42%" text. While it is shown it follows the scene
// load on its way, showing its real progress, and it hides itself once the new scene is active (or
// when no load is on its way), so it never covers a level being played.
//
//   if (auto* gui = BaseManager<GuiManager>::Instance()) gui->ShowLoadingScreen(true);
//   loadingScreen.SetProgress(42.5f);          // bar at 42.5 of 100, text "Loading... 42%"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Ref.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <string>

namespace Brindle::Managers::GUI::Views {

class LoadingScreen : public engine::Component {
public:
    /// Shows `progress` percent: clamped to 0..100 on the bar, rounded (halves to even) in the text.
    void SetProgress(float progress);

    void Update() override;

    void Reflect(engine::FieldVisitor& v) {
        v.Field("progressBar", progressBar);
        v.Field("progressText", progressText);
        v.Field("progressTextTemplate", progressTextTemplate);
    }

private:
    /// Shows the progress (a range of 0 to 100 fits SetProgress).
    engine::Ref<engine::Slider> progressBar;
    /// Shows the template and the percentage.
    engine::Ref<engine::Text> progressText;
    /// First part of the text.
    std::string progressTextTemplate = "Loading...";
};

} // namespace Brindle::Managers::GUI::Views
