-- A window with a 3D view, a scripted element and the mouse.
-- Run with: orvex run examples/scene.lua [OUTPUT_FOLDER]

if not OrvexSpace then
    io.stderr:write("the module registers no OrvexSpace control: nothing to show\n")
    os.exit(77)  -- reported as skipped by the test runner
end

local win = Window.new(320, 240)
local space = win:AddControl("OrvexSpace", {left = 10, top = 20, width = 300, height = 200,
                                            SkyColor = 0x203040})
assert(space.SkyColor == 0x203040)

-- A script class: an element that counts how often it is drawn.
local Spin = Element3D:subclass("Spin")
function Spin:Render(view)
    assert(math.type(view) == "integer")
    self.frames = (self.frames or 0) + 1
    self:Yaw(0.1)
end

local spinner = Spin.new()
spinner.Position = Vector3D.new(0, 0, -20)
space.Objects:Append(spinner)
assert(space.Objects:Count() == 1 and space.Objects:Item(0) == spinner)

win:Redraw()
assert(spinner.frames and spinner.frames >= 1, "Render was not raised")

-- The window's picture shows the view at its bounds.
local pic = win:Picture()
assert(pic.Width == 320 and pic.Height == 240)
assert(pic:Pixel(0, 0) == 0xFFFFFF)  -- the window around the view

-- Mouse events reach the view in its own coordinates.
local clicks = {}
function space:MouseDown(x, y)
    clicks[#clicks + 1] = x .. "," .. y
    return true
end
assert(win:MouseDown(110, 70) == true)
win:MouseUp(110, 70)
assert(clicks[1] == "100,50", clicks[1])
assert(win:MouseDown(2, 2) == false)  -- outside the view

local out = (arg[1] or ".") .. "/scene.png"
assert(pic:Save(out), "cannot save " .. out)
print("saved " .. out)
win:Close()
print("frames drawn: " .. spinner.frames)
