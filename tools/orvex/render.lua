-- The script behind `orvex render`: one window with one view, the model (or
-- the bundled scene) framed by the camera (framing.lua) and drawn once at
-- the picture's size. The program hands its checked options over in `arg`
-- as key=value words, and two calls: render_deliver(view) writes what the
-- view drew, render_keep(view) keeps a first pass (for a transparent
-- background, told apart by a second pass over another sky). A failure the
-- user can mend is left in `render_failure`, anything else is an error.
local o = {}
for _, word in ipairs(arg) do
    local key, value = word:match("^([%w_]+)=(.*)$")
    if key then o[key] = value end
end
local framing = assert(load(o.framing, "=framing"))()
local function plus(a, b, k) k = k or 1 return {x = a.x + b.x * k, y = a.y + b.y * k, z = a.z + b.z * k} end
local width, height = math.tointeger(tonumber(o.width)), math.tointeger(tonumber(o.height))
local sky, debugCube = math.tointeger(tonumber(o.sky)), o.debug_cube == "1"

-- The window itself shows nothing but the view, which draws into a surface
-- of its own: a window of one pixel keeps a second copy of a big picture
-- out of memory.
local win = Window.new(1, 1)
local space = win:AddControl("OrvexSpace", {left = 0, top = 0, width = width, height = height,
                                            SkyColor = sky, Wireframe = o.wireframe == "1", DebugCube = debugCube})

local subject
if o.model ~= "" then
    subject = Object3D.new()
    subject:AddShapeFromFile(FolderItem.new(o.model))
else
    local build = assert(load(o.bundled, "=bundled scene"))()
    subject = build(space)
end
-- Faces that point away are drawn too, lit as if they faced the camera.
if o.both_sides == "1" and o.model ~= "" then subject.RenderBackFaces = true end

local fit, why = framing.Fit(space, subject, {
    width = width, height = height, yaw = tonumber(o.yaw), pitch = tonumber(o.pitch), up = o.up,
    margin = tonumber(o.margin), normalize = o.model ~= ""})
if fit == nil then
    render_failure = why
    return
end
if o.model ~= "" then space.Objects:Append(subject) end
if o.edges == "1" and o.model ~= "" then
    -- The model's shape once more as its edges, unlit, after its faces.
    render_edge_shape(subject:GetShapeHandle(subject.Shape))
    local edges = Element3D.new()
    edges.Position, edges.Scale = subject.Position, subject.Scale
    edges.NullShader = true
    edges.Render = function(_, view) render_submit_edges(view) end
    space.Objects:Append(edges)
end
local lo, hi = plus(fit.center, fit.half, -1), plus(fit.center, fit.half)
render_framing = string.format("camera at (%.6g %.6g %.6g), box (%.6g %.6g %.6g)-(%.6g %.6g %.6g)%s",
                               fit.eye.x, fit.eye.y, fit.eye.z, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z,
                               fit.zeroSize and ", of zero size (framed on a small box)" or "")
if debugCube then
    -- The reference cube's walls stand 0.3 x yon from the camera: far
    -- enough to stand behind the subject, and beyond the near plane.
    space.Hither = 1
    space.Yon = math.ceil(fit.far * 1.05 / 0.3) + 1
end
-- Fog, where the scene asks for it, thickens over the far half.
if space.FogVisible then space.FogStart = math.floor((fit.near + fit.far) / 2) end

win:Redraw()
if o.matte ~= nil then
    render_keep(space)
    space.SkyColor = math.tointeger(tonumber(o.matte))
    win:Redraw()
end
render_deliver(space)
