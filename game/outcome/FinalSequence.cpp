/*
 * Decides a level's outcome from two independent sources: Update polls the bomb placement's lose
 * flag, while OnTriggerEnter reacts to structure pieces. Both set winFlag and hand the waiting to
 * a sequence, but only Update tests it, so a win shuts out a later loss and a loss never shuts out
 * a later win. The time at which the loss began is kept apart, so that LoseSecondsLeft can be
 * asked at any moment. During the first frames Update also looks for a goal zone that already
 * overlaps the structure.
 */
#include "game/outcome/FinalSequence.h"

#include "audio/SoundManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "game/bombs/ObjectPlacement.h"
#include "managers/Level/LevelManager.h"

#include <algorithm>

using Brindle::Managers::BaseManager;
using Brindle::Managers::Level::LevelManager;

void FinalSequence::Reflect(engine::FieldVisitor& v) {
    v.Field("objectPlacement", objectPlacement);
    v.Field("winFlag", winFlag);
    v.Field("winImg", winImg);
    v.Field("loseImg", loseImg);
    v.Field("winOnce", winOnce);
    v.Field("retrySound", retrySound);
}

void FinalSequence::Validate(engine::ValidationReport& report) const {
    using R = engine::ValidationReport;
    // The loop does not stop at a match, so with several trigger boxes the last one is measured.
    const engine::BoxCollider* zone = nullptr;
    for (auto* box : gameObject().GetComponents<engine::BoxCollider>())
        if (box->isTrigger()) zone = box;
    if (!zone) {
        report.Warn("gameObject", "the goal zone has no trigger box collider, so no piece can enter it");
        return;
    }
    const glm::vec3 size = zone->size() * gameObject().transform().lossyScale();
    static constexpr const char* axes[] = {"x", "y", "z"};
    // The negated test also catches a NaN size, which `<= 0` would let through. A box of height 2
    // under a scale of -1 gives -2 and is reported for y alone.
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
    if (startCheckFramesLeft > 0) CheckStartOverlap();
    // The lose flag is read again in each frame, so winFlag must be set here or a new lose
    // sequence would start every frame.
    if (objectPlacement && objectPlacement->loseSequenceFlag && !winFlag) {
        winFlag = true;
        loseStartedAt = engine::Time::time;
        StartSequence(LoseSequence());
    }
}

namespace {
// Boxes that share more than a sliver (a zone laid beside the structure on the ground touches it).
bool Overlap(const engine::Bounds& a, const engine::Bounds& b) {
    // The shared part must exceed 0.01 on all three axes. Boxes spanning 0..1 and 0.995..2 on x
    // share 0.005 there and do not count; boxes that are apart give a negative difference.
    constexpr float Sliver = 0.01f;
    const engine::Vector3 lo = glm::max(a.min(), b.min());
    const engine::Vector3 hi = glm::min(a.max(), b.max());
    return glm::all(glm::greaterThan(hi - lo, engine::Vector3(Sliver)));
}
} // namespace

void FinalSequence::CheckStartOverlap() {
    // Counting down before looking bounds the search: a level in which no piece ever gets a
    // collider box stops paying for the tag lookup after 120 frames.
    --startCheckFramesLeft;
    auto* zone = GetComponent<engine::Collider>();
    if (!zone) {
        startCheckFramesLeft = 0;
        return;
    }
    bool structureStands = false;
    for (engine::GameObject* piece : engine::GameObject::FindGameObjectsWithTag("OrbitObj")) {
        auto* collider = piece->GetComponent<engine::Collider>();
        if (!collider || collider == zone) continue;
        const engine::Bounds box = collider->bounds();
        // A box without extent must not count as standing structure, or the check would end before
        // there was anything to compare.
        if (glm::all(glm::equal(box.extents, engine::Vector3(0.0f)))) continue; // no mesh yet
        structureStands = true;
        if (Overlap(box, zone->bounds())) {
            engine::Log::Warning("The goal zone " + gameObject().GetName() + " overlaps the structure (" +
                                     piece->GetName() +
                                     ") as the level starts: move it clear of the structure",
                                 this);
            startCheckFramesLeft = 0;
            return;
        }
    }
    // One look at a standing structure is enough. Pieces that move into the zone later are
    // ordinary wins, not a misplaced zone.
    if (structureStands) startCheckFramesLeft = 0;
}

void FinalSequence::OnTriggerEnter(engine::Collider& other) {
    // Not guarded by winFlag: each piece that arrives starts a win of its own, unless `winOnce`.
    if (!other.gameObject().CompareTag("OrbitObj")) return;
    // Tests winStarted and not winFlag, because a running lose countdown sets winFlag too and a
    // piece arriving during it must still win.
    if (winOnce && winStarted) return;
    winStarted = true;
    winFlag = true;
    StartSequence(WinSequence());
}

float FinalSequence::LoseSecondsLeft() const {
    // Gives -1 before a loss begins, 10 when 5 seconds have passed, and stays at 0 from 15 seconds
    // on.
    if (loseStartedAt < 0.0) return -1.0f;
    return std::max(0.0f, LoseDelay - static_cast<float>(engine::Time::time - loseStartedAt));
}

engine::Sequence FinalSequence::LoseSequence() {
    co_await engine::WaitSeconds(LoseDelay);
    if (loseImg) loseImg->SetActive(true);
}

engine::Sequence FinalSequence::WinSequence() {
    co_await engine::WaitSeconds(WinImageDelay);
    if (winImg) winImg->SetActive(true);
    // This wait starts after the first one, so the next level is asked for 4 seconds after the
    // piece entered.
    co_await engine::WaitSeconds(NextLevelDelay);
    // A level started on its own (--scene) has no level list to move on in: it stays won.
    if (auto* levels = BaseManager<LevelManager>::Find())
        levels->LoadNextLevel();
    else
        engine::Log::Info("no level list: " + gameObject().scene().name() +
                              " was played on its own and stays on the win screen",
                          this);
}

void FinalSequence::TryAgainButton() {
    // The sound manager outlives the level, so the sound carries over into the replay.
    if (!retrySound.empty() && SoundManager::Instance)
        SoundManager::Instance->PlaySound(retrySound, transform().position(), nullptr);
    if (auto* levels = BaseManager<LevelManager>::Instance()) levels->ReloadCurrentLevel();
}
