#pragma once
// The string-to-string dictionaries of node chunks and frames. Keys are distinct; iteration is
// in key order so that printed attributes are stable.
//
//   const Pelmaro::Dictionary& attributes = node->Attributes();
//   if (auto it = attributes.find("_name"); it != attributes.end()) ...
#include <map>
#include <string>

namespace Pelmaro {

using Dictionary = std::map<std::string, std::string>;

} // namespace Pelmaro
