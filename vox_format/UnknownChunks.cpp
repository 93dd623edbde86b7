#include "vox_format/UnknownChunks.h"

#include "vox_format/ChunkTypeMapping.h"

#include <cstring>
#include <string_view>

namespace Pelmaro {

namespace {

constexpr std::size_t HeaderBytes = 8; // magic and version
constexpr std::size_t ChunkHeaderBytes = 12;
constexpr int MaxDepth = 64; // deeper nesting is copied as it is

std::int32_t Int32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t value =
        static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
        static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    std::int32_t out;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

void PutInt32(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

class Walker {
public:
    explicit Walker(std::vector<std::string>& dropped) : dropped(dropped) {}

    /// Copies the chunks placed back to back in `region` to `out`, leaving out unknown ones.
    void Chunks(std::span<const std::uint8_t> region, std::vector<std::uint8_t>& out, int depth) {
        std::size_t at = 0;
        while (at < region.size()) {
            const std::span<const std::uint8_t> rest = region.subspan(at);
            const std::size_t length = ChunkLength(rest);
            if (length == 0 || depth >= MaxDepth) { // damaged or too deep: keep it for the reader
                Append(out, rest);
                return;
            }
            Chunk(rest.first(length), out, depth);
            at += length;
        }
    }

    /// Copies one whole chunk (its length checked by ChunkLength), or drops it when unknown.
    void Chunk(std::span<const std::uint8_t> chunk, std::vector<std::uint8_t>& out, int depth) {
        const std::string_view id(reinterpret_cast<const char*>(chunk.data()), 4);
        if (!ChunkTypeMapping::IsKnown(id)) {
            dropped.emplace_back(id);
            return;
        }
        const auto content = static_cast<std::size_t>(Int32At(chunk, 4));
        const std::size_t start = out.size();
        Append(out, chunk.first(ChunkHeaderBytes + content));
        Chunks(chunk.subspan(ChunkHeaderBytes + content), out, depth + 1);
        PutInt32(out, start + 8, out.size() - start - ChunkHeaderBytes - content);
    }

    /// The whole length of the chunk at the start of `bytes`, or 0 when its lengths do not fit.
    static std::size_t ChunkLength(std::span<const std::uint8_t> bytes) {
        if (bytes.size() < ChunkHeaderBytes) return 0;
        const std::int32_t content = Int32At(bytes, 4);
        const std::int32_t children = Int32At(bytes, 8);
        if (content < 0 || children < 0) return 0;
        const std::size_t length =
            ChunkHeaderBytes + static_cast<std::size_t>(content) + static_cast<std::size_t>(children);
        return length <= bytes.size() ? length : 0;
    }

private:
    std::vector<std::string>& dropped;
};

} // namespace

UnknownChunks::Result UnknownChunks::Drop(std::span<const std::uint8_t> file) {
    Result result;
    const std::span<const std::uint8_t> body =
        file.size() > HeaderBytes ? file.subspan(HeaderBytes) : std::span<const std::uint8_t>();
    const std::size_t mainLength = Walker::ChunkLength(body);
    if (mainLength == 0 || std::memcmp(body.data(), "MAIN", 4) != 0) {
        result.bytes.assign(file.begin(), file.end()); // not a layout we can walk: the reader says why
        return result;
    }
    result.bytes.reserve(file.size());
    Append(result.bytes, file.first(HeaderBytes));
    Walker walker(result.dropped);
    walker.Chunk(body.first(mainLength), result.bytes, 0);
    Append(result.bytes, body.subspan(mainLength)); // bytes after the main chunk, as the reader ignores them
    return result;
}

} // namespace Pelmaro
