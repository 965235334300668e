-- A small scene: three cubes read from 3DMF text, held by one group that is
-- moved and turned; the group's bounds follow its members.
local function cube(edge)
  local h = edge / 2
  return string.format([[
3DMetafile ( 1 6 Normal tableofcontents0> )
Box ( 0 %g 0  0 0 %g  %g 0 0  %g %g %g )
]], edge, edge, edge, -h, -h, -h)
end

-- Single-precision results near zero print as 0.0, never as -0.0.
local function fmt(v)
  if math.abs(v) < 0.05 then v = 0.0 end
  return string.format("%.1f", v)
end

local function show(label, b)
  local min, max = b.Minimum, b.Maximum
  print(string.format("%s: (%s, %s, %s) to (%s, %s, %s)", label,
                      fmt(min.X), fmt(min.Y), fmt(min.Z), fmt(max.X), fmt(max.Y), fmt(max.Z)))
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
print(string.format("sphere: centre (%s, %s, %s) radius %.2f", fmt(c.X), fmt(c.Y), fmt(c.Z), sphere.Radius))

-- Hiding the group hides its members from bounds: nothing is computed.
group.Visible = false
local hidden = group:ComputeBounds(2)
show("hidden (nothing computed)", hidden)
check(hidden.Maximum.X == 0, "a hidden group is not bounded")
