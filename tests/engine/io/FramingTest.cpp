// Framing of objects and reading of their fields, binary in both byte orders
// and text, below the level of engine objects.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "MetafileWriter.h"
#include "io/BinaryForm.h"
#include "io/Keywords.h"
#include "io/TextForm.h"

using namespace q3::io;

namespace {

// Opens metafiles held in memory through OpenForm and walks them with the Form and its field
// readers, without building engine objects. Next frames one object at a time into a Node: begin
// and end bound its contents for a nested walk, next leads on to its sibling, and Data gives a
// reader that consumes the fields in order. The binary tests run once per byte order, while the
// text tests cover labels, comments, keywords and unclosed objects. Detection checks what OpenForm
// accepts as a header and how far it reads to decide.
std::unique_ptr<Form> OpenBytes(const std::vector<uint8_t>& bytes) {
    return OpenForm(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::unique_ptr<Form> OpenText(const std::string& text) {
    return OpenForm(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
}

class BinaryFraming : public ::testing::TestWithParam<bool> {};

TEST_P(BinaryFraming, WalksObjectsAndContainerMembers) {
    MetafileWriter w(GetParam());
    w.Begin("cntr").Leaf("trng", {0, 0, 0, 1, 0, 0, 0, 1, 0}).Begin("cntr").Leaf("attr").Leaf("kdif", {1, 0, 0}).End().End();
    w.Leaf("trns", {1, 2, 3});
    auto form = OpenBytes(w.Bytes());
    ASSERT_TRUE(form);
    Node node;
    // The last argument tells Next whether it is walking the top level or a container's members;
    // the difference shows in how a zero type is treated.
    ASSERT_TRUE(form->Next(form->FirstObject(), form->Size(), node, true));
    EXPECT_EQ(node.type, cls::kContainer);
    // Headers take 8 bytes each: the triangle is 8 + 36 = 44, the inner container 8 + 8 + 20 = 36,
    // together 80. The outer container's own header is not counted.
    EXPECT_EQ(node.end - node.begin, 80u);
    Node root;
    ASSERT_TRUE(form->Next(node.begin, node.end, root, false));
    EXPECT_EQ(root.type, cls::kTriangle);
    float points[9];
    ASSERT_TRUE(form->Data(root)->Floats(points, 9));
    EXPECT_EQ(points[3], 1.0f);
    Node child;
    ASSERT_TRUE(form->Next(root.next, node.end, child, false));
    EXPECT_EQ(child.type, cls::kContainer);
    // The inner container is the last member, so its next equals node.end and the walk has to stop
    // there, not run on into the translate that follows.
    EXPECT_FALSE(form->Next(child.next, node.end, child, false));
    Node next;
    ASSERT_TRUE(form->Next(node.next, form->Size(), next, true));
    EXPECT_EQ(next.type, cls::kTranslate);
    EXPECT_FALSE(form->Next(next.next, form->Size(), next, true));
}

TEST_P(BinaryFraming, StopsAtSizesPastTheEndAndZeroTypes) {
    MetafileWriter w(GetParam());
    w.Leaf("trns", {1, 2, 3}).U32(0).U32(0).Code("txmm").U32(1000000);
    auto form = OpenBytes(w.Bytes());
    ASSERT_TRUE(form);
    Node node;
    // The file header takes 24 bytes, so the first object starts at 24.
    ASSERT_TRUE(form->Next(24, form->Size(), node, true));
    EXPECT_FALSE(form->Next(node.next, form->Size(), node, true));  // zero type at top level
    // Starts from the same node.next as the refused call above, so a failed Next must leave that
    // position unchanged.
    EXPECT_TRUE(form->Next(node.next, form->Size(), node, false));  // but framed inside a container
    EXPECT_FALSE(form->Next(node.next, form->Size(), node, false)); // size past the end
}

// The width must leave all ones free for the null index. With 255 values the highest index is 254
// and one byte is enough; with 256, index 255 is real and would collide with null, so two bytes
// are needed. The same step comes between 65535 and 65536.
TEST_P(BinaryFraming, IndexWidthFollowsTheCount) {
    struct Case {
        uint32_t range;
        int width;
    };
    for (Case c : {Case{4, 1}, Case{255, 1}, Case{256, 2}, Case{65535, 2}, Case{65536, 4}}) {
        MetafileWriter w(GetParam());
        w.Begin("tmsh");
        // The casts below cut 0xFFFFFFFF down to 0xFF or 0xFFFF, and the reader must widen it back
        // to the full 32-bit null.
        for (uint32_t v : {0u, 3u, 0xFFFFFFFFu}) {
            if (c.width == 1) w.U8(static_cast<uint8_t>(v));
            if (c.width == 2) w.U16(static_cast<uint16_t>(v));
            if (c.width == 4) w.U32(v);
        }
        // Three narrow indices take 3 or 6 bytes, so this value starts off a 4-byte boundary; a
        // reader that skipped padding would miss 77.
        w.U32(77).End();
        auto form = OpenBytes(w.Bytes());
        Node node;
        ASSERT_TRUE(form->Next(24, form->Size(), node, true));
        auto fields = form->Data(node);
        uint32_t indices[3], after;
        ASSERT_TRUE(fields->Indices(indices, 3, c.range)) << c.range;
        EXPECT_EQ(indices[0], 0u);
        EXPECT_EQ(indices[1], 3u);
        EXPECT_EQ(indices[2], 0xFFFFFFFFu) << "all ones is the null index";
        ASSERT_TRUE(fields->U32(after));
        EXPECT_EQ(after, 77u) << "no padding after compressed indices";
        EXPECT_TRUE(fields->AtEnd());
    }
}

TEST_P(BinaryFraming, StringsArePaddedAndRawDataToo) {
    MetafileWriter w(GetParam());
    // The 10 letters and their terminator make 11 bytes, padded to 12. The three raw bytes get
    // their padding zero by hand, and Bytes must step over it for the 9 to be read correctly.
    w.Begin("strc").String("blue torus").U32(5).U8(1).U8(2).U8(3).U8(0).U32(9).End();
    auto form = OpenBytes(w.Bytes());
    Node node;
    ASSERT_TRUE(form->Next(24, form->Size(), node, true));
    auto fields = form->Data(node);
    std::string s;
    uint32_t v;
    uint8_t raw[3];
    ASSERT_TRUE(fields->String(s));
    EXPECT_EQ(s, "blue torus");
    ASSERT_TRUE(fields->U32(v));
    EXPECT_EQ(v, 5u);
    ASSERT_TRUE(fields->Bytes(raw, 3));
    EXPECT_EQ(raw[2], 3);
    ASSERT_TRUE(fields->U32(v));
    EXPECT_EQ(v, 9u);
    EXPECT_FALSE(fields->U32(v)) << "reads stop at the end of the object";
    EXPECT_FALSE(fields->Fits(1, 1, 1));
}

TEST_P(BinaryFraming, TableOfContentsNamesTargets) {
    MetafileWriter w(GetParam());
    // Taken before Begin, so the offset is that of the container's header, which is the position
    // Target has to return.
    uint32_t target = static_cast<uint32_t>(w.Offset());
    w.Begin("cntr").Leaf("attr").Leaf("kdif", {1, 1, 1}).End();
    w.MarkTable();
    // The entry size of 16 is made up of a 4-byte reference number, an 8-byte offset and a 4-byte
    // type. The single entry has number 1, which is why looking up 2 fails.
    w.Begin("toc ").U64(0).U32(2).U32(0xFFFFFFFF).U32(1).U32(16).U32(1);
    w.U32(1).U64(target).Code("attr").End();
    auto form = OpenBytes(w.Bytes());
    ASSERT_TRUE(form);
    uint32_t pos = 0;
    ASSERT_TRUE(form->Target(1, pos));
    EXPECT_EQ(pos, target);
    EXPECT_TRUE(form->IsTarget(target));
    EXPECT_FALSE(form->Target(2, pos));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, BinaryFraming, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

// The binary cases fail on length, on the leading bytes or on the header size. In text, the header
// word must stand alone and be followed by an opening parenthesis and the full set of fields;
// blanks and comments may come before or between them, but a header inside a comment or a
// parenthesis inside a string does not count.
TEST(Detection, RejectsWhatIsNotAMetafile) {
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        {'3', 'D', 'M', 'F'},
        {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!'},
        // header size other than 16
        {0x33, 0x44, 0x4D, 0x46, 0, 0, 0, 8, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& bytes : cases) EXPECT_FALSE(OpenForm(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_FALSE(OpenText("3DMetafile"));
    EXPECT_FALSE(OpenText("3DMetafile ( 1 )"));
    EXPECT_TRUE(OpenText("3DMetafile ( 1 6 Normal toc> )"));
    EXPECT_TRUE(OpenText("\r\n# written by hand\n  3DMetafile ( 1 # version\n 6 Normal toc> )"));
    EXPECT_FALSE(OpenText("# 3DMetafile ( 1 6 Normal toc> )"));
    EXPECT_TRUE(OpenText("3DMetafile(1 6 Normal toc>)"));
    EXPECT_TRUE(OpenText("3DMetafile # the header\n( 1 6 Normal toc> )"));
    EXPECT_FALSE(OpenText("3DMetafileBox ( 1 6 Normal toc> )"));
    EXPECT_FALSE(OpenText("3DMetafile Box ( 1 6 Normal toc> )"));
    EXPECT_FALSE(OpenText("3DMetafile \"( 1 6 Normal toc> )\""));
    EXPECT_EQ(OpenText("3DMetafile ( 1 6 Stream toc> )")->Mode(), unsigned(kQ3FileModeText | kQ3FileModeStream));
}

// Data that is no metafile is refused from its first bytes: whatever lies
// past them is never read, here an unreadable page.
TEST(Detection, RefusesFromTheFirstBytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* region = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    // Touching the second page now ends the test process, so reading too far cannot pass
    // unnoticed.
    ASSERT_EQ(mprotect(static_cast<char*>(region) + page, page, PROT_NONE), 0);
    auto* bytes = static_cast<uint8_t*>(region);
    const std::vector<std::string> starts = {"", "  \n", "3DMetafileX", "3DMetafile Box", "# note\n3DMetafile x"};
    for (const std::string& start : starts) {
        // The first page is a single word (or spaces, then one) up to the unreadable one.
        std::memset(bytes, 'x', page);
        // Copied without a terminator, so the x bytes carry on from the start text right up to the
        // page's end. Code that looked for the end of that word would run into the unreadable
        // page.
        std::memcpy(bytes, start.data(), start.size());
        // The size covers both pages, so the length alone gives the reader no reason to stop at
        // the first.
        EXPECT_FALSE(OpenForm(bytes, static_cast<uint32_t>(2 * page))) << start;
    }
    munmap(region, 2 * page);
}

TEST(TextFraming, LabelsCustomNamesAndUnclosedObjects) {
    std::string text =
        "3DMetafile ( 1 6 Normal toc> )\n"
        "  box1:\n  Box ( )\n"
        "Custom: ( )\n"
        "Container ( Apple Computer, Inc.:NameElement ( ) CString ( \"a (b)\" ) )\n"
        "Container ( Torus ( 1 2";
    auto form = OpenText(text);
    ASSERT_TRUE(form);
    Node node;
    ASSERT_TRUE(form->Next(form->FirstObject(), form->Size(), node, true));
    EXPECT_EQ(node.type, cls::kBox);
    // The node starts at the class name, past the label and the line break after it.
    EXPECT_EQ(text.substr(node.start, 3), "Box");
    ASSERT_TRUE(form->Next(node.next, form->Size(), node, true));
    // Here the colon is followed directly by the parenthesis, so no class name is left for a label
    // to belong to.
    EXPECT_EQ(text.substr(node.start, 7), "Custom:") << "a class name, not a label";
    ASSERT_TRUE(form->Next(node.next, form->Size(), node, true));
    EXPECT_EQ(node.type, cls::kContainer);
    Node root;
    ASSERT_TRUE(form->Next(node.begin, node.end, root, false));
    // The custom name holds spaces, a comma and a colon, yet it must be framed as one object for
    // the walk to reach the string after it.
    EXPECT_EQ(root.type, 0) << "custom classes are unknown";
    Node string;
    ASSERT_TRUE(form->Next(root.next, node.end, string, false));
    EXPECT_EQ(string.type, cls::kCString);
    std::string value;
    ASSERT_TRUE(form->Data(string)->String(value));
    // The parentheses inside the quotes must not count as nesting, or the container would close
    // too early.
    EXPECT_EQ(value, "a (b)");
    ASSERT_TRUE(form->Next(node.next, form->Size(), node, true));
    EXPECT_EQ(node.end, text.size()) << "an object left open closes at the end of the file";
    ASSERT_TRUE(form->Next(node.begin, node.end, root, false));
    EXPECT_EQ(root.type, cls::kTorus);
    float values[3];
    // The torus is framed although it is cut off, but it holds just two numbers, so asking for
    // three fails.
    EXPECT_FALSE(form->Data(root)->Floats(values, 3));
}

TEST(TextFraming, FieldsReadKeywordsFlagsAndHex) {
    std::string text =
        "3DMetafile ( 1 6 Normal toc> )\n"
        "Thing ( exclude NoBoundingBox | \n NoBoundingSphere 7 Top 0x0102 0x03 1.5, -1 )";
    auto form = OpenText(text);
    Node node;
    ASSERT_TRUE(form->Next(form->FirstObject(), form->Size(), node, true));
    auto fields = form->Data(node);
    uint32_t packing, flags, number, caps, index;
    uint8_t bytes[3];
    float real;
    ASSERT_TRUE(fields->Enum(names::kPacking, packing));
    EXPECT_EQ(packing, 1u);
    // The bar joins both keywords across the line break into 0x0C. No bar comes before the 7, so
    // the flags end there and the number is left for the next read.
    ASSERT_TRUE(fields->Flags(names::kGroupState, flags));
    EXPECT_EQ(flags, 0x0Cu);
    ASSERT_TRUE(fields->Enum(names::kPacking, number));
    EXPECT_EQ(number, 7u) << "a number stands for an enum";
    ASSERT_TRUE(fields->Flags(names::kCaps, caps));
    EXPECT_EQ(caps, 1u);
    // Bytes are gathered across hex words: 0x0102 gives 1 and 2, and 0x03 gives the third.
    ASSERT_TRUE(fields->Bytes(bytes, 3));
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[2], 3);
    ASSERT_TRUE(fields->F32(real));
    EXPECT_EQ(real, 1.5f);
    // In text the null index is written as -1 and is accepted although the range is 4.
    ASSERT_TRUE(fields->Indices(&index, 1, 4));
    EXPECT_EQ(index, 0xFFFFFFFFu);
    EXPECT_TRUE(fields->AtEnd());
}

TEST(TextFraming, ReferencesResolveThroughLabelsAndTheTable) {
    std::string text =
        "3DMetafile ( 1 6 Normal tableofcontents0> )\n"
        "shared:\nContainer ( AttributeSet ( ) DiffuseColor ( 1 0 0 ) )\n"
        "Reference ( 1 )\n"
        "tableofcontents0:\nTableOfContents ( tableofcontents1> 2 -1 1 16 1\n 1 shared>\n AttributeSet )\n";
    auto form = OpenText(text);
    ASSERT_TRUE(form);
    uint32_t pos;
    ASSERT_TRUE(form->Target(1, pos));
    // The label in the table leads to the class name itself, not to the "shared:" line above it,
    // so the position can be handed straight to Next.
    EXPECT_EQ(text.substr(pos, 9), "Container");
    EXPECT_TRUE(form->IsTarget(pos));
    EXPECT_FALSE(form->Target(2, pos));
}

}  // namespace
