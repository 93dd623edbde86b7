#pragma once
// The base of the game's managers: components that exist once per run and survive scene loads.
// The first manager of a type to be created registers itself and keeps its object across scene
// loads; a later copy (a scene that brings its own) logs an error and removes its object. Game
// code reaches a manager through Instance(), which is null (after one error line) when none is
// registered, so every caller checks it:
//
//   class LevelManager : public Brindle::Managers::BaseManager<LevelManager> {
//   protected:
//       void Initialize() override {}
//   };
//   if (auto* levels = Brindle::Managers::BaseManager<LevelManager>::Instance()) levels->LoadNextLevel();
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

#include <string>
#include <typeinfo>

namespace Brindle::Managers {

/// The class name without its namespaces ("LevelManager"), as the managers' messages say it.
std::string ShortTypeName(const std::type_info& type);

template <class T> class BaseManager : public engine::Component {
public:
    /// The registered manager of type T. Null, after logging an error, when none is registered
    /// (none was created yet, or it has been destroyed).
    static T* Instance() {
        if (T* registered = _instance.Get()) return registered;
        engine::Log::Error("There is no " + ShortTypeName(typeid(T)) + " instance but is being accessed.");
        return nullptr;
    }
    /// The registered manager of type T, or null without a word (for code that may run without it).
    static T* Registered() { return _instance.Get(); }
    /// True once this manager has registered and initialised.
    bool IsReady() const { return isReady; }

    /// Registration: the first manager of its type registers and survives scene loads; a later one
    /// removes its own object.
    void Awake() final {
        const std::string name = ShortTypeName(typeid(T));
        if (!_instance) {
            _instance = GetComponent<T>();
            engine::DontDestroyOnLoad(gameObject());
            Initialize();
            isReady = true;
            engine::Log::Info(name + " is ready.", this);
            return;
        }
        engine::Log::Error("Duplicate " + name + " instance found, destroying.", this);
        // Removal waits for the end of the frame; until then the copy must not act (a second level
        // manager would start loading the first level again), so its object goes dark now.
        gameObject().SetActive(false);
        engine::Destroy(&gameObject());
    }
    /// Deregistration: only the registered manager clears the registration.
    void OnDestroy() final {
        if (_instance.Get() == static_cast<const engine::Component*>(this)) _instance.Reset();
    }

protected:
    /// The manager's own set-up, called once while it registers.
    virtual void Initialize() = 0;
    void SetReady(bool value) { isReady = value; }

private:
    static inline engine::Ref<T> _instance;
    bool isReady = false;
};

} // namespace Brindle::Managers
