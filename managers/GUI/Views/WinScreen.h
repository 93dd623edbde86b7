#pragma once
// Marks the win screen of the overlay (the win image and its next-level button). It carries no
// behaviour: the GUI manager shows it, its button hides it. Its namespace is spelled "Gui"; the
// file sits with the other views, since folders "GUI" and "Gui" side by side would clash on
// case-insensitive file systems.
#include "engine/core/Component.h"

namespace Brindle::Managers::Gui::Views {

class WinScreen : public engine::Component {};

} // namespace Brindle::Managers::Gui::Views
