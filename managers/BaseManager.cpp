/*
 * Shortens a readable type name to the part after its last "::", so
 * "Brindle::Managers::BaseManager" would become "BaseManager"; a name without "::" is returned
 * whole.
 */
#include "managers/BaseManager.h"

namespace Brindle::Managers {

std::string ShortTypeName(const std::type_info& type) {
    std::string name = engine::ReadableTypeName(type);
    const auto colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

} // namespace Brindle::Managers
