#include "engine/assets/Assets.h"

namespace engine {

// The read is done at once, on the calling (main) thread: the asset root is mounted, replaced and
// dropped on that thread with nothing guarding it, so a worker reading meanwhile could meet a root
// being torn down; and a whole-file read from the folder or zip costs no more than the frame that
// asked for it would wait anyway. Callers still poll, so a storage that answers later (a browser's
// fetch) can finish the same read in a later frame without their code changing.
AssetRead Assets::ReadAsync(std::string_view path) {
    AssetRead read;
    try {
        read.data = ReadBytes(path);
        read.state = AssetReadResult::Success;
    } catch (const AssetError& e) {
        read.state = AssetReadResult::ConnectionError;
        read.message = e.what();
    }
    return read;
}

const char* AssetReadResultName(AssetReadResult result) {
    switch (result) {
    case AssetReadResult::InProgress:
        return "InProgress";
    case AssetReadResult::Success:
        return "Success";
    case AssetReadResult::ConnectionError:
        return "ConnectionError";
    }
    return "Unknown";
}

bool AssetRead::IsDone() const {
    return state != AssetReadResult::InProgress;
}

AssetReadResult AssetRead::result() const {
    return state;
}

const std::vector<std::uint8_t>& AssetRead::bytes() const {
    return data;
}

std::string AssetRead::text() const {
    return std::string(data.begin(), data.end());
}

const std::string& AssetRead::error() const {
    return message;
}

} // namespace engine
