#pragma once
// Newer editors write chunks our reader does not know ("META", and whatever comes next); the reader
// refuses such a file as a whole. This walks the chunk layout alone (ids and lengths, no content)
// and gives the file without those chunks (each dropped with its children), so the tools can bring
// it in. The reader itself is not changed by it: it keeps refusing unknown chunks.
//
//   auto cleaned = Pelmaro::UnknownChunks::Drop(bytes);
//   for (const auto& id : cleaned.dropped) std::cout << "dropped chunk '" << id << "'\n";
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Pelmaro {

class UnknownChunks {
public:
    struct Result {
        std::vector<std::uint8_t> bytes;  ///< the file without its unknown chunks
        std::vector<std::string> dropped; ///< the id of each dropped chunk, in file order
    };

    /// The file without the chunks whose ids the reader does not know. A file whose layout is
    /// damaged (a length past the end, no "MAIN" chunk) keeps the damaged part as it is, for the
    /// reader to report.
    static Result Drop(std::span<const std::uint8_t> file);
};

} // namespace Pelmaro
