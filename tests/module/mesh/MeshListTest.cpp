// The four list classes through the host: indexed access and its bounds,
// the arithmetic of each member, the common range of operations over
// several lists, and lists that view no array (detached or made by a script).
#include <algorithm>
#include <functional>

#include "MeshFixture.h"

namespace orvex::mesh_test {
namespace {

class MeshListTest : public MeshTest {};

// Float of a Double as the lists store it.
double F(double value) { return static_cast<float>(value); }

// The arguments leave out the index, because the test puts its own index in front of them: SetXYZ
// with {1, 2, 3} is called as (10, 1, 2, 3), then with the other indices.
struct IndexCase {
    const char* list;    // the Trimesh method that gives the list
    const char* method;
    std::vector<Value> args;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a failing
// case; without it the struct would be printed as raw bytes.
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.list << "." << c.method; }

class IndexCheckTest : public MeshListTest, public ::testing::WithParamInterface<IndexCase> {};

// Every list of a mesh of 10 vertices and 10 triangles answers indices
// outside 0..9 with OutOfBoundsException, a zero result and no change.
TEST_P(IndexCheckTest, IndicesOutsideTheListRaiseAndChangeNothing) {
    const IndexCase& c = GetParam();
    ObjectRef mesh = NewMesh(10, 10);
    // Colours and UVs are switched on before the list is fetched, since a mesh without such an
    // array gives nil for its list and the assertion below would stop the test.
    Set(mesh, "HasVertexColors", Value::Bool(true));
    Set(mesh, "HasVertexUVs", Value::Bool(true));
    ObjectRef list = ListOf(mesh, c.list);
    ASSERT_NE(list, nullptr);
    const std::vector<unsigned char> before = Bytes(mesh);
    // 10 is the first index past the end and -1 the last one before the start. The two extremes
    // would expose a bounds check whose arithmetic overflows before the comparison.
    for (int32_t bad : {10, -1, INT32_MIN, INT32_MAX}) {
        std::vector<Value> args = c.args;
        args.insert(args.begin(), Value::Int(bad));
        CallResult result = Call(list, c.method, args);
        EXPECT_EQ(result.exceptionClass, "OutOfBoundsException") << bad;
        EXPECT_EQ(result.result.integer, 0);
        EXPECT_EQ(result.result.number, 0.0);
        EXPECT_EQ(result.result.object, nullptr);
        // The getters with ByRef parameters are given 7 in each, as Integers for GetABC and
        // Doubles for GetUV. Adding both fields checks whichever one carries the value, so one
        // line serves both kinds.
        for (const Value& out : result.byRef) EXPECT_EQ(out.integer + out.number, 7) << "a ByRef was written";
    }
    EXPECT_EQ(Bytes(mesh), before);
    // The same arguments with index 9, the last valid one, must raise nothing. This shows that the
    // exceptions above came from the index and not from another argument, such as the nil given to
    // SetVector.
    std::vector<Value> args = c.args;
    args.insert(args.begin(), Value::Int(9));
    EXPECT_EQ(Raised(list, c.method, args), "");
}

// Test names are list and method joined, as in "VertexUVs_SetUV". GoogleTest needs them unique, so
// a second case for the same pair would need a different naming scheme.
INSTANTIATE_TEST_SUITE_P(
    Members, IndexCheckTest,
    ::testing::Values(IndexCase{"VertexPositions", "X", {}}, IndexCase{"VertexPositions", "Z", {}},
                      IndexCase{"VertexPositions", "SetXYZ", {Value::Dbl(1), Value::Dbl(2), Value::Dbl(3)}},
                      IndexCase{"VertexPositions", "GetVector", {}},
                      IndexCase{"VertexPositions", "SetVector", {Value::Nil()}},
                      IndexCase{"Triangles", "B", {}},
                      IndexCase{"Triangles", "GetABC", {Value::Int(7), Value::Int(7), Value::Int(7)}},
                      IndexCase{"Triangles", "SetABC", {Value::Int(1), Value::Int(2), Value::Int(3)}},
                      IndexCase{"VertexColors", "Item", {}},
                      IndexCase{"VertexUVs", "V", {}},
                      IndexCase{"VertexUVs", "GetUV", {Value::Dbl(7), Value::Dbl(7)}},
                      IndexCase{"VertexUVs", "SetUV", {Value::Dbl(1), Value::Dbl(2)}}),
    [](const auto& info) { return std::string(info.param.list) + "_" + info.param.method; });

TEST_F(MeshListTest, IndexedWritesRaiseOutsideTheListToo) {
    ObjectRef mesh = NewMesh(10, 1);
    ObjectRef positions = ListOf(mesh, "VertexPositions");
    EXPECT_EQ(H().Assign(positions, "X", {Value::Int(10)}, Value::Dbl(1)).exceptionClass, "OutOfBoundsException");
    // The mesh has a single triangle, so index 1 is already outside the list. Assign covers writes
    // of the form list.A(1) = value, which the Call-based cases above don't reach.
    EXPECT_EQ(H().Assign(ListOf(mesh, "Triangles"), "A", {Value::Int(1)}, Value::Int(1)).exceptionClass,
              "OutOfBoundsException");
    ASSERT_TRUE(H().Assign(positions, "X", {Value::Int(9)}, Value::Dbl(0.1)).exceptionClass.empty());
    EXPECT_EQ(At(positions, 9).x, F(0.1)) << "the last position, in single precision";
}

TEST_F(MeshListTest, VectorsGoInAndOutInSinglePrecision) {
    ObjectRef mesh = NewMesh(3);
    ObjectRef list = ListOf(mesh, "VertexPositions");
    // 0.1 has no exact single-precision form, so it reads back as F(0.1) and not as 0.1, while
    // -2.5 is exact. With the expected values rounded the same way, the tolerance can be zero.
    SetAt(list, 0, {0.1, -2.5, 1e10});
    ExpectNear(At(list, 0), {F(0.1), -2.5, F(1e10)}, 0);
    H().Assign(list, "Y", {Value::Int(1)}, Value::Dbl(0.2));
    EXPECT_EQ(At(list, 1).y, F(0.2));

    ObjectRef copy = CallObject(list, "GetVector", {Value::Int(0)});
    ExpectNear(VectorOf(copy), At(list, 0), 0);
    SetVector(copy, {9, 9, 9});
    ExpectNear(At(list, 0), {F(0.1), -2.5, F(1e10)}, 0);  // GetVector hands out a copy

    // The copy now holds (9, 9, 9) and goes into another element. A nil vector is then accepted
    // and stores (0, 0, 0), unlike a nil list argument, which raises.
    Call(list, "SetVector", {Value::Int(2), Value::Obj(copy)});
    ExpectNear(At(list, 2), {9, 9, 9}, 0);
    Call(list, "SetVector", {Value::Int(2), Value::Nil()});
    ExpectNear(At(list, 2), {0, 0, 0}, 0);
}

TEST_F(MeshListTest, BulkArithmeticRoundsOncePerComponent) {
    ObjectRef mesh = NewMesh(4);
    ObjectRef list = ListOf(mesh, "VertexPositions");
    const Vec3 start[4] = {{1.1, -3.3, 7.7}, {0, 0, 0}, {1e-3, 2e5, -0.3}, {5, 6, 7}};
    auto reset = [&] {
        for (int32_t i = 0; i < 4; ++i) SetAt(list, i, start[i]);
    };
    // The expected value starts from the stored float, applies the operation in double and rounds
    // once at the end. Arithmetic done wholly in single precision could end on a neighbouring
    // float, and the exact comparison would fail. The second argument of the callback is the axis,
    // 0 to 2.
    auto expectEach = [&](const std::function<double(double, int)>& expected, const char* what) {
        for (int32_t i = 0; i < 4; ++i) {
            const Vec3 v = At(list, i);
            EXPECT_EQ(v.x, F(expected(F(start[i].x), 0))) << what << " " << i;
            EXPECT_EQ(v.y, F(expected(F(start[i].y), 1))) << what << " " << i;
            EXPECT_EQ(v.z, F(expected(F(start[i].z), 2))) << what << " " << i;
        }
    };

    reset();
    // Three operations that must change nothing run in a row: a zero vector, a nil vector, which
    // counts as zero, and a factor of 1. One check afterwards covers them all, and the halving
    // that follows can start without a reset.
    Call(list, "AddToAll", {Value::Obj(NewVector({0, 0, 0}))});
    EXPECT_EQ(Raised(list, "AddToAll", {Value::Nil()}), "");
    Call(list, "MultiplyAllBy", {Value::Dbl(1.0)});
    expectEach([](double c, int) { return c; }, "untouched");

    Call(list, "MultiplyAllBy", {Value::Dbl(0.5)});
    expectEach([](double c, int) { return c * 0.5; }, "halved");

    reset();
    Call(list, "MultiplyAllBy", {Value::Dbl(3.3)});
    expectEach([](double c, int) { return c * 3.3; }, "double product");

    reset();
    // The deltas are rounded to single precision before the double sum, because that is the
    // precision in which the vector's components take part. The zero in y also checks that an axis
    // without a delta keeps its value.
    const double delta[3] = {F(0.1), 0, F(-1e-7)};
    Call(list, "AddToAll", {Value::Obj(NewVector({0.1, 0, -1e-7}))});
    expectEach([&](double c, int axis) { return c + delta[axis]; }, "double sum");

    // The lengths are 5 and 2, giving (0.6, 0.8, 0) and (0, 0, -1). Elements 2 and 3 still hold
    // the sums from above; they are normalized too but not checked.
    SetAt(list, 0, {3, 4, 0});
    SetAt(list, 1, {0, 0, -2});
    Call(list, "NormalizeAll");
    ExpectNear(At(list, 0), {0.6, 0.8, 0}, 1e-6);
    ExpectNear(At(list, 1), {0, 0, -1}, 1e-6);

    // Normals far from unit length keep their direction.
    SetAt(list, 0, {3e19, 4e19, 0});
    SetAt(list, 1, {0, 0, -2e-25});
    // Squared in single precision, 3e19 would overflow (9e38 against a maximum near 3.4e38) and
    // 2e-25 would vanish (4e-50). The expected directions come out only if the length is worked
    // out with a wider range or after scaling.
    Call(list, "NormalizeAll");
    ExpectNear(At(list, 0), {0.6, 0.8, 0}, 1e-6);
    ExpectNear(At(list, 1), {0, 0, -1}, 1e-6);
}

// Lists of 3, 5, 8 and 10 elements, element i of the list of n holding
// (100 n + i, ...); an operation writes the common range only.
struct RangeCase {
    const char* name;
    const char* method;
    int target, first, second;  // sizes; second 0: one argument
    // The number of leading elements the operation may change, which is the smallest of the sizes
    // involved. Elements from this index on must keep their old values.
    int written;
    // Called once with the x values and once with the z values, which are 0.5 higher in each list.
    // It is a plain function pointer, so the lambdas in the cases can't capture anything.
    double (*expected)(double target, double first, double second);
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class CommonRangeTest : public MeshListTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(CommonRangeTest, OnlyIndicesAllListsHaveAreWritten) {
    const RangeCase& c = GetParam();
    auto makeList = [&](int n) {
        ObjectRef list = ListOf(NewMesh(n), "VertexPositions");
        Fill(list, n, 100.0 * n);
        return list;
    };
    ObjectRef target = makeList(c.target);
    ObjectRef first = makeList(c.first);
    std::vector<Value> args{Value::Obj(first)};
    // With second at 0 no further argument is passed. The value b computed below is then just i,
    // and the lambdas of the one-argument cases ignore it.
    if (c.second != 0) args.push_back(Value::Obj(makeList(c.second)));
    EXPECT_EQ(Raised(target, c.method, args), "");
    for (int i = 0; i < c.target; ++i) {
        // For SumOfFiveAndEightIntoTen, element 4 becomes 504 + 804 = 1308, while element 5 is
        // beyond the list of five and stays 1005. The hundreds digits tell which list a wrong
        // value came from.
        const double t = 100.0 * c.target + i, a = 100.0 * c.first + i, b = 100.0 * c.second + i;
        const double x = i < c.written ? c.expected(t, a, b) : t;
        EXPECT_EQ(At(target, i).x, x) << i;
        EXPECT_EQ(At(target, i).z, i < c.written ? c.expected(t + 0.5, a + 0.5, b + 0.5) : t + 0.5) << i;
    }
    EXPECT_EQ(At(first, c.first - 1).x, 100.0 * c.first + c.first - 1) << "the argument is left as it was";
}

// The target is the longest list in some cases and the shortest in others, and either argument may
// be the limit, so a loop bounded by only one of the sizes fails at least one case.
INSTANTIATE_TEST_SUITE_P(
    Operations, CommonRangeTest,
    ::testing::Values(
        RangeCase{"CopyThreeIntoTen", "Copy", 10, 3, 0, 3, [](double, double a, double) { return a; }},
        RangeCase{"CopyTenIntoThree", "Copy", 3, 10, 0, 3, [](double, double a, double) { return a; }},
        RangeCase{"AddFiveToTen", "AddList", 10, 5, 0, 5, [](double t, double a, double) { return t + a; }},
        RangeCase{"SumOfFiveAndEightIntoTen", "SetToSum", 10, 5, 8, 5,
                  [](double, double a, double b) { return a + b; }},
        RangeCase{"SumOfTenAndEightIntoFive", "SetToSum", 5, 10, 8, 5,
                  [](double, double a, double b) { return a + b; }},
        RangeCase{"DifferenceOfEightAndTenIntoTen", "SetToDifference", 10, 8, 10, 8,
                  [](double, double a, double b) { return a - b; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshListTest, AListMayBeItsOwnArgument) {
    ObjectRef list = ListOf(NewMesh(4), "VertexPositions");
    Fill(list, 4, 1);
    Call(list, "Copy", {Value::Obj(list)});
    for (int32_t i = 0; i < 4; ++i) ExpectNear(At(list, i), {1.0 + i, 1.25 + i, 1.5 + i}, 0);
    Call(list, "AddList", {Value::Obj(list)});
    // AddList has doubled each element. Subtracting a list of two new, all-zero positions reaches
    // only elements 0 and 1 and leaves them equal, so the whole list must still read 2 + 2i in x.
    Call(list, "SetToDifference", {Value::Obj(list), Value::Obj(ListOf(NewMesh(2), "VertexPositions"))});
    for (int32_t i = 0; i < 4; ++i) ExpectNear(At(list, i), {2.0 + 2 * i, 2.5 + 2 * i, 3.0 + 2 * i}, 0);
    // The target is also both operands: element 3 goes from (8, 8.5, 9) to (16, 17, 18). Each
    // component has to be read from both operands before it is written.
    Call(list, "SetToSum", {Value::Obj(list), Value::Obj(list)});
    ExpectNear(At(list, 3), {16, 17, 18}, 0);
}

TEST_F(MeshListTest, NilListArgumentsRaiseNilObjectException) {
    ObjectRef mesh = NewMesh(3, 3);
    Set(mesh, "HasVertexColors", Value::Bool(true));
    Set(mesh, "HasVertexUVs", Value::Bool(true));
    ObjectRef positions = ListOf(mesh, "VertexPositions");
    Fill(positions, 3, 1);
    const Value nil = Value::Nil(), some = Value::Obj(positions);
    // Nil is tried in either position of the two-list operations. With {some, nil} the first
    // operand is valid, so the check of the values after the loop shows that both are tested
    // before anything is written.
    const std::vector<std::pair<const char*, std::vector<Value>>> vectorCalls = {
        {"Copy", {nil}}, {"AddList", {nil}}, {"SetToSum", {nil, some}}, {"SetToSum", {some, nil}},
        {"SetToDifference", {nil, nil}}};
    for (const auto& [method, args] : vectorCalls) EXPECT_EQ(Raised(positions, method, args), "NilObjectException") << method;
    for (int32_t i = 0; i < 3; ++i) ExpectNear(At(positions, i), {1.0 + i, 1.25 + i, 1.5 + i}, 0);
    for (const char* list : {"Triangles", "VertexColors", "VertexUVs"})
        EXPECT_EQ(Raised(ListOf(mesh, list), "Copy", {nil}), "NilObjectException") << list;
}

TEST_F(MeshListTest, EveryByteValueReadsBackAsWritten) {
    ObjectRef mesh = NewMesh(256);
    Set(mesh, "HasVertexColors", Value::Bool(true));
    ObjectRef colors = ListOf(mesh, "VertexColors");
    // Red rises, green falls and blue steps by 7, so each channel takes all 256 values, and
    // swapped channels show up. For v = 100 that is 0x64, 0x9B and 700 & 255 = 0xBC, packed as
    // 0x649BBC.
    auto packed = [](int32_t v) { return (v << 16) | ((255 - v) << 8) | ((v * 7) & 255); };
    for (int32_t v = 0; v < 256; ++v) H().Assign(colors, "Item", {Value::Int(v)}, Value::Col(packed(v)));
    // Reading starts only after all the writes, so a write that spilled into a neighbouring
    // element would be seen as well.
    for (int32_t v = 0; v < 256; ++v) EXPECT_EQ(Call(colors, "Item", {Value::Int(v)}).result.integer, packed(v)) << v;

    H().Assign(colors, "Item", {Value::Int(0)}, Value::Col(0xFF8000));
    // Colours are the only attribute switched on, so they are entry 0 of the attribute array. The
    // middle channel 0x80 must be stored as 128 / 255 divided in double and rounded once.
    const auto* stored = static_cast<const TQ3ColorRGB*>(Record(mesh).vertexAttributeTypes[0].data);
    EXPECT_EQ(stored[0].r, 1.0f);
    EXPECT_EQ(stored[0].g, static_cast<float>(128 / 255.0));
    EXPECT_EQ(stored[0].b, 0.0f);
    H().Assign(colors, "Item", {Value::Int(1)}, Value::Col(0x7F123456));
    EXPECT_EQ(Call(colors, "Item", {Value::Int(1)}).result.integer, 0x123456) << "bits above the colour are dropped";
}

TEST_F(MeshListTest, AddRGBToAllKeepsEveryComponentWithinZeroToOne) {
    ObjectRef mesh = NewMesh(3);
    Set(mesh, "HasVertexColors", Value::Bool(true));
    ObjectRef colors = ListOf(mesh, "VertexColors");
    // This points into the live record, so the test can plant components outside 0 to 1. The
    // originals are copied to before because the call overwrites them in place.
    auto* stored = static_cast<TQ3ColorRGB*>(Record(mesh).vertexAttributeTypes[0].data);
    // Blue within 0..1, above it and below it, as a copied mesh might carry.
    stored[0] = {0.2f, 0.5f, 0.3f};
    stored[1] = {0.9f, 0.01f, 1.5f};
    stored[2] = {0.0f, 1.0f, -0.5f};
    const TQ3ColorRGB before[3] = {stored[0], stored[1], stored[2]};
    // 300 / 255 is above 1, so red ends at 1 even from 0. Green loses about 0.078, which takes
    // 0.01 to 0 and 0.5 to about 0.42. Blue is given 0, yet 1.5 and -0.5 must still be brought to
    // 1 and 0, so a zero delta is no reason to skip a channel.
    Call(colors, "AddRGBToAll", {Value::Int(300), Value::Int(-20), Value::Int(0)});
    const float blue[3] = {0.3f, 1.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stored[i].r, 1.0f) << i;
        EXPECT_EQ(stored[i].g, std::max(0.0f, static_cast<float>(before[i].g - 20 / 255.0))) << i;
        EXPECT_EQ(stored[i].b, blue[i]) << i;
    }
    EXPECT_EQ(stored[1].g, 0.0f);
}

TEST_F(MeshListTest, TriangleIndicesKeepAll32Bits) {
    ObjectRef mesh = NewMesh(3, 2);
    ObjectRef triangles = ListOf(mesh, "Triangles");
    // The list stores an index as it is given, without comparing it with the three vertices. -1
    // becomes 0xFFFFFFFF in the unsigned field and reads back as -1.
    H().Assign(triangles, "A", {Value::Int(0)}, Value::Int(-1));
    EXPECT_EQ(Record(mesh).triangles[0].pointIndices[0], 0xFFFFFFFFu);
    EXPECT_EQ(Call(triangles, "A", {Value::Int(0)}).result.integer, -1);
    H().Assign(triangles, "C", {Value::Int(0)}, Value::Int(INT32_MIN));
    EXPECT_EQ(Record(mesh).triangles[0].pointIndices[2], 0x80000000u);

    // The three corners differ, so a getter or setter that mixes up their order is caught.
    // Triangle 0 keeps its out-of-range values for the copy below.
    Call(triangles, "SetABC", {Value::Int(1), Value::Int(2), Value::Int(0), Value::Int(1)});
    CallResult abc = Call(triangles, "GetABC", {Value::Int(1)});
    ASSERT_EQ(abc.byRef.size(), 3u);
    EXPECT_EQ(abc.byRef[0].integer, 2);
    EXPECT_EQ(abc.byRef[1].integer, 0);
    EXPECT_EQ(abc.byRef[2].integer, 1);
    EXPECT_EQ(Call(triangles, "B", {Value::Int(1)}).result.integer, 0);

    // The target has one triangle, so only triangle 0 is copied, and its index of -1 must pass
    // through unchanged.
    ObjectRef other = ListOf(NewMesh(3, 1), "Triangles");
    Call(other, "Copy", {Value::Obj(triangles)});
    EXPECT_EQ(Call(other, "A", {Value::Int(0)}).result.integer, -1);
}

TEST_F(MeshListTest, TextureCoordinatesGoInAndOutInSinglePrecision) {
    ObjectRef mesh = NewMesh(2);
    Set(mesh, "HasVertexUVs", Value::Bool(true));
    ObjectRef uvs = ListOf(mesh, "VertexUVs");
    Call(uvs, "SetUV", {Value::Int(0), Value::Dbl(0.1), Value::Dbl(0.9)});
    H().Assign(uvs, "V", {Value::Int(1)}, Value::Dbl(-3));
    CallResult uv = Call(uvs, "GetUV", {Value::Int(0)});
    ASSERT_EQ(uv.byRef.size(), 2u);
    EXPECT_EQ(uv.byRef[0].number, F(0.1));
    EXPECT_EQ(uv.byRef[1].number, F(0.9));
    // The sums are made in double and rounded on storing. Vertex 1 started at (0, -3), since only
    // its V was assigned, and moves to exactly (0.5, -3.25).
    Call(uvs, "AddToAll", {Value::Dbl(0.5), Value::Dbl(-0.25)});
    EXPECT_EQ(Call(uvs, "U", {Value::Int(0)}).result.number, F(F(0.1) + 0.5));
    EXPECT_EQ(Call(uvs, "V", {Value::Int(1)}).result.number, -3.25);
    EXPECT_EQ(Call(uvs, "U", {Value::Int(1)}).result.number, 0.5);

    ObjectRef small = NewMesh(1);
    Set(small, "HasVertexUVs", Value::Bool(true));
    ObjectRef into = ListOf(small, "VertexUVs");
    Call(into, "Copy", {Value::Obj(uvs)});
    // No F is needed around the difference: both 0.9 and the result 0.65 lie between 0.5 and 1,
    // where floats are equally spaced, so subtracting 0.25 is exact.
    EXPECT_EQ(Call(into, "V", {Value::Int(0)}).result.number, F(0.9) - 0.25);
}

// A list with no array: each indexed access raises at index 0, each bulk
// operation does nothing, and as an argument it counts as empty.
enum class Detachment { MeshDestroyed, ColorsOff, NormalsOff, UVsOff, NewVertexCount, MadeByAScript };

struct Detached {
    const char* name;
    const char* listMethod;  // the mesh method that gives the list before the change
    Detachment how;
};

void PrintTo(const Detached& d, std::ostream* os) { *os << d.name; }

class DetachedListTest : public MeshListTest, public ::testing::WithParamInterface<Detached> {
protected:
    // The list, detached the case's way.
    ObjectRef DetachedList() {
        const Detached& d = GetParam();
        ObjectRef mesh = NewMesh(4, 4);
        // All three attributes are switched on before the list is taken, so any listMethod gives a
        // bound list at first. The change in the switch then acts on a list that had an array.
        for (const char* attribute : {"HasVertexNormals", "HasVertexColors", "HasVertexUVs"})
            Set(mesh, attribute, Value::Bool(true));
        ObjectRef list = ListOf(mesh, d.listMethod);
        switch (d.how) {
            case Detachment::MeshDestroyed: Release(mesh); break;
            case Detachment::ColorsOff: Set(mesh, "HasVertexColors", Value::Bool(false)); break;
            case Detachment::NormalsOff: Set(mesh, "HasVertexNormals", Value::Bool(false)); break;
            case Detachment::UVsOff: Set(mesh, "HasVertexUVs", Value::Bool(false)); break;
            // The count stays at 4, so this shows that assigning VertexCount drops the vertex
            // attributes even when the number doesn't change. A caller has to switch them on and
            // fetch the lists again.
            case Detachment::NewVertexCount: Set(mesh, "VertexCount", Value::Int(4)); break;
            // The mesh's own list only supplies the class name here. The object returned is a new
            // one of the same class that was not obtained from a mesh.
            case Detachment::MadeByAScript: list = New(H().ClassOf(list)->name); break;
        }
        // Two ways are left out: a destroyed mesh can't be asked, and a script-made list leaves
        // the mesh with its arrays intact, so its method would still return a list.
        if (d.how != Detachment::MeshDestroyed && d.how != Detachment::MadeByAScript) {
            EXPECT_EQ(CallObject(mesh, d.listMethod), nullptr) << "the mesh has no such array any more";
        }
        return list;
    }
};

TEST_P(DetachedListTest, RaisesAtIndexZeroAndIgnoresBulkOperations) {
    ObjectRef list = DetachedList();
    ASSERT_NE(list, nullptr);
    const host::ClassInfo* cls = H().ClassOf(list);
    // The methods come from the class's own declaration, so one added to a list class later is
    // tested with no change here. Arguments are chosen by type, and a type not named below
    // receives the list itself, so a new kind of parameter needs its own branch.
    for (const host::MethodInfo& m : cls->methods) {
        std::vector<Value> args;
        for (const host::ParamInfo& p : m.decl.params) {
            if (p.type == "Integer") args.push_back(Value::Int(p.name == "index" ? 0 : 50));
            else if (p.type == "Double") args.push_back(Value::Dbl(2));
            else if (p.type == "Vector3D") args.push_back(Value::Obj(NewVector({1, 1, 1})));
            else args.push_back(Value::Obj(list));
        }
        // The parameter's name decides what is expected: a method whose first parameter is called
        // index must raise, and the others must run quietly. An indexed method that names it
        // differently would be judged as a bulk operation.
        const bool indexed = !m.decl.params.empty() && m.decl.params[0].name == "index";
        EXPECT_EQ(Raised(list, m.decl.name, args), indexed ? "OutOfBoundsException" : "") << m.decl.name;
        if (m.assignable) {
            // Members that aren't Doubles, such as triangle corners and colours, are assigned an
            // Integer. The value hardly matters, because the assignment has to raise at index 0.
            const Value value = m.decl.resultType == "Double" ? Value::Dbl(1) : Value::Int(1);
            EXPECT_EQ(H().Assign(list, m.decl.name, args, value).exceptionClass, "OutOfBoundsException") << m.decl.name;
        }
    }
    // As an argument it is empty: a bound list copies nothing from it.
    ObjectRef mesh = NewMesh(1, 1);
    for (const char* attribute : {"HasVertexNormals", "HasVertexColors", "HasVertexUVs"})
        Set(mesh, attribute, Value::Bool(true));
    // This list has one element, so copying from a source wrongly taken as non-empty would have
    // room to write. An empty list is accepted quietly, whereas nil as the argument raises
    // NilObjectException.
    ObjectRef bound = ListOf(mesh, GetParam().listMethod);
    const std::vector<unsigned char> before = Bytes(mesh);
    EXPECT_EQ(Raised(bound, "Copy", {Value::Obj(list)}), "");
    EXPECT_EQ(Bytes(mesh), before);
}

// The list method has to match the way of detaching. VertexPositions with ColorsOff, for instance,
// would leave the list bound, and the nil check in DetachedList would fail.
INSTANTIATE_TEST_SUITE_P(
    Ways, DetachedListTest,
    ::testing::Values(Detached{"PositionsOfADestroyedMesh", "VertexPositions", Detachment::MeshDestroyed},
                      Detached{"TrianglesOfADestroyedMesh", "Triangles", Detachment::MeshDestroyed},
                      Detached{"ColorsSwitchedOff", "VertexColors", Detachment::ColorsOff},
                      Detached{"NormalsSwitchedOff", "VertexNormals", Detachment::NormalsOff},
                      Detached{"UVsSwitchedOff", "VertexUVs", Detachment::UVsOff},
                      Detached{"NormalsAfterANewVertexCount", "VertexNormals", Detachment::NewVertexCount},
                      Detached{"ScriptMadeVectorList", "VertexPositions", Detachment::MadeByAScript},
                      Detached{"ScriptMadeTriangleList", "Triangles", Detachment::MadeByAScript},
                      Detached{"ScriptMadeColorList", "VertexColors", Detachment::MadeByAScript},
                      Detached{"ScriptMadeUVList", "VertexUVs", Detachment::MadeByAScript}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex::mesh_test
