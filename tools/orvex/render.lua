-- The script behind `orvex render`: one window with one view, the model (or
-- the bundled scene) framed by the camera, captured through the view and
-- saved as PNG. The program hands its checked arguments over in `arg`; a
-- failure the user can mend is left in `render_failure` for the program to
-- report, anything else is an error.
local model, out = arg[1], arg[2]
local width, height = math.tointeger(tonumber(arg[3])), math.tointeger(tonumber(arg[4]))
local wireframe, sky = arg[5] == "1", math.tointeger(tonumber(arg[6]))
local yaw, pitch = math.rad(tonumber(arg[7])), math.rad(tonumber(arg[8]))
local debugCube, bundledSource = arg[9] == "1", arg[10]

local win = Window.new(width, height)
local space = win:AddControl("OrvexSpace", {left = 0, top = 0, width = width, height = height,
                                            SkyColor = sky, Wireframe = wireframe, DebugCube = debugCube})
-- The first redraw makes the engine view the capture renders through.
win:Redraw()

local subject
if model ~= "" then
    subject = Object3D.new()
    subject:AddShapeFromFile(FolderItem.new(model))
    space.Objects:Append(subject)
else
    local build = assert(load(bundledSource, "=bundled scene"))()
    subject = build(space)
end

local box = subject:ComputeBounds(2)
local min, max = box.Minimum, box.Maximum
local extent = Vector3D.new(max.X - min.X, max.Y - min.Y, max.Z - min.Z)
local radius = extent:Length() / 2
if not (radius > 0 and radius < math.huge) then
    render_failure = model .. " holds no geometry"
    return
end
local center = {x = (min.X + max.X) / 2, y = (min.Y + max.Y) / 2, z = (min.Z + max.Z) / 2}
-- The box about its centre, as plain numbers.
local half = {x = extent.X / 2, y = extent.Y / 2, z = extent.Z / 2}

-- A loaded model is brought to the origin at a radius of 100, so camera
-- ranges in whole units suit models of any size.
if model ~= "" then
    local scale = 100 / radius
    subject.Scale = scale
    subject.Position = Vector3D.new(-center.x * scale, -center.y * scale, -center.z * scale)
    center = {x = 0, y = 0, z = 0}
    half = {x = half.x * scale, y = half.y * scale, z = half.z * scale}
    radius = 100
end

-- The camera looks along its own +z, half a turn from the world's -z; yaw
-- swings it around the subject, pitch raises it.
local camera = space.Camera
local turn = Quaternion.new()
turn:SetRotateAboutAxis(0, 1, 0, math.pi + yaw)
local raise = Quaternion.new()
raise:SetRotateAboutAxis(1, 0, 0, pitch)
camera.Orientation = raise:Times(turn)
local forward = camera.Orientation:Transform(Vector3D.new(0, 0, 1))
local up = camera.Orientation:Transform(Vector3D.new(0, 1, 0))
local right = forward:Cross(up)
-- The flood light comes from over the camera's left shoulder, whichever
-- way the camera turned, so the faces it sees are lit.
space.FloodDirection = Vector3D.new(forward.X + right.X * 0.5 - up.X * 0.8, forward.Y + right.Y * 0.5 - up.Y * 0.8,
                                    forward.Z + right.Z * 0.5 - up.Z * 0.8)

-- The nearest distance at which every corner of the box stands inside the
-- frame, with a small margin; the field of view spans the shorter side.
local halfFov = math.rad(space.FieldOfView) / 2
local aspect = width / height
local tanX, tanY = math.tan(halfFov), math.tan(halfFov)
if aspect >= 1 then tanX = tanX * aspect else tanY = tanY / aspect end
local margin = 0.92
local distance = 0
for i = 0, 7 do
    local corner = Vector3D.new(i & 1 == 0 and -half.x or half.x, i & 2 == 0 and -half.y or half.y,
                                i & 4 == 0 and -half.z or half.z)
    local depth = corner:Dot(forward)
    distance = math.max(distance, math.abs(corner:Dot(right)) / (tanX * margin) - depth,
                        math.abs(corner:Dot(up)) / (tanY * margin) - depth)
end
camera.Position = Vector3D.new(center.x - forward.X * distance, center.y - forward.Y * distance,
                               center.z - forward.Z * distance)
space.Hither = math.max(1, math.floor(distance - radius * 1.1))
space.Yon = math.ceil(distance + radius * 1.1) + 1
if space.FogVisible then space.FogStart = math.floor(distance - radius) end

win:Redraw()
local picture = space:GetPicture()
if picture == nil then error("the view made no picture") end
if not picture:Save(out) then
    render_failure = "cannot write " .. out
    return
end
win:Close()
