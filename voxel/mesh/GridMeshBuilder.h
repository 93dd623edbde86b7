#pragma once
// What every mesh builder offers once it is started: poll its job, take the mesh, release its
// buffers. Starting stays on each builder, since each takes its own settings; code that picks a
// builder by kind starts it once and then holds it only through this interface.
//
//   std::unique_ptr<Trelvik::GridMeshBuilder> build = StartTheChosenBuilder();   // any of the three
//   while (!build->IsCompleted()) co_await engine::NextFrame();   // optional, at most loadingTime frames
//   std::shared_ptr<engine::Mesh> mesh = build->GetVoxelObject(false);   // waits if still running
//   build->Dispose();                                                    // waits, frees every buffer
#include <memory>

namespace engine {
class Mesh;
}

namespace Trelvik {

class GridMeshBuilder {
public:
    virtual ~GridMeshBuilder() = default;
    /// True once the job has finished (or when nothing runs). Never waits.
    virtual bool IsCompleted() const = 0;
    /// Waits for the job and returns the mesh (32-bit or 16-bit indices), or null after logging the
    /// failure.
    virtual std::shared_ptr<engine::Mesh> GetVoxelObject(bool use32BitInt) = 0;
    /// Waits for the job, then releases every buffer still held. Safe to call any number of times.
    virtual void Dispose() = 0;
};

} // namespace Trelvik
