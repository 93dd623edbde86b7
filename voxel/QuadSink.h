#pragma once
// Collects a mesher execution's quads and reserves their output slots a block at a time: one atomic
// fetch-and-add per block instead of per quad, so parallel executions do not fight over the counter's
// cache line. Slots come out in emission order within an execution, exactly as one reservation per quad
// would give them; quads whose slot is past the end of the buffer are counted and dropped.
//
//   Trelvik::QuadSink sink(job.quads, job.quadIndex);
//   GreedyMesher::MeshPlane(..., sink);
//   sink.Flush();   // also done by the destructor
#include "engine/jobs/NativeContainers.h"
#include "voxel/MeshQuad.h"

#include <atomic>
#include <cstring>

namespace Trelvik {

class QuadSink {
public:
    QuadSink(const engine::NativeArray<MeshQuad>& quads, const engine::NativeArray<int>& quadIndex)
        : out(quads.Data()), capacity(quads.Length()), counter(quadIndex.Data()) {}
    ~QuadSink() { Flush(); }
    QuadSink(const QuadSink&) = delete;
    QuadSink& operator=(const QuadSink&) = delete;

    /// Queues one quad.
    void operator()(const MeshQuad& quad) {
        pending[count++] = quad;
        if (count == Block) Flush();
    }

    /// Reserves slots for the queued quads and stores those that fit.
    void Flush() {
        if (count == 0) return;
        const int first = std::atomic_ref<int>(*counter).fetch_add(count, std::memory_order_relaxed);
        if (first < capacity) {
            const int fit = std::min(count, capacity - first);
            std::memcpy(out + first, pending, sizeof(MeshQuad) * static_cast<std::size_t>(fit));
        }
        count = 0;
    }

private:
    static constexpr int Block = 64;
    MeshQuad* out;
    int capacity;
    int* counter;
    int count = 0;
    MeshQuad pending[Block];
};

} // namespace Trelvik
