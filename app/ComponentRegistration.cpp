#include "app/ComponentRegistration.h"

#include "audio/ParticleManager.h"
#include "audio/SoundManager.h"
#include "audio/kit/SoundManager.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/EngineComponents.h"
#include "game/showcase/AudioShowcase.h"
// Gameplay: bombs, the ring and overlay, the camera.
#include "game/bombs/BombPulse.h"
#include "game/bombs/MainCanvas.h"
#include "game/bombs/ObjectPlacement.h"
#include "game/camera/CameraMovement.h"
#include "game/camera/DragAndDrop.h"
#include "game/camera/SnapController.h"
#include "game/ui/MobileUtilsScript.h"
#include "game/ui/UIFill.h"
#include "voxel/VoxelObject.h"

namespace demolition {

void RegisterComponents() {
    engine::RegisterEngineComponents();
    engine::ComponentRegistry::Register<Trelvik::VoxelObject>("Trelvik::VoxelObject");
    engine::ComponentRegistry::Register<Trelvik::SoundManager>("Trelvik::SoundManager");
    engine::ComponentRegistry::Register<SoundManager>("SoundManager");
    engine::ComponentRegistry::Register<ParticleManager>("ParticleManager");
    engine::ComponentRegistry::Register<AudioShowcase>("AudioShowcase");
    // Gameplay.
    engine::ComponentRegistry::Register<ObjectPlacement>("ObjectPlacement");
    engine::ComponentRegistry::Register<UIFill>("UIFill");
    engine::ComponentRegistry::Register<MainCanvas>("MainCanvas");
    engine::ComponentRegistry::Register<BombPulse>("BombPulse");
    engine::ComponentRegistry::Register<CameraMovement>("CameraMovement");
    engine::ComponentRegistry::Register<DragAndDrop>("DragAndDrop");
    engine::ComponentRegistry::Register<SnapController>("SnapController");
    engine::ComponentRegistry::Register<MobileUtilsScript>("MobileUtilsScript");
}

} // namespace demolition
