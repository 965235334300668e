-- Orbiting a model with the mouse: dragging across the view swings the camera
-- around the model, always looking at its centre.
-- Run with: orvex run examples/orbit.lua [OUTPUT_FOLDER]
-- With a display it then opens the window: drag across the cube to turn
-- it, close the window (or press q) to end.

if not OrvexSpace then
    io.stderr:write("the module registers no OrvexSpace control: nothing to show\n")
    os.exit(77)  -- reported as skipped by the test runner
end

local folder = arg[1] or "."
local SIZE = 200

local win = Window.new(SIZE, SIZE)
local view = win:AddControl("OrvexSpace", {left = 0, top = 0, width = SIZE, height = SIZE,
                                           SkyColor = 0x000000})

-- A cube with a colour on each side, so that every side the camera swings to
-- shows a face of its own. A box lists its faces in pairs: the one at the tip
-- of its first edge (+y here) and its opposite, then the second edge's (+z),
-- then the third's (+x).
local function Face(rgb)
    return string.format("Container ( AttributeSet ( ) DiffuseColor ( %g %g %g ) )", rgb[1], rgb[2], rgb[3])
end
local WHITE, GREY, BLUE, YELLOW, RED, GREEN = {1, 1, 1}, {0.4, 0.4, 0.4}, {0, 0, 1}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}
local model = Object3D.new()
model:AddShapeFromString(table.concat({
    "3DMetafile ( 1 6 Normal tableofcontents0> )",
    "Container ( Box ( 0 4 0  0 0 4  4 0 0  -2 -2 -2 )",
    "  Container ( FaceAttributeSetList ( 6 Exclude 0 )",
    Face(WHITE), Face(GREY),   -- top, bottom
    Face(BLUE), Face(YELLOW),  -- front (+z), back
    Face(RED), Face(GREEN),    -- right (+x), left
    ") )"}, "\n"))
model.Position = Vector3D.new(0, 0, -30)
view.Objects:Append(model)
-- Light from the upper right front, so that the faces the camera swings to
-- (front, right, top) are lit alike.
view.FloodDirection = Vector3D.new(-1, -1, -1)

-- The orbit: how far round (yaw) and how far over (pitch) the camera stands,
-- and its distance from the centre, which is the model's own Position (the
-- orbit would follow the model if it moved). The camera looks along its own
-- +z. It starts a little above the front, so that the top shows too.
local orbit = {centre = model.Position, distance = 12, yaw = 0, pitch = 0.35}

local function PlaceCamera()
    local camera = view.Camera
    -- Turn first: face the centre from the +z side, then swing round and over.
    camera.Orientation:SetRotateAboutAxis(0, 1, 0, math.pi + orbit.yaw)
    camera:Pitch(orbit.pitch)
    -- Then step back from the centre along the way the camera now looks.
    local ahead = camera.Orientation:Transform(Vector3D.new(0, 0, 1))
    camera.Position = orbit.centre:Minus(ahead:Times(orbit.distance))
end

-- A drag turns the camera by an angle proportional to the distance dragged:
-- across the whole view is a full turn round, and at most a quarter turn over.
local grab
function view:MouseDown(x, y)
    grab = {x = x, y = y, yaw = orbit.yaw, pitch = orbit.pitch}
    return true  -- we want the drag that follows
end

function view:MouseDrag(x, y)
    if not grab then return end
    orbit.yaw = grab.yaw - (x - grab.x) / SIZE * 2 * math.pi
    local pitch = grab.pitch + (y - grab.y) / SIZE * 2 * math.pi
    orbit.pitch = math.max(-math.pi / 2, math.min(math.pi / 2, pitch))
    PlaceCamera()
    self:Update()  -- draw at once, as the drag goes
end

function view:MouseUp(x, y)
    grab = nil
end

local function Save(name)
    local pic = win:Picture()
    local path = folder .. "/" .. name
    assert(pic:Save(path), "cannot save " .. path)
    print(path)
    return pic
end

local function Near(a, b, tolerance) return math.abs(a - b) <= tolerance end

-- How many pixels of a picture pass a test on their red, green and blue.
local function Count(pic, test)
    local n = 0
    for y = 0, pic.Height - 1 do
        for x = 0, pic.Width - 1 do
            local c = pic:Pixel(x, y)
            if test((c >> 16) & 255, (c >> 8) & 255, c & 255) then n = n + 1 end
        end
    end
    return n
end
local function Red(r, g, b) return r > 100 and g < 40 and b < 40 end
local function Blue(r, g, b) return b > 100 and r < 40 and g < 40 end

-- Just below the middle of the picture lies the face the camera looks at.
local function Facing(pic, test)
    local c = pic:Pixel(SIZE // 2, SIZE * 3 // 5)
    return test((c >> 16) & 255, (c >> 8) & 255, c & 255)
end

PlaceCamera()
win:Redraw()
local before = Save("orbit_before.png")
assert(Facing(before, Blue), "the camera starts in front of the blue face")
assert(Count(before, Red) == 0, "the red side is out of sight")
assert(view:FindObject(SIZE // 2, SIZE // 2) == model)

-- A user's drag: press in the middle, move a quarter of the view to the left
-- in a few steps, let go. A quarter of the view is a quarter turn.
assert(win:MouseDown(SIZE // 2, SIZE // 2))
for step = 1, 5 do
    win:MouseDrag(SIZE // 2 - step * SIZE // 20, SIZE // 2)
end
win:MouseUp(SIZE // 4, SIZE // 2)
assert(grab == nil and Near(orbit.yaw, math.pi / 2, 1e-9))

-- The camera now stands on the +x side of the model, as far from its centre.
local offset = view.Camera.Position:Minus(orbit.centre)
assert(Near(offset:Length(), orbit.distance, 1e-3) and offset.X > 10 and Near(offset.Z, 0, 1e-3),
       string.format("camera offset %g %g %g", offset.X, offset.Y, offset.Z))
local after = Save("orbit_after.png")
assert(Facing(after, Red), "the drag brought the red side round")
assert(Count(after, Blue) == 0, "the blue front has gone round the side")
local hit = view:FindPoint(SIZE // 2, SIZE * 3 // 5)
assert(view:FindObject(SIZE // 2, SIZE * 3 // 5) == model and Near(hit.X, model.Position.X + 2, 1e-3),
       "the face under the mouse is the one at x = +2")

-- On a screen, the same handlers take the user's drags.
if win:Show("orbit: drag to turn the cube, q to quit") then
    win.KeyDown = function(w, key) if key == "q" or key == "escape" then w:Close() end end
    Host.Run()
end
win:Close()
