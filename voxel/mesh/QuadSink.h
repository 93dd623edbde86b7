#pragma once
// Collects a mesher execution's quads and reserves their output slots a block at a time: one atomic
// fetch-and-add per block instead of per quad, so parallel executions do not fight over the counter's
// cache line. Slots come out in emission order within an execution, exactly as one reservation per quad
// would give them; quads whose slot is past the end of the buffer are counted and dropped.
//
//   Trelvik::QuadSink sink(job.quads, job.quadIndex);
//   GreedyMesher::MeshPlane(..., sink);
//   sink.Flush();   // also done by the destructor
#include "engine/core/Compat.h"
#include "engine/jobs/NativeContainers.h"
#include "voxel/mesh/GreedyMesher.h"
#include "voxel/mesh/MeshQuad.h"

#include <atomic>
#include <cstring>
#include <type_traits>

namespace Trelvik {

class QuadSink {
public:
    QuadSink(const engine::NativeArray<MeshQuad>& quads, const engine::NativeArray<int>& quadIndex)
        : out(quads.Data()), capacity(quads.Length()), counter(quadIndex.Data()) {}
    ~QuadSink() { Flush(); }
    QuadSink(const QuadSink&) = delete;
    QuadSink& operator=(const QuadSink&) = delete;

    /// Stores one quad straight away in the next free slot (one atomic reservation); a quad past the
    /// end of the buffer is counted and dropped, as the sink does with its blocks.
    static void Append(const engine::NativeArray<MeshQuad>& quads, const engine::NativeArray<int>& quadIndex,
                       const MeshQuad& quad) {
        const int slot = std::atomic_ref<int>(quadIndex[0]).fetch_add(1, std::memory_order_relaxed);
        if (slot >= 0 && slot < quads.Length()) quads[slot] = quad;
    }

    /// Queues one quad.
    void operator()(const MeshQuad& quad) {
        pending[count++] = quad;
        if (count == Block) Flush();
    }

    /// Queues the w x h face from (fi, fj) of plane fp on axis `a`, built in place: corner P is
    /// (fp + 0.5, fi - 0.5, fj - 0.5) in (d, u, v), then P + w along u, P + w + h, P + h along v.
    void Face(const GreedyMesher::Axis& a, float fp, float fi, float fj, float fw, float fh,
              const glm::vec4& color, int normal) {
        MeshQuad& q = pending[count];
        float* bl = &q.bottomLeft.x;
        float* tl = &q.topLeft.x;
        float* tr = &q.topRight.x;
        float* br = &q.bottomRight.x;
        const float d = fp + 0.5f, u = fi - 0.5f, v = fj - 0.5f;
        bl[a.d] = tl[a.d] = tr[a.d] = br[a.d] = d;
        bl[a.u] = br[a.u] = u;
        tl[a.u] = tr[a.u] = u + fw;
        bl[a.v] = tl[a.v] = v;
        tr[a.v] = br[a.v] = v + fh;
        q.mask = TempBlock{color, 0, normal};
        if (++count == Block) Flush();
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
    static_assert(std::is_trivially_copyable_v<MeshQuad>, "quads are queued and stored as bytes");
    MeshQuad* out;
    int capacity;
    int* counter;
    int count = 0;
    // Raw storage: a sink lives for one plane and mostly holds a few quads, so the block is not
    // constructed up front (MeshQuad's zero defaults would clear 4.6 KB per plane).
    alignas(MeshQuad) unsigned char storage[Block * sizeof(MeshQuad)];
    MeshQuad* const pending = reinterpret_cast<MeshQuad*>(storage);
};

} // namespace Trelvik
