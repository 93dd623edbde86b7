#pragma once
// What a draggable object calls when the finger lets go of it (a snap controller answers).
//
//   dragable.dragEndedCallBack = [](DragAndDrop& dropped) { Snap(dropped); };
#include <functional>

class DragAndDrop;

/// Called with the object whose drag ended.
using DragEndedDelegate = std::function<void(DragAndDrop&)>;
