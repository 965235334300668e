-- The script behind `orvex view`: one shown window with one view on the
-- models the program hands over in `arg` (arg[1] is "1" for --watch,
-- arg[2] the framing every command shares, the models follow), one at a
-- time. The program adds view_check_model, view_edge_shape,
-- view_submit_edges and view_file_stamp. A failure the user can mend before
-- the window opens is left in `view_failure`; later ones are reported and
-- the window stays.
local watch = arg[1] == "1"
local framing = assert(load(arg[2], "=framing"))()
local models = {}
for i = 3, #arg do models[#models + 1] = arg[i] end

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
local function plus(a, b, k) k = k or 1 return vec(a.x + b.x * k, a.y + b.y * k, a.z + b.z * k) end
local function dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
local function length(a) return math.sqrt(dot(a, a)) end

-- The camera orbits a centre on its line of sight: yaw (degrees) swings it
-- round the up axis, pitch raises it, as framing.Orientation turns them.
-- home is where the framing put it.
local camera, home, extent = nil, nil, nil
local function Copy(c) return {target = vec(c.target.x, c.target.y, c.target.z), distance = c.distance,
                                yaw = c.yaw, pitch = c.pitch} end
local function Axes()
    local orientation = framing.Orientation(camera.yaw, camera.pitch)
    local forward, up, right = framing.Axes(orientation)
    return orientation, forward, up, right
end

-- Frames the subject from a direction (a fresh one is first brought to
-- the origin at a radius of 100); the orbit's centre is the point of the
-- line of sight nearest the subject's centre. nil and why when there is
-- nothing to frame.
local function Frame(subject, yaw, pitch, fresh)
    local fit, why = framing.Fit(space, subject, {width = width, height = height, yaw = yaw, pitch = pitch,
                                                  normalize = fresh})
    if not fit then return nil, why end
    local distance = dot(plus(fit.center, fit.eye, -1), fit.forward)
    extent = {center = fit.center, radius = length(fit.half)}
    return {target = plus(fit.eye, fit.forward, distance), distance = distance, yaw = yaw, pitch = pitch}
end

local dirty = true
local function Place()
    local orientation, forward, up, right = Axes()
    local eye = plus(camera.target, forward, -camera.distance)
    space.Camera.Orientation = orientation
    space.Camera.Position = Vector3D.new(eye.x, eye.y, eye.z)
    -- Light over the camera's left shoulder, as the framing lights it.
    local flood = plus(plus(forward, right, 0.5), up, -0.8)
    space.FloodDirection = Vector3D.new(flood.x, flood.y, flood.z)
    -- Near and far planes around the subject's bounding sphere, wherever
    -- the camera went; the reference cube's walls stand 0.3 x yon away.
    local depth = dot(plus(extent.center, eye, -1), forward)
    local far = math.ceil((depth + extent.radius) * 1.05) + 1
    space.Hither = space.DebugCube and 1 or math.max(1, math.floor((depth - extent.radius) * 0.95))
    space.Yon = space.DebugCube and math.ceil(far / 0.3) + 1 or far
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
    local refusal = view_check_model(path)
    if refusal then return false, refusal end
    local fresh = Object3D.new()
    local ok, err = pcall(fresh.AddShapeFromFile, fresh, FolderItem.new(path))
    if not ok then return false, "cannot read model '" .. path .. "': " .. tostring(err) end
    if fresh.ShapeCount == 0 then return false, "cannot read model '" .. path .. "'" end
    local framed, why = Frame(fresh, 30, 20, true)
    if not framed then return false, "'" .. path .. "' " .. why end
    if subject then space.Objects:Remove(subject) end
    subject, index = fresh, i
    space.Objects:Append(subject)
    home = framed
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
        camera.yaw = camera.yaw - dx / width * 360
        camera.pitch = math.max(-89, math.min(89, camera.pitch + dy / height * 180))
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
        camera = Frame(subject, camera.yaw, camera.pitch, false) or camera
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
