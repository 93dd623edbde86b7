#pragma once
// Reads one component's fields from its object in a scene file, through the component's
// registered Reflect: values, nested records and lists, enums by name, references (left to the
// builder to resolve), prefabs, assets and click methods. Keys that no field takes fail the load.
//
//   ReadComponentFields(builder, componentJson, "object \"Tower\", component \"Trelvik::VoxelObject\"",
//                       *entry, component);
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/detail/JsonValues.h"

#include <string>

namespace engine {
class Component;
namespace detail {

class ObjectBuilder;

/// Sets `component`'s fields from `node`; throws LoadError (through `builder`) naming `context`.
void ReadComponentFields(ObjectBuilder& builder, const Json& node, std::string context,
                         const ComponentRegistry::Entry& entry, Component& component);

} // namespace detail
} // namespace engine
