#pragma once
// Puts a dropped object onto the nearest of its snap points when that point is `snapRange` or less
// away. Distances are between local positions, so the snap points and the objects it serves share
// one parent. It installs itself as the drop callback of every object it serves.
//
//   {"type": "SnapController", "snapPoints": ["Board/A", "Board/B"], "dragableObjects": ["Board/Piece"]}
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

#include <vector>

class DragAndDrop;

class SnapController : public engine::Component {
public:
    /// Candidate places, in order: of equally near points the first wins.
    std::vector<engine::Ref<engine::GameObject>> snapPoints;
    /// The objects it serves.
    std::vector<engine::Ref<DragAndDrop>> dragableObjects;
    /// Greatest distance at which an object snaps (inclusive).
    float snapRange = 0.5f;

    void Start() override;
    /// Moves `dragable` onto the nearest snap point within range; otherwise leaves it where it fell.
    void OnDragEnded(DragAndDrop& dragable);

    void Reflect(engine::FieldVisitor& v);
};
