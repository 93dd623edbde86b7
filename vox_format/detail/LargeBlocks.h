#pragma once
// Room for large record arrays of a read. A big model's records run to tens of megabytes, which
// the C library maps fresh from the system for every read; touching them page by page then costs
// more than laying the records out. Where the system offers large pages, these arrays ask for
// them before their first touch, so a fresh array costs a few faults instead of thousands.
//
//   std::vector<Pelmaro::Voxel> voxels;
//   Pelmaro::detail::ReserveLarge(voxels, count);   // then push_back up to count records
#include <cstddef>
#include <vector>

namespace Pelmaro::detail {

/// Asks the system to back [data, data + bytes) with large pages where whole ones fit. Does
/// nothing for small ranges or where the system has no such pages; never fails.
void PreferLargePages(void* data, std::size_t bytes);

/// Reserves `count` elements (empty vector expected) and prefers large pages for them.
template <class T> void ReserveLarge(std::vector<T>& records, std::size_t count) {
    records.reserve(count);
    PreferLargePages(records.data(), count * sizeof(T));
}

} // namespace Pelmaro::detail
