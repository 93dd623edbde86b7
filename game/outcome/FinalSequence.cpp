#include "game/outcome/FinalSequence.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "game/bombs/ObjectPlacement.h"
#include "managers/Level/LevelManager.h"

using Brindle::Managers::BaseManager;
using Brindle::Managers::Level::LevelManager;

void FinalSequence::Reflect(engine::FieldVisitor& v) {
    v.Field("objectPlacement", objectPlacement);
    v.Field("winFlag", winFlag);
    v.Field("winImg", winImg);
    v.Field("loseImg", loseImg);
}

void FinalSequence::Validate(engine::ValidationReport& report) const {
    using R = engine::ValidationReport;
    const engine::BoxCollider* zone = nullptr;
    for (auto* box : gameObject().GetComponents<engine::BoxCollider>())
        if (box->isTrigger()) zone = box;
    if (!zone) {
        report.Warn("gameObject", "the goal zone has no trigger box collider, so no piece can enter it");
        return;
    }
    const glm::vec3 size = zone->size() * gameObject().transform().lossyScale();
    static constexpr const char* axes[] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis)
        if (!(size[axis] > 0.0f))
            report.Warn(std::string("size.") + axes[axis],
                        R::Value(size[axis]) +
                            ": the goal zone (trigger box size times the object's scale) needs "
                            "a positive size on every axis");
}

void FinalSequence::Start() {
    objectPlacement = engine::FindObjectOfType<ObjectPlacement>();
}

void FinalSequence::Update() {
    if (objectPlacement && objectPlacement->loseSequenceFlag && !winFlag) {
        winFlag = true;
        StartSequence(LoseSequence());
    }
}

void FinalSequence::OnTriggerEnter(engine::Collider& other) {
    // Not guarded by winFlag: each piece that arrives starts a win of its own.
    if (!other.gameObject().CompareTag("OrbitObj")) return;
    winFlag = true;
    StartSequence(WinSequence());
}

engine::Sequence FinalSequence::LoseSequence() {
    co_await engine::WaitSeconds(LoseDelay);
    if (loseImg) loseImg->SetActive(true);
}

engine::Sequence FinalSequence::WinSequence() {
    co_await engine::WaitSeconds(WinImageDelay);
    if (winImg) winImg->SetActive(true);
    co_await engine::WaitSeconds(NextLevelDelay);
    if (auto* levels = BaseManager<LevelManager>::Instance()) levels->LoadNextLevel();
}

void FinalSequence::TryAgainButton() {
    if (auto* levels = BaseManager<LevelManager>::Instance()) levels->ReloadCurrentLevel();
}
