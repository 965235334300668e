-- Vector arithmetic, errors and host exceptions.
-- Run with: orvex run examples/vectors.lua

local function near(a, b) return math.abs(a - b) < 1e-5 end

local a = Vector3D.new(1, 2, 3)
local b = Vector3D.new(4, 5, 6)

local sum = a:Plus(b)
assert(sum.X == 5 and sum.Y == 7 and sum.Z == 9)
assert(a:Dot(b) == 32)

local c = a:Cross(b)
assert(c.X == -3 and c.Y == 6 and c.Z == -3)
assert(near(a:Minus(b):Length(), math.sqrt(27)))
assert(a:Times(2).Z == 6)

-- Lengths are assignable: the direction stays, the length changes.
local v = Vector3D.new(3, 0, 4)
assert(v:Length() == 5)
v:SetLength(10)
assert(near(v.X, 6) and near(v.Z, 8))

-- In-place operations and copies.
local p = Vector3D.new(a)
p:Add(b)
p:MultiplyBy(0.5)
assert(p.X == 2.5 and p.Y == 3.5 and p.Z == 4.5)
assert(a.X == 1)  -- the copy was independent

-- Components are stored in single precision.
local f = Vector3D.new(0.1, 0, 0)
assert(f.X ~= 0.1 and near(f.X, 0.1))

-- A wrong argument is a Lua error naming the method and the expected type.
local ok, err = pcall(function() return a:Plus(42) end)
assert(not ok and err:find("bad argument #1 to 'Plus' %(Vector3D expected%)"), err)
ok, err = pcall(function() a.W = 1 end)
assert(not ok and err:find("Vector3D has no member 'W'"), err)

-- Host exceptions are Lua errors carrying their class name.
local shape = Object3D.new()
ok, err = pcall(shape.GetShapeHandle, shape, 0)
assert(not ok and err.ClassName == "OutOfBoundsException" and tostring(err) == "OutOfBoundsException")

-- The same object always comes back as the same value.
local e = Element3D.new()
assert(rawequal(e.Position, e.Position))
e.Position = b
assert(e.Position == b)

print(string.format("a + b = (%g, %g, %g), |a x b| = %.4f", sum.X, sum.Y, sum.Z, c:Length()))
