/*
 * Holds an object's local placement and derives its world placement through the chain of parents.
 * Setters for world values convert them into the parent's space and go through the local setters,
 * which end in Invalidate; that marks the cached matrices of the subtree stale, and
 * localToWorldMatrix rebuilds each one when it is next read. SetParent keeps both ends of the
 * parent and child links in step.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

void Transform::Invalidate() {
    worldDirty = true;
    ++stamp;
    // Goes down even when this transform is already dirty, because each change has to move the
    // stamps of the whole subtree.
    for (Transform* child : children) child->Invalidate();
}

void Transform::SetLocalPosition(Vector3 value) {
    localPos = value;
    Invalidate();
}

void Transform::SetLocalRotation(Quaternion value) {
    // Kept at unit length, so rounding does not build up when Rotate multiplies onto the stored
    // value again and again.
    localRot = glm::normalize(value);
    Invalidate();
}

void Transform::SetLocalScale(Vector3 value) {
    localScl = value;
    Invalidate();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    if (worldDirty) {
        // Scale applies first, then rotation, then translation: with scale 2, a quarter turn about
        // Z and position (5,0,0), the point (1,0,0) goes to (2,0,0), (0,2,0) and then (5,2,0).
        Matrix4x4 local = glm::translate(Matrix4x4(1.0f), localPos) * glm::mat4_cast(localRot) *
                          glm::scale(Matrix4x4(1.0f), localScl);
        // The call on the parent refreshes stale ancestors first.
        worldMatrix = parentTransform ? parentTransform->localToWorldMatrix() * local : local;
        worldDirty = false;
    }
    return worldMatrix;
}

Vector3 Transform::position() const {
    return Vector3(localToWorldMatrix()[3]);
}

void Transform::SetPosition(Vector3 value) {
    SetLocalPosition(parentTransform ? parentTransform->InverseTransformPoint(value) : value);
}

Quaternion Transform::rotation() const {
    return parentTransform ? glm::normalize(parentTransform->rotation() * localRot) : localRot;
}

void Transform::SetRotation(Quaternion value) {
    SetLocalRotation(parentTransform ? glm::inverse(parentTransform->rotation()) * value : value);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion r) {
    SetRotation(r);
    SetPosition(p);
}

Vector3 Transform::lossyScale() const {
    // Multiplied axis by axis: parent (2,1,1) and local (3,1,1) give (6,1,1), whatever rotation
    // lies between them.
    return parentTransform ? parentTransform->lossyScale() * localScl : localScl;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    return Vector3(localToWorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    return Vector3(glm::inverse(localToWorldMatrix()) * Vector4(world, 1.0f));
}

void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
    Quaternion delta = Quat::Euler(eulerDegrees);
    if (relativeTo == Space::Self)
        SetLocalRotation(localRot * delta);
    else
        SetRotation(delta * rotation());
}

void Transform::Rotate(Vector3 axis, float degrees, Space relativeTo) {
    Quaternion delta = Quat::AngleAxis(degrees, axis);
    // A turn about the object's own axes multiplies on the right of the local rotation, one about
    // the world's axes on the left of the world rotation.
    if (relativeTo == Space::Self)
        SetLocalRotation(localRot * delta);
    else
        SetRotation(delta * rotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion delta = Quat::AngleAxis(degrees, axis);
    // Turns the offset from the point and adds it back: half a turn about Y through (1,0,0) takes
    // (3,0,0) to (-1,0,0).
    SetPosition(point + delta * (position() - point));
    SetRotation(delta * rotation());
}

void Transform::Translate(Vector3 translation, Space relativeTo) {
    if (relativeTo == Space::Self)
        SetPosition(position() + TransformDirection(translation));
    else
        SetPosition(position() + translation);
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    Vector3 direction = worldPosition - position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (glm::length(direction) > 1e-6f) SetRotation(Quat::LookRotation(direction, worldUp));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parentTransform) return;
    // A loop in the parent links would keep Invalidate and root from ever ending.
    if (newParent && (newParent == this || newParent->IsChildOf(*this))) {
        Log::Error("Cannot parent an object under itself or its own child", this);
        return;
    }
    GameObject& self = gameObject();
    if (newParent && &newParent->gameObject().scene() != &self.scene())
        self.MoveToScene(newParent->gameObject().scene());
    // Read before the links change, since all three are worked out through the old parent.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    if (parentTransform) std::erase(parentTransform->children, this);
    parentTransform = newParent;
    if (newParent) newParent->children.push_back(this);
    if (worldPositionStays) {
        Vector3 parentScale = newParent ? newParent->lossyScale() : Vector3(1.0f);
        // World scale 6 under a parent scale of 2 becomes local scale 3. Where the parent's scale
        // is 0 there is nothing to divide by, and the world scale is taken as it is.
        localScl = glm::vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                             parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                             parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
        localRot = newParent ? glm::normalize(glm::inverse(newParent->rotation()) * worldRot) : worldRot;
        Invalidate();
        SetPosition(worldPos);
    } else {
        Invalidate();
    }
    self.RefreshActive(newParent ? newParent->gameObject().activeInHierarchy() : true);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parentTransform) t = t->parentTransform;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    // Starts at this transform, so it counts as a child of itself.
    for (const Transform* t = this; t; t = t->parentTransform)
        if (t == &ancestor) return true;
    return false;
}

// Takes one name per round and settles on the first match: with two children named "a", "a/b" is
// looked up under the first alone. An empty path gives this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* child : current->children)
            if (child->gameObject().GetName() == part && !child->gameObject().IsDestroyPending()) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(current);
}

} // namespace engine
