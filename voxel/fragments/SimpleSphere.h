#pragma once
// A sphere for point tests, in whatever frame the caller measures in (grid cells when fragments are
// carved out of a model).
//
//   Trelvik::SimpleSphere sphere({4, 4, 4}, 2.5f);
//   bool inside = sphere.IsInsideSphere({5, 6, 4});   // surface points count as inside
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace Trelvik {

class SimpleSphere {
public:
    SimpleSphere(glm::vec3 center, float _radius) : centerPoint(center), radius(_radius) {}

    /// True when `point` lies inside the sphere or on its surface.
    bool IsInsideSphere(glm::vec3 point) const {
        glm::vec3 d = point - centerPoint;
        return glm::dot(d, d) <= radius * radius;
    }

    glm::vec3 centerPoint; ///< centre
    float radius;          ///< radius, in the centre's units
};

} // namespace Trelvik
