#include "voxel/mesh/VoxelRenderJobSafe.h"

#include "voxel/mesh/GreedyMesher.h"
#include "voxel/grid/GridIndex.h"
#include "voxel/mesh/JobScratchScope.h"
#include "engine/render/MeshArrayPool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <array>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Trelvik {

namespace {

/// Where the next quad's elements go: raw pointers into storage already sized for every quad.
struct MeshCursor {
    float* vertices = nullptr;
    std::int32_t* triangles = nullptr;
    glm::vec4* colors = nullptr;
    glm::vec2* uvs = nullptr;
    glm::vec4* quadColors = nullptr; ///< when set: one colour per quad here, and no colours or UVs
    int nextVertex = 0;
};

/// Twelve floats: the four corners of a quad, x y z each, in output order.
struct CornerLanes {
    alignas(16) float v[12] = {};
};

/// 1 in component `axis` of the corners in `corners` (bit k: corner k), 0 elsewhere.
constexpr CornerLanes Lanes(int axis, int corners) {
    CornerLanes l;
    for (int k = 0; k < 4; ++k)
        if ((corners >> k) & 1) l.v[3 * k + axis] = 1.0f;
    return l;
}

/// Writes quads of slice axis D. Only two coordinates of the four corners vary along a row, the
/// colour is four copies, the UVs are constant and the indices follow a fixed pattern from the first
/// vertex, so a quad is a dozen vector stores. Corners are bottom-left, bottom-right, top-left,
/// top-right: the height (along v) reaches corners 1 and 3, the width (along u) corners 2 and 3.
///
/// Every coordinate is formed by the same float operations as cell position -> corner (p + 0.5,
/// i - 0.5, j - 0.5, then + w, + h); the other lanes only ever add or multiply by exact 0 and 1,
/// and no corner coordinate is zero, so the bits match the scalar layout on grids of any size.
template <int D> class QuadWriter {
    static constexpr int U = (D + 1) % 3, V = (D + 2) % 3;
    static constexpr CornerLanes AlongD = Lanes(D, 0b1111), AlongU = Lanes(U, 0b1111),
                                 AlongV = Lanes(V, 0b1111), Width = Lanes(U, 0b1100),
                                 Height = Lanes(V, 0b1010);

public:
    /// Writes from where `target` stands and moves it on when done. The writer works on its own copy,
    /// which the compiler keeps in registers: the output stores may alias anything, so through
    /// `target` every store would reload the cursor.
    explicit QuadWriter(MeshCursor& target) : target(target), out(target) {}
    ~QuadWriter() { target = out; }
    QuadWriter(const QuadWriter&) = delete;
    QuadWriter& operator=(const QuadWriter&) = delete;

    /// Sets the plane and row the following quads start in.
    void Row(float fp, float fj) {
        const float cd = fp + 0.5f, cv = fj - 0.5f;
#if defined(__SSE2__)
        const __m128 d = _mm_set1_ps(cd), u = _mm_set1_ps(-0.5f), v = _mm_set1_ps(cv);
        auto lane = [&](int q) {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(Load(AlongD, q), d), _mm_mul_ps(Load(AlongU, q), u)),
                              _mm_mul_ps(Load(AlongV, q), v));
        };
        base[0] = lane(0);
        base[1] = lane(1);
        base[2] = lane(2);
#else
        for (int c = 0; c < 12; ++c) base[c] = AlongD.v[c] * cd + AlongU.v[c] * -0.5f + AlongV.v[c] * cv;
#endif
    }

    /// A w x h quad from column fi of the current row.
    void Rect(float fi, float fw, float fh, const glm::vec4& color, int m) {
#if defined(__SSE2__)
        const __m128 i = _mm_set1_ps(fi), w = _mm_set1_ps(fw), h = _mm_set1_ps(fh);
        auto lane = [&](int q) {
            const __m128 corner = _mm_add_ps(base[q], _mm_mul_ps(Load(AlongU, q), i));
            return _mm_add_ps(_mm_add_ps(corner, _mm_mul_ps(Load(Width, q), w)),
                              _mm_mul_ps(Load(Height, q), h));
        };
        Put(lane(0), lane(1), lane(2), color, m);
#else
        float c[12];
        for (int k = 0; k < 12; ++k) c[k] = (base[k] + AlongU.v[k] * fi) + Width.v[k] * fw + Height.v[k] * fh;
        Put(c, color, m);
#endif
    }

    /// A 1 x 1 quad at column fi of the current row.
    void Lone(float fi, const glm::vec4& color, int m) {
#if defined(__SSE2__)
        const __m128 i = _mm_set1_ps(fi);
        auto lane = [&](int q) {
            const __m128 corner = _mm_add_ps(base[q], _mm_mul_ps(Load(AlongU, q), i));
            return _mm_add_ps(corner, _mm_add_ps(Load(Width, q), Load(Height, q)));
        };
        Put(lane(0), lane(1), lane(2), color, m);
#else
        Rect(fi, 1.0f, 1.0f, color, m);
#endif
    }

    // What GreedyMesher::MeshPlane calls.
    void BeginRow(const GreedyMesher::Axis&, int p, int j) {
        Row(static_cast<float>(p), static_cast<float>(j));
    }
    void Lone(const GreedyMesher::Axis&, int i, const glm::vec4& color, int m) {
        Lone(static_cast<float>(i), color, m);
    }
    void Face(const GreedyMesher::Axis&, float, float fi, float, float fw, float fh, const glm::vec4& color,
              int m) {
        Rect(fi, fw, fh, color, m);
    }

private:
#if defined(__SSE2__)
    static __m128 Load(const CornerLanes& l, int q) {
        return _mm_load_ps(l.v + 4 * q);
    }

    void Put(__m128 c0, __m128 c1, __m128 c2, const glm::vec4& color, int m) {
        _mm_storeu_ps(out.vertices, c0);
        _mm_storeu_ps(out.vertices + 4, c1);
        _mm_storeu_ps(out.vertices + 8, c2);
        // n, n - m + 2, n + m + 2, n + 3, n + m + 1, n - m + 1: the offsets for m = +1 or -1, picked by
        // a mask (the normal is a coin toss on busy grids, so no branch on it).
        const __m128i firstUp = _mm_setr_epi32(0, 1, 3, 3), firstDown = _mm_setr_epi32(0, 3, 1, 3);
        const __m128i lastUp = _mm_setr_epi32(2, 0, 0, 0), lastDown = _mm_setr_epi32(0, 2, 0, 0);
        const __m128i n = _mm_set1_epi32(out.nextVertex);
        const __m128i negative = _mm_set1_epi32(m >> 31);
        const __m128i first =
            _mm_xor_si128(firstUp, _mm_and_si128(negative, _mm_xor_si128(firstUp, firstDown)));
        const __m128i last = _mm_xor_si128(lastUp, _mm_and_si128(negative, _mm_xor_si128(lastUp, lastDown)));
        const __m128i t0 = _mm_add_epi32(n, first), t1 = _mm_add_epi32(n, last);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.triangles), t0);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out.triangles + 4), t1);
        const __m128 rgba = _mm_loadu_ps(&color.r);
        if (out.quadColors) {
            _mm_storeu_ps(&out.quadColors->r, rgba);
        } else {
            float* colors = &out.colors->r;
            _mm_storeu_ps(colors, rgba);
            _mm_storeu_ps(colors + 4, rgba);
            _mm_storeu_ps(colors + 8, rgba);
            _mm_storeu_ps(colors + 12, rgba);
            float* uvs = &out.uvs->x;
            _mm_storeu_ps(uvs, _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
            _mm_storeu_ps(uvs + 4, _mm_setr_ps(1.0f, 0.0f, 1.0f, 1.0f));
        }
        Advance();
    }
    __m128 base[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
#else
    void Put(const float* corners, const glm::vec4& color, int m) {
        std::memcpy(out.vertices, corners, 12 * sizeof(float));
        const int n = out.nextVertex;
        const std::int32_t t[6] = {n, n - m + 2, n + m + 2, n + 3, n + m + 1, n - m + 1};
        std::memcpy(out.triangles, t, sizeof t);
        if (out.quadColors) {
            *out.quadColors = color;
        } else {
            out.colors[0] = out.colors[1] = out.colors[2] = out.colors[3] = color;
            out.uvs[0] = {0.0f, 0.0f};
            out.uvs[1] = {0.0f, 1.0f};
            out.uvs[2] = {1.0f, 0.0f};
            out.uvs[3] = {1.0f, 1.0f};
        }
        Advance();
    }
    float base[12];
#endif
    void Advance() {
        out.vertices += 12;
        out.triangles += 6;
        if (out.quadColors) {
            ++out.quadColors;
        } else {
            out.colors += 4;
            out.uvs += 4;
        }
        out.nextVertex += 4;
    }

    MeshCursor& target;
    MeshCursor out;
};

/// A merged face as the counting run keeps it until the exact quad count is known: start column and
/// row, width (negative for normal -1) and height, and the colour.
struct QuadRecord {
    float fi, fj, fw, fh;
    glm::vec4 color;
};

/// The sink of the counting run: one record per quad, in output order.
class RecordSink {
public:
    explicit RecordSink(QuadRecord* out) : out(out) {}
    void BeginRow(const GreedyMesher::Axis&, int, int j) { fj = static_cast<float>(j); }
    void Lone(const GreedyMesher::Axis&, int i, const glm::vec4& color, int m) {
        *out++ = QuadRecord{static_cast<float>(i), fj, m < 0 ? -1.0f : 1.0f, 1.0f, color};
    }
    void Face(const GreedyMesher::Axis&, float, float fi, float, float fw, float fh, const glm::vec4& color,
              int m) {
        *out++ = QuadRecord{fi, fj, m < 0 ? -fw : fw, fh, color};
    }
    QuadRecord* End() const { return out; }

private:
    QuadRecord* out;
    float fj = 0.0f;
};

/// Lays out the records of one plane of axis D.
template <int D> void WriteRecords(const QuadRecord* from, const QuadRecord* to, float fp, MeshCursor& out) {
    QuadWriter<D> writer(out);
    float row = -1.0f;
    for (const QuadRecord* r = from; r != to; ++r) {
        if (r->fj != row || r == from) {
            row = r->fj;
            writer.Row(fp, row);
        }
        const int m = r->fw < 0.0f ? -1 : 1;
        const float fw = r->fw < 0.0f ? -r->fw : r->fw;
        if (fw == 1.0f && r->fh == 1.0f)
            writer.Lone(r->fi, r->color, m);
        else
            writer.Rect(r->fi, fw, r->fh, r->color, m);
    }
}

/// The bit layers of all three axes, from the builder's prepared grid or made here.
struct GridBits {
    const std::uint64_t* layers[3] = {};
};

/// Upper bound on the quads (face cells of the whole grid) and the largest layer.
std::size_t CountFaces(const glm::ivec3& size, const GridBits& bits, std::size_t& maskWords) {
    std::size_t faces = 0;
    maskWords = 0;
    for (int d = 0; d < 3; ++d) {
        const GreedyMesher::Axis axis = GreedyMesher::MakeAxis(d, size);
        maskWords = std::max(maskWords, axis.LayerWords());
        for (int p = -1; p < axis.sd; ++p) faces += GreedyMesher::PlaneFaceCount(axis, bits.layers[d], p);
    }
    return faces;
}

/// Meshes every plane of every axis in output order; sinkFor(d) gives the sink of axis d, and
/// planeDone(d, p) is told when plane p of axis d is finished.
template <class Colors, class SinkFor, class PlaneDone>
void MeshAllPlanes(Colors& colors, const glm::ivec3& size, const GridBits& bits, std::uint64_t* neg,
                   std::uint64_t* pos, SinkFor&& sinkFor, PlaneDone&& planeDone) {
    for (int d = 0; d < 3; ++d) {
        const GreedyMesher::Axis axis = GreedyMesher::MakeAxis(d, size);
        const std::size_t layerWords = axis.LayerWords();
        sinkFor(d, [&](auto& sink) {
            for (int p = -1; p < axis.sd; ++p) {
                const std::uint64_t* lower = p >= 0 ? bits.layers[d] + layerWords * p : nullptr;
                const std::uint64_t* upper =
                    p < axis.sd - 1 ? bits.layers[d] + layerWords * (p + 1) : nullptr;
                GreedyMesher::MeshPlane(colors, axis, p, lower, upper, neg, pos, sink);
                planeDone(d, p);
            }
        });
    }
}

/// Calls body(writer) with the QuadWriter of axis d.
template <class Body> void WithWriter(int d, MeshCursor& out, Body&& body) {
    if (d == 0) {
        QuadWriter<0> w(out);
        body(w);
    } else if (d == 1) {
        QuadWriter<1> w(out);
        body(w);
    } else {
        QuadWriter<2> w(out);
        body(w);
    }
}

template <class Colors>
void MeshIntoLists(VoxelRenderJobSafe& job, Colors& colors, const GridBits& bits, std::size_t faces,
                   std::uint64_t* neg, std::uint64_t* pos) {
    // Reserved for every face cell (untouched pages cost nothing), written once through raw
    // pointers, cut to the real length at the end: no zero-fill, no growth copies.
    const int vertexBase = job.vertices.Length(), triangleBase = job.triangles.Length();
    const int colorBase = job.colors.Length(), uvBase = job.uvs.Length();
    job.vertices.Reserve(static_cast<int>(vertexBase + 4 * faces));
    job.triangles.Reserve(static_cast<int>(triangleBase + 6 * faces));
    job.colors.Reserve(static_cast<int>(colorBase + 4 * faces));
    job.uvs.Reserve(static_cast<int>(uvBase + 4 * faces));
    MeshCursor out;
    out.vertices = reinterpret_cast<float*>(job.vertices.Data() + vertexBase);
    out.triangles = job.triangles.Data() + triangleBase;
    out.colors = job.colors.Data() + colorBase;
    out.uvs = job.uvs.Data() + uvBase;
    out.nextVertex = vertexBase;
    MeshAllPlanes(
        colors, job.modelSize, bits, neg, pos, [&](int d, auto&& run) { WithWriter(d, out, run); },
        [](int, int) {});
    const int quads = (out.nextVertex - vertexBase) / 4;
    job.vertices.ResizeUninitialized(vertexBase + 4 * quads);
    job.triangles.ResizeUninitialized(triangleBase + 6 * quads);
    job.colors.ResizeUninitialized(colorBase + 4 * quads);
    job.uvs.ResizeUninitialized(uvBase + 4 * quads);
}

template <class Colors>
void MeshIntoArrays(VoxelRenderJobSafe& job, Colors& colors, const GridBits& bits, std::size_t faces,
                    std::uint64_t* neg, std::uint64_t* pos) {
    // The mesh keeps these vectors, so they are sized exactly: a first run keeps compact records
    // (a fifth of the output's bytes) until the quad count is known, then the arrays are laid out
    // from them in one pass, into arrays of an earlier mesh where the pool has them.
    auto records = engine::JobScratch::AllocateForOverwrite<QuadRecord>(faces);
    const glm::ivec3 s = job.modelSize;
    const int planes[3] = {s.x + 1, s.y + 1, s.z + 1};
    auto planeEnds =
        engine::JobScratch::Allocate<std::size_t>(std::size_t(planes[0] + planes[1] + planes[2]));
    RecordSink sink(records.data());
    std::size_t plane = 0;
    MeshAllPlanes(
        colors, s, bits, neg, pos, [&](int, auto&& run) { run(sink); },
        [&](int, int) { planeEnds[plane++] = static_cast<std::size_t>(sink.End() - records.data()); });

    const std::size_t quads = static_cast<std::size_t>(sink.End() - records.data());
    MeshAssembly::Arrays& a = *job.meshArrays;
    a = MeshAssembly::TakeArrays(quads); // every element is written below
    MeshCursor out;
    out.vertices = reinterpret_cast<float*>(a.vertices.data());
    out.triangles = reinterpret_cast<std::int32_t*>(a.triangles.data());
    out.quadColors = a.quadColors.data();
    std::size_t begin = 0;
    plane = 0;
    for (int d = 0; d < 3; ++d) {
        for (int p = -1; p < planes[d] - 1; ++p) {
            const std::size_t end = planeEnds[plane++];
            if (end == begin) continue;
            const QuadRecord* from = records.data() + begin;
            const QuadRecord* to = records.data() + end;
            const float fp = static_cast<float>(p);
            if (d == 0)
                WriteRecords<0>(from, to, fp, out);
            else if (d == 1)
                WriteRecords<1>(from, to, fp, out);
            else
                WriteRecords<2>(from, to, fp, out);
            begin = end;
        }
    }
    // The mesh's bounds and packed form as well, here on the worker: the main thread only hands
    // them over.
    MeshAssembly::Finish(a);
}

} // namespace

void VoxelRenderJobSafe::Execute() {
    if (!vertices.IsCreated() || !triangles.IsCreated() || !uvs.IsCreated() || !colors.IsCreated()) return;
    if (!(prepared && prepared->MeshesAlone(modelSize)) && !GreedyMesher::Usable(modelSize, blocks.Length()))
        return;

    JobScratchScope scope;
    const TempBlock* cells = blocks.Data();
    auto meshAll = [&](auto& colors, const GridBits& bits) {
        std::size_t maskWords = 0;
        const std::size_t faces = CountFaces(modelSize, bits, maskWords);
        if (faces == 0) return;
        // MeshPlane writes the masks whole for every plane.
        auto neg = engine::JobScratch::AllocateForOverwrite<std::uint64_t>(maskWords);
        auto pos = engine::JobScratch::AllocateForOverwrite<std::uint64_t>(maskWords);
        if (meshArrays)
            MeshIntoArrays(*this, colors, bits, faces, neg.data(), pos.data());
        else
            MeshIntoLists(*this, colors, bits, faces, neg.data(), pos.data());
    };

    if (prepared && prepared->Fits(modelSize)) {
        // The builder made the bits and keys while it wrote the cells: the grid itself is not read.
        GridBits bits;
        for (int d = 0; d < 3; ++d) bits.layers[d] = prepared->Layers(d);
        if (prepared->keyed) {
            GreedyMesher::KeyedColors colors = prepared->Colors();
            meshAll(colors, bits);
        } else {
            GreedyMesher::DirectColors colors{cells};
            meshAll(colors, bits);
        }
        return;
    }

    // Bit grids are written whole before they are read.
    auto natural =
        engine::JobScratch::AllocateForOverwrite<std::uint64_t>(GreedyMesher::NaturalWords(modelSize));
    GreedyMesher::WithGridColors(cells, modelSize, natural.data(), [&](auto& colors) {
        auto xLayers =
            engine::JobScratch::AllocateForOverwrite<std::uint64_t>(GreedyMesher::XWords(modelSize));
        auto yLayers =
            engine::JobScratch::AllocateForOverwrite<std::uint64_t>(GreedyMesher::YWords(modelSize));
        GreedyMesher::TransposeToX(natural.data(), modelSize, xLayers.data());
        GreedyMesher::TransposeToY(natural.data(), modelSize, yLayers.data());
        GridBits bits;
        bits.layers[0] = xLayers.data();
        bits.layers[1] = yLayers.data();
        bits.layers[2] = natural.data();
        meshAll(colors, bits);
    });
}

const TempBlock& VoxelRenderJobSafe::GetBlock(const glm::ivec3& pos) const {
    return blocks[GridIndex::To1D(pos, modelSize)];
}

void VoxelRenderJobSafe::AddToMesh(const glm::vec3& bottomLeft, const glm::vec3& topLeft,
                                   const glm::vec3& topRight, const glm::vec3& bottomRight,
                                   const TempBlock& mask) {
    const int n = vertices.Length();
    const int m = mask.normal;
    const int t[6] = {n, n - m + 2, n + m + 2, n + 3, n + m + 1, n - m + 1};
    triangles.AddRange(std::span<const int>(t, 6));
    vertices.Add(bottomLeft);
    vertices.Add(bottomRight);
    vertices.Add(topLeft);
    vertices.Add(topRight);
    for (int k = 0; k < 4; ++k) colors.Add(mask.color);
    uvs.Add({0.0f, 0.0f});
    uvs.Add({0.0f, 1.0f});
    uvs.Add({1.0f, 0.0f});
    uvs.Add({1.0f, 1.0f});
}

} // namespace Trelvik
