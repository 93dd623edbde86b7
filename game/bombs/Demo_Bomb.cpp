#include "game/bombs/Demo_Bomb.h"

#include "audio/ParticleManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/bombs/BlastZone.h"

namespace Trelvik {

void Demo_Bomb::Reflect(engine::FieldVisitor& v) {
    v.Field("radius", radius);
    v.Field("force", force);
    v.Field("overrideMax", overrideMax);
    v.Field("triggerDelay", triggerDelay);
    v.Field("timer", timer);
    v.Field("counterObject", counterObject);
}

void Demo_Bomb::Validate(engine::ValidationReport& report) const {
    using R = engine::ValidationReport;
    // Written so that NaN fails each test too.
    if (!(radius >= MinRadius && radius <= MaxRadius))
        report.Warn("radius", R::Value(radius) + ": a blast needs a radius from " + R::Value(MinRadius) +
                                  " to " + R::Value(MaxRadius));
    if (!(force > 0.0f && force <= MaxForce))
        report.Warn("force",
                    R::Value(force) + ": a blast needs a force above 0 and at most " + R::Value(MaxForce));
    if (!(triggerDelay >= 0.0f && triggerDelay <= MaxTriggerDelay))
        report.Warn("triggerDelay", R::Value(triggerDelay) + ": the countdown must be from 0 to " +
                                        R::Value(MaxTriggerDelay) + " seconds");
}

void Demo_Bomb::Start() {
    timer = triggerDelay;
}

void Demo_Bomb::OnEnable() {
    StartSequence(Countdown());
}

engine::Sequence Demo_Bomb::Countdown() {
    timerBool = true;
    co_await engine::WaitSeconds(triggerDelay);
    Explode();
}

void Demo_Bomb::Update() {
    if (!timerBool) return;
    if (counterObject) counterObject->SetActive(true);
    // The display keeps its own count: it is reset only when it runs out, not when the bomb is
    // armed again, so a bomb that went off early starts its next display from what was left.
    timer -= engine::Time::deltaTime;
    if (timer <= 0.0f) {
        timerBool = false;
        timer = triggerDelay;
        if (counterObject) counterObject->SetActive(false);
    }
}

void Demo_Bomb::Explode() {
    const engine::Vector3 centre = transform().position();
    if (ParticleManager* particles = ParticleManager::Instance.Get()) particles->PlayParticle("Explode", centre, nullptr);
    BlastZone::Explode(gameObject(), radius, force, overrideMax, BlastZone::Push::ImpulseOverDistance);
    gameObject().SetActive(false);
}

} // namespace Trelvik
