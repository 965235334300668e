-- A small scene: three cubes read from 3DMF text, held by one group that is
-- moved and turned; the group's bounds follow its members.
local function cube(edge)
  local h = edge / 2
  return string.format([[
3DMetafile ( 1 6 Normal tableofcontents0> )
Box ( 0 %g 0  0 0 %g  %g 0 0  %g %g %g )
]], edge, edge, edge, -h, -h, -h)
end

local function show(label, b)
  local min, max = b.Minimum, b.Maximum
  print(string.format("%s: (%.1f, %.1f, %.1f) to (%.1f, %.1f, %.1f)",
                      label, min.X, min.Y, min.Z, max.X, max.Y, max.Z))
  return min, max
end

local function check(cond, what)
  if not cond then error("unexpected bounds: " .. what, 2) end
end

local group = Group3D.new()
for i = 0, 2 do
  local object = Object3D.new()
  object:AddShapeFromString(cube(2))
  object.Position = Vector3D.new(0, 0, 4 * i)   -- a row along +z
  group:Append(object)
end
print("members: " .. group:Count())

local min, max = show("row", group:ComputeBounds(2))
check(math.abs(max.Z - 9) < 1e-3, "row ends at z = 9")

-- Move the group up and turn it a quarter to the left: the row now runs along +x.
group.Position = Vector3D.new(0, 10, 0)
group:Yaw(math.pi / 2)
min, max = show("moved and turned", group:ComputeBounds(2))
check(math.abs(min.Y - 9) < 1e-3 and math.abs(max.X - 9) < 1e-3, "row along +x at height 10")

-- The middle cube, twice as large, and a sphere around everything.
group:Item(1).Scale = 2
show("middle scaled", group:ComputeBounds(2))
local sphere = group:ComputeBounds(1)
local c = sphere.Center
print(string.format("sphere: centre (%.1f, %.1f, %.1f) radius %.2f", c.X, c.Y, c.Z, sphere.Radius))

-- Hiding the group hides its members from bounds: nothing is computed.
group.Visible = false
local hidden = group:ComputeBounds(2)
print("hidden type: " .. hidden.Type)
