// The chunk stream: layout, ids, typed contents, dictionaries and frame keys, strings, and the
// failures of malformed bytes.
#include "tests/vox_format/VoxFixtures.h"

#include "vox_format/ChunkFactory.h"
#include "vox_format/ChunkTypeMapping.h"
#include "vox_format/Chunks/Chunk.h"
#include "vox_format/Extensions/ByteArrayExtension.h"
#include "vox_format/FormatParser.h"
#include "vox_format/Helper.h"
#include "vox_format/Interfaces/IGroupNodeChunk.h"
#include "vox_format/Interfaces/IPackChunk.h"
#include "vox_format/Interfaces/IPaletteChunk.h"
#include "vox_format/Interfaces/IShapeNodeChunk.h"
#include "vox_format/Interfaces/ISizeChunk.h"
#include "vox_format/Interfaces/ITransformNodeChunk.h"
#include "vox_format/Interfaces/IVoxelChunk.h"

#include <gtest/gtest.h>

namespace {

using namespace vox_test;
using namespace Pelmaro::Interfaces;
using Pelmaro::ByteWriter;
using Pelmaro::ChunkFactory;
using Pelmaro::ChunkType;

// Builds small chunks byte by byte, parses them and compares the outcome with values worked out by
// hand. Parse hands the bytes to ChunkFactory, and ParseAs also casts the result to the interface
// whose accessors are being checked; some tests drive FormatParser, ChunkTypeMapping, GetRange or
// the Chunk constructor directly. Input that must be rejected runs inside a lambda given to
// ExpectError with the expected error kind and, where the wording matters, message text. Each test
// builds its own bytes, so no state passes between tests and their order does not matter.
std::shared_ptr<IChunk> Parse(const Bytes& bytes) {
    return ChunkFactory::Parse(bytes);
}

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function that returns
// void. A wrong chunk kind is therefore recorded here as a failure while the null pointer still
// goes back to the caller.
template <class T> std::shared_ptr<T> ParseAs(const Bytes& bytes) {
    auto typed = std::dynamic_pointer_cast<T>(Parse(bytes));
    EXPECT_NE(typed, nullptr);
    return typed;
}

TEST(VoxChunkStream, EmptyChunkIsTwelveBytes) {
    // A chunk starts with a four-byte id, an Int32 content length and an Int32 children length, so
    // with both lengths zero the header alone makes up the 12 bytes.
    auto chunk = Parse(Chunk("MAIN"));
    EXPECT_EQ(chunk->Type(), ChunkType::Main);
    EXPECT_EQ(chunk->TotalBytes(), 12);
    EXPECT_TRUE(chunk->Content().empty());
    EXPECT_TRUE(chunk->Children().empty());
    EXPECT_EQ(chunk->ToString(), "Id: Main, Content Length: 0, Children Length: 0");
}

TEST(VoxChunkStream, ChildrenBlockSplitsInFileOrderAndMovesCursorByItsLength) {
    Bytes grandchild = Chunk("NOTE", {9});
    // The grandchild takes 12 + 1 = 13 bytes and the LAYR around it 12 + 2 + 13 = 27. With a
    // 24-byte SIZE and a bare 12-byte IMAP the block is 63 bytes long.
    Bytes children = Join({Chunk("LAYR", {1, 2}, grandchild), Size(1, 2, 3), Chunk("IMAP")});
    Bytes parent = Chunk("MAIN", {7, 7, 7}, children);
    // Bytes after the chunk's end belong to whoever encloses it.
    Bytes withTail = Join({parent, {0xAA, 0xBB}});

    auto chunk = Parse(withTail);
    // The total covers header, content and children, 12 + 3 + 63 = 78, and leaves out the two tail
    // bytes. A parent relies on this figure to find where the next sibling starts.
    EXPECT_EQ(chunk->TotalBytes(), static_cast<std::int32_t>(12 + 3 + children.size()));
    EXPECT_EQ(chunk->Content(), (Bytes{7, 7, 7}));
    ASSERT_EQ(chunk->Children().size(), 3u);
    EXPECT_EQ(chunk->Children()[0]->Type(), ChunkType::Layer);
    // 14 is the LAYR header plus its own two content bytes; the grandchild counts towards its
    // parent's total as well.
    EXPECT_EQ(chunk->Children()[0]->TotalBytes(), static_cast<std::int32_t>(14 + grandchild.size()));
    ASSERT_EQ(chunk->Children()[0]->Children().size(), 1u);
    EXPECT_EQ(chunk->Children()[0]->Children()[0]->Content(), Bytes{9});
    EXPECT_EQ(chunk->Children()[1]->Type(), ChunkType::Size);
    EXPECT_EQ(chunk->Children()[2]->Type(), ChunkType::IndexMap);
    // The two lengths in this text use different units: content is counted in bytes, while
    // children are counted as direct child chunks, 3 here and not the 63 bytes they occupy.
    EXPECT_EQ(chunk->ToString(), "Id: Main, Content Length: 3, Children Length: 3");

    // The trailing 42 acts as a marker. ParseChunks takes a length in bytes, and if it read too
    // little or too much the next ParseInt32 would not return 42.
    Bytes block = Join({children, ByteWriter().Int32(42).Take()});
    Pelmaro::FormatParser parser(block);
    EXPECT_EQ(parser.ParseChunks(static_cast<std::int32_t>(children.size())).size(), 3u);
    EXPECT_EQ(parser.CurrentOffset(), children.size());
    EXPECT_EQ(parser.ParseInt32(), 42);
    // A zero length gives an empty list without touching the data, even though the cursor now
    // stands at the very end.
    EXPECT_TRUE(parser.ParseChunks(0).empty());
}

TEST(VoxChunkStream, UnknownIdsFailWithTheUnresolvedIdMessage) {
    // Ids are matched by exact case, so "Main" and "xyzi" are as unknown as "ABCD".
    for (std::string id : {"main", "Main", "ABCD", "xyzi", "nTRX"}) {
        SCOPED_TRACE(id);
        std::string message =
            "Could not resolve '" + id + "' to an internal chunk type. Has the format specification changed?";
        ExpectError([&] { Parse(Chunk(id)); }, "argument-out-of-range", message);
        // Deep in the tree as well as at the top.
        ExpectError([&] { Parse(Chunk("MAIN", {}, Chunk("LAYR", {}, Chunk(id)))); }, "argument-out-of-range",
                    message);
    }
    // Calls the mapping without a parser in between and catches the concrete type, because the
    // parameter name is checked here too. FAIL is reached only if nothing was thrown.
    try {
        Pelmaro::ChunkTypeMapping::GetChunkId("MAIn");
        FAIL();
    } catch (const Pelmaro::Exceptions::ArgumentOutOfRangeException& error) {
        EXPECT_EQ(error.ParamName(), "chunkType");
        EXPECT_EQ(
            error.Message(),
            "Could not resolve 'MAIn' to an internal chunk type. Has the format specification changed?");
    }
}

// Rows stand in the order of the enum's numeric values, since the row index is compared with the
// value itself: MAIN is 0 and IMAP is 14. A new type needs its row at the matching index and a
// larger loop bound below.
TEST(VoxChunkStream, IdTableMapsEveryKnownId) {
    const std::pair<const char*, ChunkType> table[] = {
        {"MAIN", ChunkType::Main},        {"PACK", ChunkType::Pack},
        {"SIZE", ChunkType::Size},        {"XYZI", ChunkType::Voxel},
        {"RGBA", ChunkType::Palette},     {"MATT", ChunkType::MaterialOld},
        {"MATL", ChunkType::MaterialNew}, {"nTRN", ChunkType::TransformNode},
        {"nGRP", ChunkType::GroupNode},   {"nSHP", ChunkType::ShapeNode},
        {"LAYR", ChunkType::Layer},       {"rOBJ", ChunkType::Object},
        {"rCAM", ChunkType::Camera},      {"NOTE", ChunkType::Note},
        {"IMAP", ChunkType::IndexMap}};
    for (int value = 0; value < 15; ++value) {
        const auto& [id, type] = table[value];
        EXPECT_EQ(static_cast<int>(type), value) << id;
        EXPECT_EQ(Pelmaro::ChunkTypeMapping::GetChunkId(id), type) << id;
        EXPECT_EQ(Pelmaro::ChunkTypeMapping::GetChunkIdString(type), id);
    }
}

TEST(VoxChunkStream, UninterpretedKindsKeepTheirRawContent) {
    // Holds a zero and a byte above 127, so content that was cut at a terminator or treated as
    // text would no longer compare equal.
    Bytes raw = {'_', 'x', 0, 0xFF, 3};
    for (std::string id : {"MATL", "MATT", "LAYR", "rOBJ", "rCAM", "NOTE", "IMAP"}) {
        SCOPED_TRACE(id);
        auto chunk = Parse(Chunk(id, raw, Chunk("NOTE")));
        EXPECT_EQ(chunk->Content(), raw);
        EXPECT_EQ(chunk->Children().size(), 1u);
        EXPECT_EQ(Pelmaro::ChunkTypeMapping::GetChunkIdString(chunk->Type()), id);
        // typeid on the dereferenced pointer gives the dynamic type, so these ids must produce
        // exactly the base class. A derived class would pass the checks above and fail here.
        EXPECT_EQ(typeid(*chunk), typeid(Pelmaro::Chunks::Chunk));
    }
}

TEST(VoxChunkStream, TypedContents) {
    auto pack = ParseAs<IPackChunk>(Chunk("PACK", ByteWriter().Int32(3).Take()));
    EXPECT_EQ(pack->ModelCount(), 3);

    // Content beyond the layout is ignored.
    auto size = ParseAs<ISizeChunk>(Chunk("SIZE", ByteWriter().Int32(4).Int32(6).Int32(8).Int32(99).Take()));
    EXPECT_EQ(size->Size(), glm::vec3(4, 6, 8));
    // The unused fourth number still belongs to the raw content: 4 * 4 = 16 bytes.
    EXPECT_EQ(size->Content().size(), 16u);
    EXPECT_EQ(size->ToString(), "Id: Size, Content Length: 16, Children Length: 0, 4, 6, 8");

    // The content is an Int32 count followed by four bytes per voxel, x, y, z and colour index,
    // which makes 4 + 2 * 4 = 12 bytes. Coordinates are unsigned, so 255 must not come back as -1.
    auto xyzi = ParseAs<IVoxelChunk>(Xyzi({{1, 2, 3, 5}, {255, 0, 254, 255}}));
    ASSERT_EQ(xyzi->Voxels().size(), 2u);
    EXPECT_EQ(xyzi->Voxels()[0].Position, glm::vec3(1, 2, 3));
    EXPECT_EQ(xyzi->Voxels()[0].ColorIndex, 5);
    EXPECT_EQ(xyzi->Voxels()[1].Position, glm::vec3(255, 0, 254));
    EXPECT_EQ(xyzi->Voxels()[1].ColorIndex, 255);
    EXPECT_EQ(xyzi->ToString(), "Id: Voxel, Content Length: 12, Children Length: 0, Voxel Count: 2");
    EXPECT_EQ(xyzi->Voxels()[0].ToString(), "Position: [1, 2, 3], Color Index: [5]");

    Bytes colors = Rgba();
    auto rgba = ParseAs<IPaletteChunk>(colors);
    ASSERT_EQ(rgba->Colors().size(), 256u);
    EXPECT_EQ(rgba->Colors()[0], glm::vec4(0, 255, 7, 255)); // unscaled: 255 stays 255.0
    EXPECT_EQ(rgba->Colors()[200], glm::vec4(200, 55, 7, 255));
    // Skips the 12-byte header to get the bare 1024 bytes of colours, then adds one more entry.
    // With 1028 bytes the palette still has 256 colours, because its size is fixed and not derived
    // from the content length.
    Bytes longer(colors.begin() + 12, colors.end());
    longer.insert(longer.end(), {1, 2, 3, 4});
    EXPECT_EQ(ParseAs<IPaletteChunk>(Chunk("RGBA", longer))->Colors().size(), 256u);
}

TEST(VoxChunkStream, TransformNodeReadsNameHiddenAndFrameKeys) {
    // Three frames cover three situations: keys that are read beside one that is dropped, no keys
    // at all, and a translation with a piece too many. A missing "_t" or "_r" leaves zero.
    auto node = ParseAs<ITransformNodeChunk>(
        Trn(5, 6, {{"_name", "door"}, {"_hidden", "1"}, {"_custom", "kept"}},
            {{{"_t", "-3 10 2"}, {"_r", "20"}, {"_f", "dropped"}}, {}, {{"_t", "1 2 3 4"}}}));
    EXPECT_EQ(node->NodeId(), 5);
    EXPECT_EQ(node->ChildNodeId(), 6);
    EXPECT_EQ(node->ReservedId(), -1);
    EXPECT_EQ(node->LayerId(), 0);
    EXPECT_EQ(node->Name(), std::optional<std::string>("door"));
    EXPECT_TRUE(node->IsHidden());
    EXPECT_EQ(node->Attributes().at("_custom"), "kept");
    // Name and hidden flag are read from the attributes without being taken out of them, so all
    // three pairs remain.
    EXPECT_EQ(node->Attributes().size(), 3u);
    ASSERT_EQ(node->FrameCount(), 3);
    EXPECT_EQ(node->Frames()[0].Translation, glm::vec3(-3, 10, 2));
    EXPECT_EQ(node->Frames()[0].Rotation, 20);
    EXPECT_EQ(node->Frames()[1].Translation, glm::vec3(0));
    EXPECT_EQ(node->Frames()[1].Rotation, 0);
    EXPECT_EQ(node->Frames()[2].Translation, glm::vec3(1, 2, 3)); // extra pieces ignored

    auto bare = ParseAs<ITransformNodeChunk>(Trn(1, 2, {}, {}));
    EXPECT_FALSE(bare->Name().has_value());
    EXPECT_FALSE(bare->IsHidden());
    EXPECT_EQ(bare->FrameCount(), 0);

    // Only the exact text "1" hides a node. "01" and "1 " show that the value is compared as a
    // string and not converted to a number first.
    for (std::string value : {"0", "true", "", "1 ", "01"}) {
        auto node = ParseAs<ITransformNodeChunk>(Trn(1, 2, {{"_hidden", value}}));
        EXPECT_FALSE(node->IsHidden()) << "'" << value << "'";
    }
    // A name that is present but empty stays distinct from a missing one, which has no value at
    // all.
    EXPECT_EQ(ParseAs<ITransformNodeChunk>(Trn(1, 2, {{"_name", ""}}))->Name(),
              std::optional<std::string>(""));
}

// The error kind tells the causes apart: too few pieces give "range", a piece that is not an
// integer gives "format", and an integer too large or small for its type gives "overflow". The
// double space in "1  2 3" leaves an empty piece between two separators, hence "format". "_r" must
// fit an unsigned byte, so 256 and -1 overflow.
TEST(VoxChunkStream, BadFrameValuesFail) {
    struct Case {
        const char* key;
        const char* value;
        const char* kind;
    };
    const Case cases[] = {
        {"_t", "1 2", "range"},
        {"_t", "", "range"},
        {"_t", "1  2 3", "format"},
        {"_t", "a b c", "format"},
        {"_t", "1 2 3.5", "format"},
        {"_t", "1 2 99999999999", "overflow"},
        {"_t", "1 2 2147483648", "overflow"},
        {"_r", "256", "overflow"},
        {"_r", "-1", "overflow"},
        {"_r", "x", "format"},
        {"_r", "", "format"},
        {"_r", "4 ", "format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "='" + c.value + "'");
        ExpectError([&] { Parse(Trn(1, 2, {}, {{{c.key, c.value}}})); }, c.kind);
    }
    // The accepted edges beside the failures above: the lowest Int32 is valid, as is a leading
    // plus sign. The value is -2^31, which a float holds exactly, so comparing for equality is
    // sound.
    EXPECT_EQ(
        ParseAs<ITransformNodeChunk>(Trn(1, 2, {}, {{{"_t", "-2147483648 +5 0"}}}))->Frames()[0].Translation,
        glm::vec3(-2147483648.0f, 5, 0));
    EXPECT_EQ(ParseAs<ITransformNodeChunk>(Trn(1, 2, {}, {{{"_r", "255"}}}))->Frames()[0].Rotation, 255);
}

TEST(VoxChunkStream, GroupAndShapeNodes) {
    auto group = ParseAs<IGroupNodeChunk>(Grp(1, {4, 2, 9}));
    EXPECT_EQ(group->NodeId(), 1);
    EXPECT_EQ(group->ChildrenCount(), 3);
    // Ids keep their file order and are not sorted. Nothing resolves them at this stage either:
    // the group parses although no node 4, 2 or 9 exists.
    EXPECT_EQ(group->ChildrenNodes(), (std::vector<std::int32_t>{4, 2, 9}));

    auto shape = ParseAs<IShapeNodeChunk>(Shp(3, {7, 0}));
    EXPECT_EQ(shape->NodeId(), 3);
    EXPECT_EQ(shape->ModelCount(), 2);
    EXPECT_EQ(shape->Models(), (std::vector<std::int32_t>{7, 0}));
}

TEST(VoxChunkStream, RepeatedDictionaryKeyFails) {
    ExpectError([] { Parse(Trn(1, 2, {{"_name", "a"}, {"_name", "b"}})); }, "duplicate-key", "_name");
    // Equal values do not excuse a repeated key; both pairs here are identical and still fail.
    ExpectError([] { Parse(Trn(1, 2, {}, {{{"_t", "1 2 3"}, {"_t", "1 2 3"}}})); }, "duplicate-key");

    // Frame dictionaries, few keys and many: the key named is that of the first pair, in file order,
    // whose key an earlier pair has; many distinct keys read.
    auto keys = [](int count, std::vector<std::string> then) {
        // Yields k0 to k(count-1), all distinct, and then the extra keys. For example, keys(2,
        // {"k1", "k0"}) gives k0, k1, k1, k0, where the third pair is the first repeat, so k1 is
        // named.
        Pairs pairs;
        for (int i = 0; i < count; ++i) pairs.push_back({"k" + std::to_string(i), "v"});
        for (auto& key : then) pairs.push_back({key, "v"});
        return pairs;
    };
    struct Case {
        Pairs frame;
        const char* key;
    };
    // Each case repeats keys so that another search order would name the wrong one. In a, b, b, a
    // the answer is b, although a comes first in the file and in sort order. In the last case the
    // first x is new, so k5 is met as a repeat before the second x.
    const Case cases[] = {{keys(2, {"k1", "k0"}), "Key: k1"},
                          {{{"a", "1"}, {"b", "2"}, {"b", "3"}, {"a", "4"}}, "Key: b"},
                          {keys(40, {"k39", "k0"}), "Key: k39"},
                          {keys(40, {"k30", "k5", "k30"}), "Key: k30"},
                          {keys(40, {"x", "k5", "x"}), "Key: k5"}};
    for (const Case& c : cases) {
        ExpectError([&] { Parse(Trn(1, 2, {}, {c.frame})); }, "duplicate-key", c.key);
        // A shape's model entries are checked the same way, though they are dropped.
        ExpectError(
            [&] {
                // Fields in order: node id 3, no attributes, one model, model id 0, then that
                // model's own dictionary.
                Parse(Chunk("nSHP", ByteWriter().Int32(3).Pairs({}).Int32(1).Int32(0).Pairs(c.frame).Take()));
            },
            "duplicate-key", c.key);
    }
    Pairs many = keys(300, {});
    // Placed last, so the translation is found only if all 300 pairs before it were read.
    many.push_back({"_t", "4 5 6"});
    EXPECT_EQ(ParseAs<ITransformNodeChunk>(Trn(1, 2, {}, {many}))->Frames()[0].Translation,
              glm::vec3(4, 5, 6));
}

TEST(VoxChunkStream, StringsAreReadAsIso88591) {
    // Every byte stands for the code point of the same value and is returned as UTF-8, so the
    // single byte E9 becomes the two bytes C3 A9. Keys are converted as well as values.
    auto node = ParseAs<ITransformNodeChunk>(Trn(1, 2, {{"_name", "caf\xE9"}, {"\xFF", "\x80"}}));
    EXPECT_EQ(node->Name(), std::optional<std::string>("caf\u00e9"));
    EXPECT_EQ(node->Attributes().at("\u00ff"), "\u0080");

    Bytes bytes = {'a', 0xE9, 0x00, 0xFF};
    Pelmaro::FormatParser parser(bytes);
    // The length counts input bytes, and a zero among them does not end the string. The expected
    // value is joined in pieces because a literal with an embedded zero would be cut there when
    // turned into a std::string.
    EXPECT_EQ(parser.ParseString(4), std::string("a\u00e9") + '\0' + "\u00ff");
    EXPECT_EQ(Pelmaro::Helper::GetCharArray(bytes, 1, 3), (std::u32string{0xE9, 0x00, 0xFF}));
}

TEST(VoxChunkStream, CursorOperations) {
    Bytes bytes = ByteWriter()
                      .Byte(0xFF)
                      .Int32(-2)
                      .String("hi")
                      .Int32(1)
                      .Int32(-2)
                      .Int32(300)
                      .Bytes(Bytes{10, 20, 30, 40, 1, 2, 3, 4})
                      .Take();
    Pelmaro::FormatParser parser(bytes);
    // The value is unsigned despite the method's name: 0xFF reads as 255 and not -1.
    EXPECT_EQ(parser.ParseInt8(), 255);
    EXPECT_EQ(parser.ParseInt32(), -2);
    EXPECT_EQ(parser.ParseStringAuto(), "hi");
    EXPECT_EQ(parser.ParseVector3(), glm::vec3(1, -2, 300));
    // 1 for the byte, 4 for the Int32, 4 + 2 for the length-prefixed "hi" and 12 for the vector
    // make 23. Two colours of four bytes then use up the rest, so the next ParseByte has nothing
    // to read.
    EXPECT_EQ(parser.CurrentOffset(), 23u);
    EXPECT_EQ(parser.ParseColors(2), (std::vector<glm::vec4>{{10, 20, 30, 40}, {1, 2, 3, 4}}));
    ExpectError([&] { parser.ParseByte(); }, "range");

    Pelmaro::FormatParser again(bytes);
    EXPECT_EQ(again.ParseBytes(5), Bytes(bytes.begin(), bytes.begin() + 5));
    // After five bytes the cursor stands on the length of "hi", stored little-endian as 2, 0, 0,
    // 0. Read as a voxel, its fourth byte is the colour index, hence 0.
    EXPECT_EQ(again.ParseRawVoxel().ColorIndex, 0);
}

TEST(VoxChunkStream, ByteRangeCopies) {
    Bytes bytes = {1, 2, 3, 4, 5};
    using Pelmaro::Extensions::ByteArrayExtension;
    // The arguments are start and count, not start and end; without a count the range runs to the
    // end.
    EXPECT_EQ(ByteArrayExtension::GetRange(bytes, 1, 3), (Bytes{2, 3, 4}));
    EXPECT_EQ(ByteArrayExtension::GetRange(bytes, 3), (Bytes{4, 5}));
    // A start equal to the size is valid and gives an empty range; one further is an error.
    EXPECT_TRUE(ByteArrayExtension::GetRange(bytes, 5).empty());
    ExpectError([&] { ByteArrayExtension::GetRange(bytes, 3, 3); }, "range");
    ExpectError([&] { ByteArrayExtension::GetRange(bytes, 6); }, "range");
    // Negative arguments have their own kind, apart from the "range" of a request that runs past
    // the data.
    ExpectError([&] { ByteArrayExtension::GetRange(bytes, 0, -1); }, "argument-out-of-range");
    ExpectError([&] { ByteArrayExtension::GetRange(bytes, -1, 1); }, "argument-out-of-range");
}

TEST(VoxChunkStream, ChildQueries) {
    auto main = Parse(
        Chunk("MAIN", {}, Join({Size(1, 1, 1), Chunk("NOTE", {1}), Size(2, 2, 2), Chunk("NOTE", {2})})));
    // A missing child is an ordinary outcome: the single lookup returns null and the list lookup
    // returns an empty list, without an error.
    EXPECT_EQ(main->GetChild<IPaletteChunk>(), nullptr);
    EXPECT_TRUE(main->GetChildren(ChunkType::Palette).empty());
    // Looked up by type value, because a NOTE is a plain chunk with no interface of its own to ask
    // for. Matches come back in file order.
    auto notes = main->GetChildren(ChunkType::Note);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->Content(), Bytes{1});
    EXPECT_EQ(notes[1]->Content(), Bytes{2});
    auto sizes = main->GetChildren<ISizeChunk>();
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[1]->Size(), glm::vec3(2));
    // With several matches the single lookup returns the first in file order, the 1, 1, 1 one.
    EXPECT_EQ(main->GetChild<ISizeChunk>()->Size(), glm::vec3(1));
}

// The constructor tells a span without a pointer from one that has a pointer but no bytes, and
// reports each with its own exception. Both are caught by concrete type so that the exact message
// can be compared.
TEST(VoxChunkStream, MissingAndEmptyBlocks) {
    try {
        Pelmaro::Chunks::Chunk chunk{std::span<const std::uint8_t>()};
        FAIL();
    } catch (const Pelmaro::Exceptions::ArgumentNullException& error) {
        EXPECT_EQ(error.Kind(), "argument-null");
        EXPECT_EQ(error.Message(), "data is null!");
        EXPECT_EQ(error.ParamName(), "data");
    }
    // Its one byte is never read; the vector only supplies a pointer that is not null for the
    // zero-length span.
    Bytes storage = {1};
    try {
        Pelmaro::Chunks::Chunk chunk{std::span<const std::uint8_t>(storage.data(), std::size_t{0})};
        FAIL();
    } catch (const Pelmaro::Exceptions::ArgumentException& error) {
        EXPECT_EQ(error.Kind(), "argument");
        EXPECT_EQ(error.Message(), "data is empty!");
    }
}

// Two kinds are expected: a length or count that the remaining bytes cannot satisfy gives "range",
// and a negative one gives "argument-out-of-range".
TEST(VoxChunkStream, MalformedBytesFail) {
    Bytes size = Size(1, 1, 1);
    Bytes sizeWithShortContent = Chunk("SIZE", ByteWriter().Int32(1).Int32(1).Take());
    // 1020 bytes are 255 colours, one entry short of the required 256.
    Bytes shortRgba = Chunk("RGBA", Bytes(1020, 0));
    // Declares eight content bytes but only the four of one Int32 follow.
    Bytes contentPastEnd = ByteWriter().Bytes(Bytes{'N', 'O', 'T', 'E'}).Int32(8).Int32(0).Int32(1).Take();
    Bytes childrenPastEnd =
        ByteWriter().Bytes(Bytes{'M', 'A', 'I', 'N'}).Int32(0).Int32(100).Bytes(size).Take();
    // The child fits in the file but not in its parent's children block.
    Bytes childPastParentBlock =
        Join({ByteWriter().Bytes(Bytes{'M', 'A', 'I', 'N'}).Int32(0).Int32(20).Take(), size});
    Bytes negativeContent = ByteWriter().Bytes(Bytes{'N', 'O', 'T', 'E'}).Int32(-1).Int32(0).Take();
    Bytes negativeChildren = ByteWriter().Bytes(Bytes{'N', 'O', 'T', 'E'}).Int32(0).Int32(-12).Take();
    // After node id 1 and a pair count of 1, the -4 is the length of the first key.
    Bytes negativeString = Chunk("nGRP", ByteWriter().Int32(1).Int32(1).Int32(-4).Int32(0).Int32(0).Take());
    Bytes negativeVoxelCount = Chunk("XYZI", ByteWriter().Int32(-1).Take());
    struct Case {
        const char* name;
        Bytes bytes;
        const char* kind;
    };
    const Case cases[] = {
        {"three bytes", Bytes{'M', 'A', 'I'}, "range"},
        {"empty block to the factory", Bytes{}, "range"},
        {"header without lengths", Bytes{'M', 'A', 'I', 'N', 0, 0, 0, 0}, "range"},
        {"content past the end", contentPastEnd, "range"},
        {"children past the end", childrenPastEnd, "range"},
        {"child past its parent's block", childPastParentBlock, "range"},
        {"SIZE content too short", sizeWithShortContent, "range"},
        {"RGBA under 1024 bytes", shortRgba, "range"},
        {"negative content length", negativeContent, "argument-out-of-range"},
        {"negative children length", negativeChildren, "argument-out-of-range"},
        {"negative string length", negativeString, "argument-out-of-range"},
        {"negative voxel count", negativeVoxelCount, "argument-out-of-range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectError([&] { Parse(c.bytes); }, c.kind);
    }
}

// Expecting "range" also pins down where the check happens: reserving room for the declared number
// first could end in an allocation failure instead.
TEST(VoxChunkStream, DeclaredSizesBeyondTheBytesFailBeforeAllocating) {
    // Each of these is a few dozen bytes that declares billions of items.
    constexpr std::int32_t huge = 0x7FFFFFFF;
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Each entry stops at or just after the field that declares too much, so the fields before it
    // must be valid; the nTRN one passes id, attributes, child, reserved id and layer before the
    // frame count. For voxels, 2147483647 * 4 does not fit 32 bits, so the comparison must not
    // wrap. The "just over" case declares two voxels, 8 bytes, and has 4.
    const Case cases[] = {
        {"content length", ByteWriter().Bytes(Bytes{'N', 'O', 'T', 'E'}).Int32(huge).Int32(0).Take()},
        {"children length", ByteWriter().Bytes(Bytes{'M', 'A', 'I', 'N'}).Int32(0).Int32(huge).Take()},
        {"voxel count", Chunk("XYZI", ByteWriter().Int32(huge).Int32(0).Take())},
        {"voxel count just over", Chunk("XYZI", ByteWriter().Int32(2).Int32(0).Take())},
        {"dictionary pairs", Chunk("nGRP", ByteWriter().Int32(1).Int32(huge).Take())},
        {"string length", Chunk("nGRP", ByteWriter().Int32(1).Int32(1).Int32(huge).Take())},
        {"frame count",
         Chunk("nTRN", ByteWriter().Int32(1).Int32(0).Int32(2).Int32(-1).Int32(0).Int32(huge).Take())},
        {"group children", Chunk("nGRP", ByteWriter().Int32(1).Int32(0).Int32(huge).Take())},
        {"shape models", Chunk("nSHP", ByteWriter().Int32(1).Int32(0).Int32(huge).Take())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectError([&] { Parse(c.bytes); }, "range");
    }
}

TEST(VoxChunkStream, NestingDepthIsBounded) {
    // Wraps an innermost NOTE the given number of times, so levels = 2 gives three chunks and 36
    // bytes. A level costs only 12 bytes, so a small input can nest very deeply.
    auto nested = [](int levels) {
        Bytes bytes = Chunk("NOTE");
        for (int i = 0; i < levels; ++i) bytes = Chunk("NOTE", {}, bytes);
        return bytes;
    };
    // The outermost chunk does not count as a level: MaxDepth wrappings, MaxDepth + 1 chunks in
    // all, still parse, and one more is refused.
    EXPECT_EQ(Parse(nested(Pelmaro::Chunks::Chunk::MaxDepth))->TotalBytes(),
              12 * (Pelmaro::Chunks::Chunk::MaxDepth + 1));
    ExpectError([&] { Parse(nested(Pelmaro::Chunks::Chunk::MaxDepth + 1)); }, "invalid-data",
                "nested deeper");
}

} // namespace
