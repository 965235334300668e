// What meshes and materials look like once drawn in a view: colours from a
// shape's own set edited through a Material, a Trimesh's vertex colours,
// material and texture, a mesh with indices beyond its vertices, and
// picture shapes with white or a mask for transparency.
//
// The view is 100 x 100 with the camera at the origin looking along -z and
// a 50-degree field of view: at z = -20 one unit spans 100 / (40 tan 25°),
// about 5.36 pixels, so a square of half-size 4 there covers pixels 29 to 71.
#include "../control/ViewFixture.h"

namespace orvex::view_test {
namespace {

const char* const kMeshHelpers = R"lua(
SKY = 0x204060
-- A window and its 100 x 100 view with the sky above.
function NewView()
    local win = Window.new(100, 100)
    return win, win:AddControl("OrvexSpace", {width = 100, height = 100, SkyColor = SKY})
end
-- The view drawn afresh and captured.
function Shot(win, space)
    win:Redraw()
    space:Update()
    return space:GetPicture()
end
-- A Trimesh square of half-size h at depth z, facing the camera, drawn
-- unlit: vertices bottom-left, bottom-right, top-right, top-left, two
-- triangles counter-clockwise seen from +z.
function Square(h, z)
    local mesh = Trimesh.new()
    mesh.VertexCount = 4
    mesh.TriangleCount = 2
    local p = mesh:VertexPositions()
    p:SetXYZ(0, -h, -h, 0)
    p:SetXYZ(1, h, -h, 0)
    p:SetXYZ(2, h, h, 0)
    p:SetXYZ(3, -h, h, 0)
    local t = mesh:Triangles()
    t:SetABC(0, 0, 1, 2)
    t:SetABC(1, 0, 2, 3)
    mesh.NullShader = true
    mesh.Position = Vector3D.new(0, 0, z)
    return mesh
end
-- A picture of w x h pixels coloured by f(x, y).
function Painted(w, h, f)
    local pic = Picture.new(w, h)
    for y = 0, h - 1 do for x = 0, w - 1 do pic:SetPixel(x, y, f(x, y)) end end
    return pic
end
function Expect(pic, x, y, color, tolerance, what)
    local seen = pic:Pixel(x, y)
    assert(ColorNear(seen, color, tolerance or 1),
           string.format("%s: (%d, %d) shows %06X, not %06X", what or "pixel", x, y, seen, color))
end
)lua";

class MeshDrawingTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        ASSERT_EQ(Run(kMeshHelpers), "");
    }
};

// The Material over a loaded shape's set edits the set the shape draws
// with, so the shape changes colour with no assignment back.
TEST_F(MeshDrawingTest, ALoadedShapesMaterialRecoloursItInPlace) {
    EXPECT_EQ(Run(R"lua(
        local win, space = NewView()
        local box = UnlitBox(10, 0xFF0000, 0, 0, -50)
        space.Objects:Append(box)
        Expect(Shot(win, space), 50, 50, 0xFF0000, 0, "as loaded")
        local material = box:Material(0)
        material.DiffuseColor = 0x00C0FF
        Expect(Shot(win, space), 50, 50, 0x00C0FF, 0, "recoloured")
        material = nil
        collectgarbage()
        Expect(Shot(win, space), 50, 50, 0x00C0FF, 0, "the shape keeps the colour after the material")
        material = box:Material(0)
        material.HasDiffuseColor = false
        Expect(Shot(win, space), 50, 50, 0xFFFFFF, 0, "without a colour: the engine's white")
        material.HasDiffuseColor = true
        Expect(Shot(win, space), 50, 50, 0x00C0FF, 0, "switched on again: the colour it had")
    )lua"), "");
}

// Vertex colours are blended across the faces and win over the material's
// colour; without them the material decides, and a material the mesh took
// keeps deciding as it changes.
TEST_F(MeshDrawingTest, ATrimeshDrawsItsVertexColoursElseItsMaterial) {
    EXPECT_EQ(Run(R"lua(
        local win, space = NewView()
        local mesh = Square(4, -20)
        space.Objects:Append(mesh)
        Expect(Shot(win, space), 50, 50, 0xFFFFFF, 0, "no colour at all")

        mesh.HasVertexColors = true
        local colors = mesh:VertexColors()
        for i, c in ipairs({0xFF0000, 0x0000FF, 0x0000FF, 0xFF0000}) do colors:SetItem(i - 1, c) end
        mesh.Material.HasDiffuseColor = true
        mesh.Material.DiffuseColor = 0x00FF00
        local pic = Shot(win, space)
        local lr, lg, lb = Channels(pic:Pixel(31, 50))
        local rr, rg, rb = Channels(pic:Pixel(68, 50))
        assert(lr > 230 and lb < 25 and rb > 230 and rr < 25 and lg == 0 and rg == 0,
               string.format("red on the left, blue on the right: %06X %06X", pic:Pixel(31, 50), pic:Pixel(68, 50)))
        Expect(pic, 50, 40, 0x800080, 8, "halfway between")
        Expect(pic, 50, 60, 0x800080, 8, "halfway between")

        mesh.HasVertexColors = false
        Expect(Shot(win, space), 50, 50, 0x00FF00, 0, "the material's colour")

        local material = Material.new()
        material.HasDiffuseColor = true
        material.DiffuseColor = 0xFFA000
        mesh.Material = material
        Expect(Shot(win, space), 50, 50, 0xFFA000, 0, "an assigned material")
        material.DiffuseColor = 0x8000FF
        Expect(Shot(win, space), 50, 50, 0x8000FF, 0, "the assigned material, changed")
        mesh.Material = nil
        Expect(Shot(win, space), 50, 50, 0xFFFFFF, 0, "no material")
    )lua"), "");
}

// An 8 x 8 picture of four 4 x 4 quarters on the square: its UVs place the
// picture, and changed UVs move it.
TEST_F(MeshDrawingTest, ATextureIsLaidOnATrimeshThroughItsUVs) {
    EXPECT_EQ(Run(R"lua(
        local win, space = NewView()
        local TL, TR, BL, BR = 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00
        local picture = Painted(8, 8, function(x, y)
            if y < 4 then return x < 4 and TL or TR end
            return x < 4 and BL or BR
        end)
        local mesh = Square(4, -20)
        mesh.HasVertexUVs = true
        local uvs = mesh:VertexUVs()
        for i, uv in ipairs({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) do uvs:SetUV(i - 1, uv[1], uv[2]) end
        mesh.Material.Texture = picture
        space.Objects:Append(mesh)

        -- Quarter centres of the square on the screen.
        local left, right, top, bottom = 39, 60, 39, 60
        local pic = Shot(win, space)
        Expect(pic, left, top, TL, 0, "top left")
        Expect(pic, right, top, TR, 0, "top right")
        Expect(pic, left, bottom, BL, 0, "bottom left")
        Expect(pic, right, bottom, BR, 0, "bottom right")
        Expect(pic, 50, 20, SKY, 1, "above the square")

        -- Half a picture along u: the texture repeats, so the halves swap.
        uvs:AddToAll(0.5, 0)
        pic = Shot(win, space)
        Expect(pic, left, top, TR, 0, "moved")
        Expect(pic, right, bottom, BL, 0, "moved")

        -- Every vertex at the bottom-right quarter's centre.
        for i = 0, 3 do uvs:SetUV(i, 0.75, 0.25) end
        pic = Shot(win, space)
        Expect(pic, left, top, BR, 0, "one texel everywhere")
        Expect(pic, right, bottom, BR, 0, "one texel everywhere")

        mesh.Material.Texture = nil
        Expect(Shot(win, space), left, top, 0xFFFFFF, 0, "the texture removed")
    )lua"), "");
}

// An index at or beyond the vertex count leaves the whole mesh undrawn
// (nothing is read outside the positions); mended, it is drawn again.
TEST_F(MeshDrawingTest, AMeshWithIndicesOutOfRangeIsSkippedUntilMended) {
    EXPECT_EQ(Run(R"lua(
        local win, space = NewView()
        local mesh = Square(4, -20)
        mesh.Material.HasDiffuseColor = true
        mesh.Material.DiffuseColor = 0xFF0000
        space.Objects:Append(mesh)
        Expect(Shot(win, space), 40, 60, 0xFF0000, 0, "whole")
        local triangles = mesh:Triangles()
        for _, bad in ipairs({4, 1000000, -1}) do
            triangles:SetC(1, bad)
            local pic = Shot(win, space)
            Expect(pic, 40, 60, SKY, 1, "index " .. bad .. ", the good triangle")
            Expect(pic, 40, 40, SKY, 1, "index " .. bad .. ", the bad triangle")
        end
        triangles:SetC(1, 3)
        local pic = Shot(win, space)
        Expect(pic, 60, 40, 0xFF0000, 0, "mended")
        Expect(pic, 40, 60, 0xFF0000, 0, "mended")

        -- Three vertices for the lower triangle: the upper one still names vertex 3.
        mesh.VertexCount = 3
        local p = mesh:VertexPositions()
        p:SetXYZ(0, -4, -4, 0)
        p:SetXYZ(1, 4, -4, 0)
        p:SetXYZ(2, 4, 4, 0)
        Expect(Shot(win, space), 60, 60, SKY, 1, "vertex 3 gone")
        mesh.TriangleCount = 1
        triangles:SetABC(0, 0, 1, 2)
        pic = Shot(win, space)
        Expect(pic, 60, 60, 0xFF0000, 0, "the lower triangle alone")
        Expect(pic, 40, 40, SKY, 1, "the lower triangle alone")
    )lua"), "");
}

// A 16 x 8 picture at scale 0.5 at z = -20 is 8 x 4 units: 42.9 x 21.4
// pixels, from (28.6, 39.3) to (71.4, 60.7), each picture pixel 2.68 pixels
// wide. Its left half is red, its right half white.
TEST_F(MeshDrawingTest, APictureShapeIsDrawnAtItsSizeWithWhiteOrItsMaskTransparent) {
    EXPECT_EQ(Run(R"lua(
        local RED, WHITE = 0xFF0000, 0xFFFFFF
        local picture = Painted(16, 8, function(x, y) return x < 8 and RED or WHITE end)
        -- On the screen, the centre of picture column c and of row r.
        local function column(c) return math.floor(28.56 + (c + 0.5) * 2.68) end
        local function row(r) return math.floor(39.28 + (r + 0.5) * 2.68) end

        local win, space = NewView()
        local sprite = Object3D.new()
        sprite:AddShapePicture(picture, 0.5)
        sprite.NullShader = true
        sprite.Position = Vector3D.new(0, 0, -20)
        space.Objects:Append(sprite)
        local pic = Shot(win, space)
        -- The border texels are blended with the texture's far side, so the
        -- probes keep a texel inside.
        for _, probe in ipairs({{column(1), row(1), RED}, {column(7), row(6), RED}, {column(3), row(4), RED},
                                {column(8), row(4), SKY}, {column(14), row(1), SKY},
                                {27, row(4), SKY}, {column(3), 37, SKY}, {column(3), 62, SKY}}) do
            Expect(pic, probe[1], probe[2], probe[3], 1, "white clear")
        end
        assert(CountColor(pic, row(4), RED) >= 19 and CountColor(pic, row(4), RED) <= 23, "8 columns of 2.68")

        -- The mask decides instead: its right quarter clears, white elsewhere stays.
        local mask = Painted(16, 8, function(x, y) return x >= 12 and WHITE or 0x000000 end)
        sprite:AddShapePictureWithMask(picture, mask, 0.5)
        sprite.Shape = 1
        pic = Shot(win, space)
        for _, probe in ipairs({{column(3), row(4), RED}, {column(9), row(1), WHITE}, {column(10), row(6), WHITE},
                                {column(13), row(4), SKY}, {column(14), row(6), SKY}, {column(3), 37, SKY}}) do
            Expect(pic, probe[1], probe[2], probe[3], 1, "masked")
        end
    )lua"), "");
}

}  // namespace
}  // namespace orvex::view_test
