#pragma once
// Every component type scenes may name, registered in one place so that none is dropped by the
// linker and the list of what a level can hold reads in one file.
namespace demolition {

void RegisterComponents();

} // namespace demolition
