// A page-sized program for the browser harness: reads a shipped level model with our VOX reader
// (on a worker thread in the threaded build) and prints one line the harness checks.
#include "vox_format/Pelmaro.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#if defined(__EMSCRIPTEN_PTHREADS__)
#include <thread>
#endif

namespace {

struct Summary {
    std::size_t models = 0;
    std::size_t voxels = 0;
    std::string error;
};

Summary ReadModel(const char* path) {
    Summary summary;
    try {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        if (bytes.empty()) throw std::runtime_error(std::string("cannot read ") + path);
        auto file = Pelmaro::Pelmaro::Read(bytes);
        summary.models = file->Models().size();
        for (const auto& model : file->Models()) summary.voxels += model->Voxels().size();
    } catch (const std::exception& error) {
        summary.error = error.what();
    }
    return summary;
}

} // namespace

int main() {
    const char* path = "/models/tower.vox";
#if defined(__EMSCRIPTEN_PTHREADS__)
    const char* mode = "threaded";
    Summary summary;
    std::thread reader([&] { summary = ReadModel(path); });
    reader.join();
#else
    const char* mode = "single-threaded";
    Summary summary = ReadModel(path);
#endif
    if (!summary.error.empty()) {
        std::printf("vox smoke failed (%s): %s\n", mode, summary.error.c_str());
        return 1;
    }
    std::printf("vox smoke ok (%s): %zu models, %zu voxels\n", mode, summary.models, summary.voxels);
    return 0;
}
