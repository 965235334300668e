-- Groups of elements, bounds and rotations, and a script class whose
-- instances keep their own Lua fields while the group holds them.
-- Run with: orvex run examples/scene_graph.lua

local function near(a, b) return math.abs(a - b) < 1e-4 end

-- Bounds from a centre and a radius, or from two corners: the overload is
-- chosen by the argument types.
local ball = Bounds3D.new(Vector3D.new(0, 0, 0), 2.0)
local box = Bounds3D.new(Vector3D.new(1, 1, 1), Vector3D.new(3, 3, 3))
assert(ball.Radius == 2 and ball.Center.X == 0)
assert(box.Minimum.X == 1 and box.Maximum.Z == 3)
assert(ball:ContainsPoint(Vector3D.new(1, 1, 0)))
assert(not ball:ContainsPoint(Vector3D.new(3, 0, 0)))

-- A quarter turn about +y takes +x to -z.
local q = Quaternion.new()
q:SetRotateAboutAxis(0, 1, 0, math.pi / 2)
local turned = q:Transform(Vector3D.new(1, 0, 0))
assert(near(turned.X, 0) and near(turned.Z, -1), string.format("%g %g %g", turned.X, turned.Y, turned.Z))

-- A script class derived from Element3D.
local Marker = Element3D:subclass("Marker")
function Marker:Describe() return string.format("%s at %g", self.label, self.Position.X) end

local group = Group3D.new()
for i = 1, 3 do
    local m = Marker.new()
    m.label = "marker " .. i
    m.Position = Vector3D.new(i * 10, 0, 0)
    group:Append(m)
end
collectgarbage()  -- the Lua values are gone; the group still holds the markers
assert(group:Count() == 3)
assert(group:Item(1):Describe() == "marker 2 at 20", group:Item(1):Describe())

-- Remove by index or by element: overloads chosen by the argument's type.
local first = group:Item(0)
group:Remove(first)
assert(group:Count() == 2 and group:Item(0).label == "marker 2")
group:Remove(0)
assert(group:Count() == 1 and group:Item(0).label == "marker 3")

-- An assignable method row: replace an item.
local plain = Element3D.new()
group:SetItem(0, plain)
assert(group:Item(0) == plain)

-- Moving an element along its own frame.
local e = Element3D.new()
e:MoveForward(5)
local p = e.Position
print(string.format("moved to (%g, %g, %g)", p.X, p.Y, p.Z))
