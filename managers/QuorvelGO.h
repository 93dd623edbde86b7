#pragma once
// The start-up component of the Boot scene: starts the publisher's analytics SDK and, once the SDK
// reports that it is ready, loads the "MainMenu" scene, which brings the managers and the overlay.
#include "engine/core/Component.h"

class QuorvelGO : public engine::Component {
public:
    /// Registers the ready handler with the SDK and starts it.
    void Awake() override;
    /// The SDK is ready: on to the main menu.
    void OnQuorvelReady();
};
