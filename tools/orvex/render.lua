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

-- Plain vectors for the camera arithmetic.
local function vec(x, y, z) return {x = x, y = y, z = z} end
local function of(v) return vec(v.X, v.Y, v.Z) end
local function plus(a, b, k) k = k or 1 return vec(a.x + b.x * k, a.y + b.y * k, a.z + b.z * k) end
local function dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
local function length(a) return math.sqrt(dot(a, a)) end

local box, sphere = subject:ComputeBounds(2), subject:ComputeBounds(1)
local min, max = of(box.Minimum), of(box.Maximum)
local center = plus(min, plus(max, min, -1), 0.5)
local half = plus(max, center, -1)
local radius = length(half)
if not (radius > 0 and radius < math.huge) then
    render_failure = model .. " holds no geometry"
    return
end
local sphereCenter, sphereRadius = plus(of(sphere.Center), center, -1), sphere.Radius

-- A loaded model is brought to the origin at a radius of 100, so camera
-- ranges in whole units suit models of any size. From here on every point
-- is taken about the box's centre.
local scale = 1
if model ~= "" then
    scale = 100 / radius
    subject.Scale = scale
    subject.Position = Vector3D.new(-center.x * scale, -center.y * scale, -center.z * scale)
    center = vec(0, 0, 0)
end
half = plus(vec(0, 0, 0), half, scale)
sphereCenter, sphereRadius = plus(vec(0, 0, 0), sphereCenter, scale), sphereRadius * scale

-- The camera looks along its own +z, half a turn from the world's -z; yaw
-- swings it around the subject, pitch raises it.
local camera = space.Camera
local turn = Quaternion.new()
turn:SetRotateAboutAxis(0, 1, 0, math.pi + yaw)
local raise = Quaternion.new()
raise:SetRotateAboutAxis(1, 0, 0, pitch)
camera.Orientation = raise:Times(turn)
local forward = of(camera.Orientation:Transform(Vector3D.new(0, 0, 1)))
local up = of(camera.Orientation:Transform(Vector3D.new(0, 1, 0)))
local right = vec(forward.y * up.z - forward.z * up.y, forward.z * up.x - forward.x * up.z,
                  forward.x * up.y - forward.y * up.x)
-- The flood light comes from over the camera's left shoulder, whichever
-- way the camera turned, so the faces it sees are lit.
local flood = plus(plus(forward, right, 0.5), up, -0.8)
space.FloodDirection = Vector3D.new(flood.x, flood.y, flood.z)

-- The field of view spans the shorter side; a small margin stays free.
local halfFov = math.rad(space.FieldOfView) / 2
local tanX, tanY = math.tan(halfFov), math.tan(halfFov)
if width >= height then tanX = tanX * width / height else tanY = tanY * height / width end
local margin = 0.92
local corners = {}
for i = 0, 7 do
    corners[#corners + 1] = vec(i & 1 == 0 and -half.x or half.x, i & 2 == 0 and -half.y or half.y,
                                i & 4 == 0 and -half.z or half.z)
end

-- The bounding sphere seen whole gives the first framing; captures then
-- bring what is drawn to the middle and to most of the frame.
-- (The sphere around the box stands in should the engine give no sphere.)
if not (sphereRadius > 0) then sphereCenter, sphereRadius = vec(0, 0, 0), length(half) end
local target = sphereCenter
local distance = sphereRadius / math.sin(math.atan(math.min(tanX, tanY) * margin))

-- Sets the camera at an eye point, with the near and far planes just
-- around the subject's box.
local function Place(eye)
    camera.Position = Vector3D.new(eye.x, eye.y, eye.z)
    local near, far = math.huge, 0
    for _, c in ipairs(corners) do
        local depth = dot(plus(plus(center, c), eye, -1), forward)
        near, far = math.min(near, depth), math.max(far, depth)
    end
    space.Hither = math.max(1, math.floor(near * 0.95))
    space.Yon = math.ceil(far * 1.05) + 1
    if debugCube then
        -- The reference cube's walls stand 0.3 x yon from the camera: far
        -- enough to stand behind the subject, and beyond the near plane.
        space.Hither = 1
        space.Yon = math.ceil(far * 1.05 / 0.3) + 1
    end
    -- Fog, where the scene asks for it, thickens over the far half.
    if space.FogVisible then space.FogStart = math.floor((near + far) / 2) end
end

-- Where the subject really shows in a small capture: the centre of what is
-- not sky, from -1 to 1 across the frame, and the share of the frame it
-- spans; nil when nothing shows.
local function Measure()
    local w = 160
    local h = math.max(1, math.floor(w * height / width + 0.5))
    local shot = space:GetPicture(w, h, 32)
    if shot == nil then return nil end
    local left, right, top, bottom = w, -1, h, -1
    for y = 0, h - 1 do
        for x = 0, w - 1 do
            if shot:Pixel(x, y) ~= sky then
                left, right = math.min(left, x), math.max(right, x)
                top, bottom = math.min(top, y), math.max(bottom, y)
            end
        end
    end
    if right < 0 then return nil end
    return (left + right + 1) / w - 1, 1 - (top + bottom + 1) / h,
           math.max((right - left + 1) / w, (bottom - top + 1) / h)
end

local eye = plus(plus(center, target), forward, -distance)
Place(eye)
win:Redraw()
for _ = 1, 3 do
    local dx, dy, fill = Measure()
    if dx == nil then break end
    eye = plus(plus(eye, right, dx * tanX * distance), up, dy * tanY * distance)
    local closer = distance * (1 - math.min(fill / 0.9, 1.5))
    eye = plus(eye, forward, closer)
    distance = distance - closer
    Place(eye)
    win:Redraw()
end

local picture = space:GetPicture()
if picture == nil then error("the view made no picture") end
if not picture:Save(out) then
    render_failure = "cannot write " .. out
    return
end
win:Close()
