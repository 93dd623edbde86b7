/*
 * Fills the registry that ties each component type to the text name scenes use for it, and a few
 * member functions to the method names buttons may call. RegisterComponents is the way in: it
 * takes the engine's own types first, then the game's, and hands the managers to RegisterManagers
 * on the way. Run calls it before it loads the first scene, because that scene may already name
 * these types. A new component needs its header included and a line here.
 */
#include "app/ComponentRegistration.h"

#include "audio/ParticleManager.h"
#include "audio/SoundManager.h"
#include "audio/kit/SoundManager.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/EngineComponents.h"
#include "game/showcase/AudioShowcase.h"
// Gameplay: bombs, the ring and overlay, the camera.
#include "game/bombs/BasicTimer.h"
#include "game/bombs/BombPulse.h"
#include "game/bombs/CrushZone.h"
#include "game/bombs/Demo_Bomb.h"
#include "game/bombs/MainCanvas.h"
#include "game/bombs/BlastFeel.h"
#include "game/bombs/LandingDust.h"
#include "game/bombs/ObjectPlacement.h"
#include "game/bombs/PlayerFeedback.h"
#include "game/camera/CameraMovement.h"
#include "game/camera/CameraShake.h"
#include "game/camera/DragAndDrop.h"
#include "game/camera/SnapController.h"
#include "game/demo/Demo_Weapon.h"
#include "game/demo/Movement.h"
#include "game/outcome/DestroyZone.h"
#include "game/outcome/FinalSequence.h"
#include "game/outcome/FinishPoint.h"
#include "game/outcome/LoseCountdown.h"
#include "game/outcome/NextLevelButton.h"
#include "game/outcome/WinReward.h"
#include "game/ui/MobileUtilsScript.h"
#include "game/ui/UIFill.h"
#include "managers/GUI/Components/JoystickDisplay.h"
#include "managers/GUI/Components/PaintBar.h"
#include "managers/GUI/GuiManager.h"
#include "managers/GUI/Views/LoadingScreen.h"
#include "managers/GUI/Views/WinScreen.h"
#include "managers/Game/GameManager.h"
#include "managers/Level/LevelManager.h"
#include "managers/Lighting/LightingManager.h"
#include "managers/QuorvelGO.h"
#include "game/showcase/DestructionShowcase.h"
#include "voxel/VoxelObject.h"
#include "voxel/destruction/VoxelCollider.h"

namespace demolition {

namespace {
/// The managers, the bootstrap and the overlay's views, with the methods buttons may call.
void RegisterManagers() {
    using namespace Brindle::Managers;
    using engine::ComponentRegistry;
    // The text is typed by hand, not derived from the class, so renaming or moving a class leaves
    // the name that scenes use as it was. Change a string only together with the scenes that hold
    // it.
    ComponentRegistry::Register<QuorvelGO>("QuorvelGO");
    // The using directive shortens the C++ side alone: Game::GameManager is
    // Brindle::Managers::Game::GameManager, and the string spells that out in full.
    ComponentRegistry::Register<Game::GameManager>("Brindle::Managers::Game::GameManager");
    ComponentRegistry::Register<Lighting::LightingManager>("Brindle::Managers::Lighting::LightingManager");
    ComponentRegistry::Register<Level::LevelManager>("Brindle::Managers::Level::LevelManager");
    ComponentRegistry::Register<GUI::GuiManager>("Brindle::Managers::GUI::GuiManager");
    ComponentRegistry::Register<GUI::Views::LoadingScreen>("Brindle::Managers::GUI::Views::LoadingScreen");
    ComponentRegistry::Register<GUI::Components::JoystickDisplay>(
        "Brindle::Managers::GUI::Components::JoystickDisplay");
    ComponentRegistry::Register<GUI::Components::PaintBar>("Brindle::Managers::GUI::Components::PaintBar");
    // Gui is a different namespace from the GUI of the lines above, as C++ names are
    // case-sensitive. The string keeps the same casing, so neither can be changed to GUI for
    // neatness.
    ComponentRegistry::Register<Gui::Views::WinScreen>("Brindle::Managers::Gui::Views::WinScreen");
    // A method name goes with the type in the template argument: OnClickButton is registered here
    // for GuiManager and again in RegisterComponents for NextLevelButton.
    ComponentRegistry::RegisterMethod<GUI::GuiManager>("OnClickButton", &GUI::GuiManager::OnClickButton);
    // The pointer decides what runs and the string what it is called by. Renaming the member stops
    // the build here, but a mistyped string still compiles.
    ComponentRegistry::RegisterMethod<Level::LevelManager>("LoadNextLevel",
                                                           &Level::LevelManager::LoadNextLevel);
    ComponentRegistry::RegisterMethod<Level::LevelManager>("ReloadCurrentLevel",
                                                           &Level::LevelManager::ReloadCurrentLevel);
}
} // namespace

void RegisterComponents() {
    engine::RegisterEngineComponents();
    engine::ComponentRegistry::Register<Trelvik::VoxelObject>("Trelvik::VoxelObject");
    // Two classes share the short name SoundManager. The Trelvik:: prefix tells them apart in both
    // the type and the string; without it in the string, both would be registered under one name.
    engine::ComponentRegistry::Register<Trelvik::SoundManager>("Trelvik::SoundManager");
    engine::ComponentRegistry::Register<SoundManager>("SoundManager");
    engine::ComponentRegistry::Register<ParticleManager>("ParticleManager");
    engine::ComponentRegistry::Register<AudioShowcase>("AudioShowcase");
    // Keeping the managers in their own function confines its using directive, so the unqualified
    // names here are not looked up in Brindle::Managers.
    RegisterManagers();
    engine::ComponentRegistry::Register<DestructionShowcase>("DestructionShowcase");
    engine::ComponentRegistry::Register<Trelvik::VoxelCollider>("Trelvik::VoxelCollider");
    // Gameplay.
    engine::ComponentRegistry::Register<ObjectPlacement>("ObjectPlacement");
    engine::ComponentRegistry::Register<PlayerFeedback>("PlayerFeedback");
    engine::ComponentRegistry::Register<BlastFeel>("BlastFeel");
    engine::ComponentRegistry::Register<LandingDust>("LandingDust");
    engine::ComponentRegistry::Register<UIFill>("UIFill");
    engine::ComponentRegistry::Register<MainCanvas>("MainCanvas");
    engine::ComponentRegistry::Register<BombPulse>("BombPulse");
    engine::ComponentRegistry::Register<CrushZone>("CrushZone");
    // The prefix follows the class's namespace, not its header's folder: BasicTimer also comes
    // from game/bombs and has none.
    engine::ComponentRegistry::Register<Trelvik::Demo_Bomb>("Trelvik::Demo_Bomb");
    engine::ComponentRegistry::Register<BasicTimer>("BasicTimer");
    engine::ComponentRegistry::Register<Trelvik::Demo_Weapon>("Trelvik::Demo_Weapon");
    engine::ComponentRegistry::Register<Trelvik::Movement>("Trelvik::Movement");
    engine::ComponentRegistry::Register<CameraMovement>("CameraMovement");
    engine::ComponentRegistry::Register<CameraShake>("CameraShake");
    engine::ComponentRegistry::Register<DragAndDrop>("DragAndDrop");
    engine::ComponentRegistry::Register<SnapController>("SnapController");
    engine::ComponentRegistry::Register<MobileUtilsScript>("MobileUtilsScript");
    engine::ComponentRegistry::Register<FinalSequence>("FinalSequence");
    engine::ComponentRegistry::Register<WinReward>("WinReward");
    engine::ComponentRegistry::Register<LoseCountdown>("LoseCountdown");
    engine::ComponentRegistry::Register<FinishPoint>("FinishPoint");
    engine::ComponentRegistry::Register<DestroyZone>("DestroyZone");
    engine::ComponentRegistry::Register<NextLevelButton>("NextLevelButton");
    // TryAgainButton is a method of FinalSequence, while NextLevelButton is a component type with
    // a method of its own.
    engine::ComponentRegistry::RegisterMethod<FinalSequence>("TryAgainButton", &FinalSequence::TryAgainButton);
    engine::ComponentRegistry::RegisterMethod<NextLevelButton>("OnClickButton", &NextLevelButton::OnClickButton);
}

} // namespace demolition
