#pragma once
// What a component says about field values that load fine but cannot work in play (a bomb count
// of 0, a blast radius of -5). The scene loader asks every component that has a `Validate` member
// once all fields and references of the file are set, and turns each finding into one warning
// naming the scene, the object, the component and the field; the values themselves are kept.
//
//   void Validate(engine::ValidationReport& report) const {
//       if (bombCount < 1) report.Warn("bombCount", engine::ValidationReport::Value(bombCount) +
//                                                       ": the level needs at least one bomb");
//   }
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class ValidationReport {
public:
    /// One field whose value cannot work.
    struct Finding {
        std::string field;   ///< "radius", "size.x"
        std::string problem; ///< "-5: a blast needs a radius of at least 0.1"
    };

    /// Records that `field` holds a value that cannot work, and why.
    void Warn(std::string field, std::string problem) {
        findings.push_back({std::move(field), std::move(problem)});
    }
    const std::vector<Finding>& Findings() const { return findings; }
    bool Empty() const { return findings.empty(); }

    /// A value as a message quotes it (shortest form: 1e+30, -5, 0.5).
    template <class T> static std::string Value(const T& value) {
        std::ostringstream out;
        out << value;
        return out.str();
    }

private:
    std::vector<Finding> findings;
};

class Component;

/// A component type that checks its own field values after a scene load.
template <class T>
concept Validatable = requires(const T& component, ValidationReport& report) {
    component.Validate(report);
};

} // namespace engine
