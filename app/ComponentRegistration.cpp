#include "app/ComponentRegistration.h"

#include "audio/ParticleManager.h"
#include "audio/SoundManager.h"
#include "audio/kit/SoundManager.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/EngineComponents.h"
#include "game/showcase/AudioShowcase.h"
#include "game/showcase/DestructionShowcase.h"
#include "voxel/VoxelObject.h"
#include "voxel/destruction/VoxelCollider.h"

namespace demolition {

void RegisterComponents() {
    engine::RegisterEngineComponents();
    engine::ComponentRegistry::Register<Trelvik::VoxelObject>("Trelvik::VoxelObject");
    engine::ComponentRegistry::Register<Trelvik::SoundManager>("Trelvik::SoundManager");
    engine::ComponentRegistry::Register<SoundManager>("SoundManager");
    engine::ComponentRegistry::Register<ParticleManager>("ParticleManager");
    engine::ComponentRegistry::Register<AudioShowcase>("AudioShowcase");
    engine::ComponentRegistry::Register<DestructionShowcase>("DestructionShowcase");
    engine::ComponentRegistry::Register<Trelvik::VoxelCollider>("Trelvik::VoxelCollider");
}

} // namespace demolition
