-- The script behind `orvex view`: one shown window with one view on the
-- models the program hands over in `arg` (arg[1] is "1" for --watch, the
-- models follow), one at a time. The program adds view_edge_shape,
-- view_submit_edges and view_file_stamp. A failure the user can mend before
-- the window opens is left in `view_failure`; later ones are reported and
-- the window stays.
local watch = arg[1] == "1"
local models = {}
for i = 2, #arg do models[#models + 1] = arg[i] end

local WIDTH, HEIGHT, SKY = 800, 600, 0xC8C8FF
local width, height = WIDTH, HEIGHT
local win = Window.new(width, height)
local space = win:AddControl("OrvexSpace", {left = 0, top = 0, width = width, height = height, SkyColor = SKY})
-- The first redraw makes the engine view.
win:Redraw()

local function Say(text) io.stdout:write("orvex view: ", text, "\n") io.stdout:flush() end
local function Complain(text) io.stderr:write("orvex view: ", text, "\n") io.stderr:flush() end

-- Plain vectors for the camera arithmetic.
local function vec(x, y, z) return {x = x, y = y, z = z} end
local function of(v) return vec(v.X, v.Y, v.Z) end
local function plus(a, b, k) k = k or 1 return vec(a.x + b.x * k, a.y + b.y * k, a.z + b.z * k) end
local function dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
local function length(a) return math.sqrt(dot(a, a)) end

-- The framing: the subject brought to the origin at a radius of 100, and
-- the distance at which its bounding sphere fills the frame but a margin.
-- Answers the orbit's centre and distance, or nil when nothing is there.
local function Frame(subject)
    subject.Scale, subject.Position = 1, Vector3D.new(0, 0, 0)
    local box, sphere = subject:ComputeBounds(2), subject:ComputeBounds(1)
    local min, max = of(box.Minimum), of(box.Maximum)
    local center = plus(min, plus(max, min, -1), 0.5)
    local radius = length(plus(max, center, -1))
    if not (radius > 0 and radius < math.huge) then return nil end
    local scale = 100 / radius
    subject.Scale = scale
    subject.Position = Vector3D.new(-center.x * scale, -center.y * scale, -center.z * scale)
    local target = plus(vec(0, 0, 0), plus(of(sphere.Center), center, -1), scale)
    local r = sphere.Radius > 0 and sphere.Radius * scale or 100
    local halfFov = math.rad(space.FieldOfView) / 2
    local tanMin = math.tan(halfFov) * math.min(1, math.max(width, height) / math.min(width, height))
    return target, r / math.sin(math.atan(tanMin * 0.92))
end

-- The camera orbits its centre: yaw swings it round, pitch raises it; it
-- looks along its own +z, half a turn from the world's -z.
local camera, home = nil, nil
local function Copy(c) return {target = vec(c.target.x, c.target.y, c.target.z), distance = c.distance,
                                yaw = c.yaw, pitch = c.pitch} end
local function Axes()
    local turn, raise = Quaternion.new(), Quaternion.new()
    turn:SetRotateAboutAxis(0, 1, 0, math.pi + camera.yaw)
    raise:SetRotateAboutAxis(1, 0, 0, camera.pitch)
    local orientation = raise:Times(turn)
    local forward = of(orientation:Transform(Vector3D.new(0, 0, 1)))
    local up = of(orientation:Transform(Vector3D.new(0, 1, 0)))
    local right = vec(forward.y * up.z - forward.z * up.y, forward.z * up.x - forward.x * up.z,
                      forward.x * up.y - forward.y * up.x)
    return orientation, forward, up, right
end

local dirty = true
local function Place()
    local orientation, forward, up, right = Axes()
    local eye = plus(camera.target, forward, -camera.distance)
    space.Camera.Orientation = orientation
    space.Camera.Position = Vector3D.new(eye.x, eye.y, eye.z)
    -- Light over the camera's left shoulder, whichever way it turned.
    local flood = plus(plus(forward, right, 0.5), up, -0.8)
    space.FloodDirection = Vector3D.new(flood.x, flood.y, flood.z)
    -- The subject lies within 100 of the origin.
    local reach = length(eye) + 110
    local far = space.DebugCube and math.ceil(reach / 0.3) + 1 or math.ceil(reach) + 1
    space.Hither = math.max(1, math.floor((length(eye) - 110) * 0.9))
    if space.DebugCube then space.Hither = 1 end
    space.Yon = far
    dirty = true
end

-- The model shown, and its edges drawn over it when asked for.
local index, subject, edges, stamp = 1, nil, nil, nil
local showEdges = false

local function ShowEdges()
    if edges then space.Objects:Remove(edges) edges = nil end
    view_edge_shape(0)
    if not (showEdges and subject) then return end
    view_edge_shape(subject:GetShapeHandle(subject.Shape))
    edges = Element3D.new()
    edges.Position, edges.Scale = subject.Position, subject.Scale
    edges.NullShader = true
    edges.Render = function(_, view) view_submit_edges(view) end
    space.Objects:Append(edges)
end

-- Loads models[i]; keepCamera for a file that changed under --watch.
-- false and the reason when it cannot be shown.
local function Load(i, keepCamera)
    local path = models[i]
    local file, why = io.open(path, "rb")
    if not file then return false, "cannot read model " .. why end
    file:close()
    local fresh = Object3D.new()
    local ok, err = pcall(fresh.AddShapeFromFile, fresh, FolderItem.new(path))
    if not ok then return false, "cannot read model '" .. path .. "': " .. tostring(err) end
    if fresh.ShapeCount == 0 then return false, "cannot read model '" .. path .. "'" end
    local target, distance = Frame(fresh)
    if not target then return false, "model '" .. path .. "' holds no geometry" end
    if subject then space.Objects:Remove(subject) end
    subject, index = fresh, i
    space.Objects:Append(subject)
    home = {target = target, distance = distance, yaw = math.rad(30), pitch = math.rad(20)}
    if not (keepCamera and camera) then camera = Copy(home) end
    stamp = view_file_stamp(path)
    ShowEdges()
    Place()
    win:Show(string.format("orvex view: %s (%d of %d)", path, i, #models))
    return true
end

local function Open(i, keepCamera)
    local ok, why = Load(i, keepCamera)
    if not ok then Complain(why) end
end

-- A PNG of the view beside the model, never over an earlier one.
local function WritePicture()
    local stem = models[index]:gsub("%.[^./]*$", "")
    local path
    for n = 1, 9999 do
        path = string.format("%s-view-%d.png", stem, n)
        local existing = io.open(path, "rb")
        if not existing then break end
        existing:close()
    end
    local picture = space:GetPicture()
    if picture and picture:Save(path) then Say("wrote " .. path) else Complain("cannot write " .. path) end
end

local ok, why = Load(1)
if not ok then
    view_failure = why
    return
end
if not win.Shown then
    view_failure = "no display (set DISPLAY or WAYLAND_DISPLAY, or use orvex render)"
    return
end

-- Left drag turns round the centre (across the view is a full turn, up and
-- down at most a quarter either way); right or shift drag pans, so the
-- point under the mouse stays under it at the centre's depth.
local grab
function space:MouseDown(x, y)
    grab = {x = x, y = y, camera = Copy(camera), pan = win.MouseButton == "right" or win.Shift}
    return true
end

function space:MouseDrag(x, y)
    if not grab then return end
    local dx, dy = x - grab.x, y - grab.y
    camera = Copy(grab.camera)
    if grab.pan then
        local _, _, up, right = Axes()
        local perPixel = 2 * camera.distance * math.tan(math.rad(space.FieldOfView) / 2) / math.min(width, height)
        camera.target = plus(plus(camera.target, right, -dx * perPixel), up, dy * perPixel)
    else
        camera.yaw = camera.yaw - dx / width * 2 * math.pi
        camera.pitch = math.max(-math.pi / 2 + 0.01, math.min(math.pi / 2 - 0.01, camera.pitch + dy / height * math.pi))
    end
    Place()
end

function space:MouseUp() grab = nil end

win.MouseWheel = function(_, _, _, steps)
    camera.distance = math.max(1, camera.distance * 0.85 ^ steps)
    Place()
end

win.KeyDown = function(w, key)
    if key == "q" or key == "escape" then
        w:Close()
    elseif key == "w" then
        space.Wireframe = not space.Wireframe
        dirty = true
    elseif key == "e" then
        showEdges = not showEdges
        ShowEdges()
        dirty = true
    elseif key == "c" then
        space.DebugCube = not space.DebugCube
        Place()
    elseif key == "r" then
        camera = Copy(home)
        Place()
    elseif key == "f" then
        camera.target, camera.distance = home.target, home.distance
        Place()
    elseif key == "p" then
        WritePicture()
    elseif (key == "n" or key == "b") and #models > 1 then
        local step = key == "n" and 1 or -1
        Open((index - 1 + step) % #models + 1)
    end
end

win.FileDropped = function(_, path)
    models[#models + 1] = path
    Open(#models)
end

win.Resized = function(w, newWidth, newHeight)
    width, height = newWidth, newHeight
    w:SetBounds(space, 0, 0, width, height)
    Place()
end

local sinceCheck = 0
Host.Run{frame = function(seconds)
    if watch then
        sinceCheck = sinceCheck + seconds
        if sinceCheck >= 0.5 then
            sinceCheck = 0
            local now = view_file_stamp(models[index])
            if now and now ~= stamp then Open(index, true) end
        end
    end
    if dirty and win.Shown then
        dirty = false
        space:Update()
    end
end}
