#pragma once
// Where the machine player meets the game's level flow: the one place that knows the level list
// and how to open a level. Everything else the player does goes through the screen (injected
// pointer input, ray casts, what the UI shows).
//
//   autoplay::LevelSeam seam;
//   if (seam.Ready()) for (const std::string& scene : seam.Scenes()) ...
//   seam.Open(3);                      // the fourth level, the way the level manager opens it
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace autoplay {

class LevelSeam {
public:
    /// True once the level list is known (the level manager has registered itself).
    bool Ready() const;
    /// The level scenes in play order; empty before Ready.
    std::vector<std::string> Scenes() const;
    /// Index of `scene` in the list, if it is a level.
    std::optional<int> IndexOf(const std::string& scene) const;
    /// Starts loading level `index` as the level manager does when it moves on to it (the level
    /// events and the loading screen included). Without a level list it loads the scene directly.
    void Open(int index);
    /// Loads a scene that is not in the level list (a test level played on its own).
    static void OpenScene(const std::string& scene);

    /// Told of every opening (a level's index, or -1 and a scene's name), for recordings of a run.
    using OpenObserver = std::function<void(int level, const std::string& scene)>;
    static void SetOpenObserver(OpenObserver observer);
};

} // namespace autoplay
