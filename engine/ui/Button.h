#pragma once
// A clickable UI element: a press and release of the primary pointer inside its rectangle calls
// every listener of `onClick`. Scene files name the calls as persistent targets (object path,
// component type, method), which the scene loader turns into listeners.
//
//   auto& next = object.AddComponent<engine::Button>();
//   next.onClick.AddListener([&gui] { gui.OnClickButton(); });
//   next.onClick.persistentCalls.push_back({"GuiManager", "Brindle::Managers::GUI::GuiManager",
//   "OnClickButton"});
#include "engine/core/Component.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

/// A method to call, as a scene file names it.
struct ButtonTarget {
    std::string objectPath; ///< scene path of the object ("Canvas/WinImage")
    std::string component;  ///< C++ type name of the component on it
    std::string method;     ///< method to call, taking no arguments
};

/// The listeners of a click.
class ClickEvent {
public:
    /// Adds a call made on every click.
    void AddListener(std::function<void()> listener) { listeners.push_back(std::move(listener)); }
    /// Drops the listeners added in code (persistent targets stay).
    void RemoveAllListeners() { listeners.clear(); }
    /// Calls every listener in the order they were added.
    void Invoke() const;

    std::vector<std::function<void()>> listeners; ///< calls made on a click
    std::vector<ButtonTarget> persistentCalls;    ///< what a scene file asked for, resolved by the loader
};

class Button : public Component {
public:
    ClickEvent onClick;       ///< called on every click
    bool interactable = true; ///< a non-interactable button ignores the pointer

    /// Clicks the button as if the pointer had (the UiService calls this).
    void Click();
};

} // namespace engine
