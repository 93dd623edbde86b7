#pragma once
// Reads one component's fields from its object in a scene file, through the component's
// registered Reflect: values, nested records and lists, enums by name, references (left to the
// builder to resolve), prefabs, assets and click methods. Keys that no field takes fail the load.
//
//   ReadComponentFields(builder, componentJson, tower, *entry, component);
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/detail/JsonValues.h"


namespace engine {
class Component;
class GameObject;
namespace detail {

class ObjectBuilder;

/// Sets `component` (on `owner`) from `node`; throws LoadError (through `builder`) naming the field.
void ReadComponentFields(ObjectBuilder& builder, const Json& node, const GameObject& owner,
                         const ComponentRegistry::Entry& entry, Component& component);

} // namespace detail
} // namespace engine
