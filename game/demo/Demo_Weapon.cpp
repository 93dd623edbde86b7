/*
 * Update runs sway, strike and throw in that order, and only while the weapon is in the hand. A
 * strike gathers the colliders in a sphere ahead of the camera and sends destruction to the voxel
 * object at the root of each. A throw spawns a separate physics copy, hides this object's
 * renderers and clears `exists`; the sequence it starts calls Activate to undo both after the
 * delay.
 */
#include "game/demo/Demo_Weapon.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Instantiate.h"
#include "game/demo/Movement.h"
#include "voxel/VoxelObject.h"

namespace Trelvik {

void Demo_Weapon::Reflect(engine::FieldVisitor& v) {
    v.Field("posOffset", posOffset);
    v.Field("posSmooth", posSmooth);
    v.Field("mainCamera", mainCamera);
    v.Field("isHitable", isHitable);
    v.Field("fireCycle", fireCycle);
    v.Field("hitStrength", hitStrength);
    v.Field("hitOffset", hitOffset);
    v.Field("hitRadius", hitRadius);
    v.Field("hitLayer", hitLayer);
    v.Field("isThrowable", isThrowable);
    v.Field("throwingObject", throwingObject);
    v.Field("throwingForce", throwingForce);
    v.Field("throwingTorque", throwingTorque);
}

void Demo_Weapon::Start() {
    ani = GetComponent<engine::Animator>();
    // The first strike also waits a full cycle: started at 2.0 with a cycle of 0.4, the weapon can
    // strike only after 2.4.
    nextTimeToFire = static_cast<float>(engine::Time::time) + fireCycle;
    // The rest position is taken once, and every sway target is measured from it, so the lag
    // cannot add up over time.
    defaultPos = transform().localPosition();
    exists = true;
    if (!mainCamera) engine::Log::Warning("Demo_Weapon has no camera to strike and throw from (set \"mainCamera\")", this);
}

void Demo_Weapon::Update() {
    if (!exists) return;
    Sway();
    const float now = static_cast<float>(engine::Time::time);
    if (isHitable && now > nextTimeToFire && engine::Input::GetMouseButton(0)) {
        // Counting from now, not from the time that was due, leaves no backlog after a pause: a
        // strike at 5.3 with a cycle of 0.5 allows the next after 5.8, however long ago it was
        // due.
        nextTimeToFire = now + fireCycle;
        Strike();
    }
    if (isThrowable && engine::Input::GetMouseButtonDown(1)) Throw();
}

void Demo_Weapon::Sway() {
    engine::Vector3 relative(0.0f);
    float fall = 0.0f;
    if (const Movement* player = Movement::Instance.Get()) {
        relative = player->RelativeVelocity();
        fall = player->FallSpeed();
    }
    // Moving right at 4 with an offset factor of 0.02 puts the target 0.08 below the rest position
    // on x. Without a player both inputs are zero, and the weapon settles back to rest.
    const engine::Vector3 target = defaultPos - engine::Vector3(relative.x, fall, relative.z) * posOffset;
    transform().SetLocalPosition(engine::Vec3::SmoothDamp(transform().localPosition(), target, currentVel, posSmooth,
                                                          engine::Mathf::Infinity, engine::Time::deltaTime));
}

void Demo_Weapon::Strike() {
    if (ani) ani->SetTrigger("Hit");
    if (!mainCamera) return;
    const engine::Transform& eye = mainCamera->transform();
    const engine::Vector3 centre = eye.position() + eye.forward() * hitOffset;
    // Called per collider, not per object: a structure with several pieces in reach takes several hits.
    for (engine::Collider* collider : engine::Physics::OverlapSphere(centre, hitRadius, hitLayer))
        if (auto* voxels = collider->transform().root().gameObject().GetComponent<VoxelObject>())
            voxels->AddDestruction(hitStrength, centre, -eye.forward());
}

void Demo_Weapon::Throw() {
    const engine::Vector3 forward = mainCamera ? mainCamera->transform().forward() : transform().forward();
    if (engine::GameObject* thrown = engine::Instantiate(throwingObject, transform().position(), transform().rotation())) {
        if (auto* body = thrown->GetComponent<engine::Rigidbody>()) {
            // A velocity change leaves mass out, so a heavier copy flies off at the same speed.
            body->AddForce(forward * throwingForce, engine::ForceMode::VelocityChange);
            body->AddTorque(engine::Random::insideUnitSphere() * throwingTorque, engine::ForceMode::VelocityChange);
        } else {
            engine::Log::Warning("Demo_Weapon's throwing object has no Rigidbody: it will not fly", this);
        }
    }
    // The weapon is hidden even when no copy was spawned, and returns after the same delay.
    for (auto* renderer : gameObject().GetComponentsInChildren<engine::MeshRenderer>(false)) renderer->SetEnabled(false);
    // This stops Update from swaying, striking or starting a second throw while the return is
    // pending.
    exists = false;
    StartSequence(ReturnAfterThrow());
}

engine::Sequence Demo_Weapon::ReturnAfterThrow() {
    co_await engine::WaitSeconds(ReturnDelay);
    Activate();
}

void Demo_Weapon::Activate() {
    for (auto* renderer : gameObject().GetComponentsInChildren<engine::MeshRenderer>(true)) renderer->SetEnabled(true);
    exists = true;
}

} // namespace Trelvik
