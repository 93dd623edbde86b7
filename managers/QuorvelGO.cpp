#include "managers/QuorvelGO.h"

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/scene/SceneManager.h"
#include "engine/sdk/QuorvelSdk.h"

void QuorvelGO::Awake() {
    auto& sdk = engine::QuorvelSdk::Get();
    // The SDK outlives this component; the handler checks that the component is still there.
    sdk.AddReadyListener([self = engine::Ref<QuorvelGO>(this)] {
        if (self) self->OnQuorvelReady();
    });
    sdk.Start();
}

void QuorvelGO::OnQuorvelReady() {
    engine::Log::Info("       QUORVEL READY   ", this);
    engine::SceneManager::LoadScene("MainMenu");
}
