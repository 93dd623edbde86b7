#pragma once
// Placement of a game object: local position, rotation and scale relative to its parent, and the
// world placement they add up to. Every object has exactly one, created with it.
//
//   child.transform().SetParent(&parent.transform());          // keeps the child's world placement
//   child.transform().SetParent(&parent.transform(), false);   // keeps its local values instead
//   Vector3 world = t.TransformPoint({0, 1, 0});
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

namespace engine {

enum class Space { Self, World };

class Transform final : public Component {
public:
    Vector3 localPosition() const { return localPos; }
    void SetLocalPosition(Vector3 value);
    Quaternion localRotation() const { return localRot; }
    void SetLocalRotation(Quaternion value);
    Vector3 localScale() const { return localScl; }
    void SetLocalScale(Vector3 value);
    /// Local rotation as Euler angles in degrees.
    Vector3 localEulerAngles() const { return Quat::EulerAngles(localRot); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }

    Vector3 position() const;
    void SetPosition(Vector3 value);
    Quaternion rotation() const;
    void SetRotation(Quaternion value);
    Vector3 eulerAngles() const { return Quat::EulerAngles(rotation()); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quat::Euler(degrees)); }
    /// World scale, ignoring skew.
    Vector3 lossyScale() const;
    void SetPositionAndRotation(Vector3 position, Quaternion rotation);

    /// The object's +Z, +Y and +X in world space.
    Vector3 forward() const { return rotation() * Vec3::forward; }
    Vector3 up() const { return rotation() * Vec3::up; }
    Vector3 right() const { return rotation() * Vec3::right; }

    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    /// Direction conversions: rotation only, no scale.
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return glm::inverse(rotation()) * world; }

    /// Rotates by Euler angles in degrees, about the object's own axes or the world's.
    void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
    /// Rotates by `degrees` about `axis`, given in the object's own or the world's frame.
    void Rotate(Vector3 axis, float degrees, Space relativeTo);
    /// Rotates about `axis` through the world point `point`.
    void RotateAround(Vector3 point, Vector3 axis, float degrees);
    /// Moves along the object's own axes (Self) or the world's.
    void Translate(Vector3 translation, Space relativeTo = Space::Self);
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vec3::up);

    Transform* parent() const { return parentTransform; }
    /// Re-parents; with `worldPositionStays` the world placement is kept, else the local values.
    /// A parent inside this object's own subtree is refused with an error log.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children.size()); }
    Transform* GetChild(int index) const { return children.at(static_cast<std::size_t>(index)); }
    const std::vector<Transform*>& Children() const { return children; }
    Transform& root();
    bool IsChildOf(const Transform& ancestor) const;
    /// The first direct child with this name, or a path "a/b/c" below this transform.
    Transform* Find(std::string_view nameOrPath) const;

    /// Bumped whenever the world placement of this transform may have changed (physics and
    /// rendering compare it to see whether to sync).
    unsigned long long changeStamp() const { return stamp; }

private:
    friend class GameObject;
    friend class World;
    void Invalidate();

    Vector3 localPos{0.0f};
    Quaternion localRot{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 localScl{1.0f};
    Transform* parentTransform = nullptr;
    std::vector<Transform*> children;
    mutable Matrix4x4 worldMatrix{1.0f};
    mutable bool worldDirty = true;
    unsigned long long stamp = 0;
};

} // namespace engine
