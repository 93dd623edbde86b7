/*
 * Converts between the text of a fragment file and lists of cell indices, and derives the file's
 * name from the model's path. Parse walks the text with two nested scans, entries split at ";" and
 * pieces at ",", and hands each piece to ParseIndex, which yields a checked index or throws
 * through Fail. Size limits are tested before the memory they bound is reserved. Format is the
 * inverse walk and checks nothing. No state is kept between calls.
 */
#include "voxel/fragments/FragmentFile.h"
#include "engine/core/Compat.h"

#include "engine/core/Printable.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace Trelvik {

namespace {

constexpr std::string_view ModelSuffix = ".vox";

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view piece) {
    while (!piece.empty() && IsSpace(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && IsSpace(piece.back())) piece.remove_suffix(1);
    return piece;
}

/// The piece as a designer would want to see it in a log line.
std::string Quote(std::string_view piece) {
    return engine::Printable(piece);
}

// `entry` counts from 0 and includes empty slots, so it matches the slot number in the list.
// ParseIndex relies on this never returning: each check assumes the earlier ones passed.
[[noreturn]] void Fail(std::string_view fileName, std::size_t entry, const std::string& what) {
    throw FragmentFileError("Fragment file " + std::string(fileName) + ", entry " + std::to_string(entry) +
                            ": " + what);
}

/// One piece of an entry: a decimal int32 with an optional sign and white space around it.
std::int32_t ParseIndex(std::string_view piece, std::int64_t cellCount, std::string_view fileName,
                        std::size_t entry) {
    std::string_view digits = Trim(piece);
    // from_chars accepts neither leading white space nor a plus sign, so both are taken off first.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, value);
    // Requiring `stop` to reach the end rejects trailing text: "12x" stops at the x, and "1 2" at
    // the inner space.
    if (digits.empty() || error == std::errc::invalid_argument || stop != end)
        Fail(fileName, entry, Quote(piece) + " is not a cell index (a whole number)");
    // The error must be tested as well as the value: on overflow from_chars leaves `value` at 0,
    // which would otherwise pass as cell 0. The 64-bit parse lets 3000000000 be read and reported
    // as too large.
    if (error == std::errc::result_out_of_range || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        Fail(fileName, entry, Quote(piece) + " does not fit a 32-bit cell index");
    if (value < 0 || value >= cellCount)
        Fail(fileName, entry,
             "cell index " + std::to_string(value) + " lies outside the grid (" + std::to_string(cellCount) +
                 " cells)");
    return static_cast<std::int32_t>(value);
}

} // namespace

std::string FragmentFile::PathFor(std::string_view modelPath, int modelIndex) {
    const std::string replacement = "_" + std::to_string(modelIndex) + ".txt";
    std::string out;
    out.reserve(modelPath.size() + replacement.size());
    for (std::size_t at = 0;;) {
        std::size_t hit = modelPath.find(ModelSuffix, at);
        if (hit == std::string_view::npos) {
            out.append(modelPath.substr(at));
            return out;
        }
        out.append(modelPath.substr(at, hit - at));
        out += replacement;
        // The search resumes behind the match, so a path with two matches has both replaced:
        // "a.vox/b.vox" with index 1 gives "a_1.txt/b_1.txt". Matching is case-sensitive.
        at = hit + ModelSuffix.size();
    }
}

bool FragmentFile::HasOwnName(std::string_view modelPath) {
    return modelPath.find(ModelSuffix) != std::string_view::npos;
}

FragmentList FragmentFile::Parse(std::string_view text, std::int64_t cellCount, std::string_view fileName) {
    // Counted before anything is kept: a file of nothing but ";" would otherwise make a list entry
    // per byte.
    const auto entries = static_cast<std::size_t>(std::count(text.begin(), text.end(), ';')) + 1;
    // Entries number one more than the separators, so an empty text still holds one empty slot.
    if (entries > MaxEntries)
        throw FragmentFileError("Fragment file " + std::string(fileName) + " holds " +
                                std::to_string(entries) + " entries, more than the " +
                                std::to_string(MaxEntries) + " a voxel object keeps");
    FragmentList fragments;
    fragments.reserve(entries);
    std::size_t filled = 0;
    std::size_t entryStart = 0;
    for (std::size_t entry = 0;; ++entry) {
        std::size_t entryEnd = text.find(';', entryStart);
        if (entryEnd == std::string_view::npos) entryEnd = text.size();
        std::string_view body = text.substr(entryStart, entryEnd - entryStart);
        auto& cells = fragments.emplace_back();
        // Only these two forms make an empty slot. Two spaces or a line break go on to ParseIndex
        // and throw, so a newline after a final ";" is rejected.
        if (!body.empty() && body != " ") {
            if (++filled > MaxFragments)
                Fail(fileName, entry,
                     "the file holds more than the " + std::to_string(MaxFragments) +
                         " fragments a voxel object keeps");
            const auto pieces = static_cast<std::int64_t>(std::count(body.begin(), body.end(), ',')) + 1;
            // Bounds the reserve below by the grid's size.
            if (pieces > cellCount)
                Fail(fileName, entry,
                     std::to_string(pieces) + " cell indices, more than the grid's " +
                         std::to_string(cellCount) + " cells");
            cells.reserve(static_cast<std::size_t>(pieces));
            for (std::size_t pieceStart = 0;;) {
                std::size_t pieceEnd = body.find(',', pieceStart);
                if (pieceEnd == std::string_view::npos) pieceEnd = body.size();
                cells.push_back(
                    ParseIndex(body.substr(pieceStart, pieceEnd - pieceStart), cellCount, fileName, entry));
                // Only a piece without a comma behind it ends the loop. For "1," a second, empty
                // piece is therefore still parsed, and fails.
                if (pieceEnd == body.size()) break;
                pieceStart = pieceEnd + 1;
            }
        }
        // A trailing ";" leaves `entryStart` at the text's end, and one more round adds the empty
        // slot: "1;" gives {1}, {}.
        if (entryEnd == text.size()) return fragments;
        entryStart = entryEnd + 1;
    }
}

std::string FragmentFile::Format(const FragmentList& fragments) {
    std::string out;
    std::size_t cells = 0;
    for (const auto& fragment : fragments) cells += fragment.size();
    // An estimate of five digits and a separator per index; longer numbers just make the string
    // grow.
    out.reserve(cells * 6 + fragments.size());
    char digits[16];
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        if (i > 0) out += ';';
        for (std::size_t k = 0; k < fragments[i].size(); ++k) {
            if (k > 0) out += ',';
            // The longest int32, "-2147483648", takes 11 characters, so the 16-byte buffer always
            // suffices.
            auto [end, error] = std::to_chars(digits, digits + sizeof(digits), fragments[i][k]);
            (void)error;
            out.append(digits, end);
        }
    }
    return out;
}

} // namespace Trelvik
