-- Picking: a click on the view highlights the element under the mouse, and
-- a click on the sky takes the highlight away.
-- Run with: orvex run examples/picking.lua [OUTPUT_FOLDER]
-- With a display it then opens the window: click a box to pick it, close
-- the window (or press q) to end.

if not OrvexSpace then
    io.stderr:write("the module registers no OrvexSpace control: nothing to show\n")
    os.exit(77)  -- reported as skipped by the test runner
end

local folder = arg[1] or "."
local WIDTH, HEIGHT = 300, 120

local win = Window.new(WIDTH, HEIGHT)
local view = win:AddControl("OrvexSpace", {left = 0, top = 0, width = WIDTH, height = HEIGHT,
                                           SkyColor = 0x202020})
-- Light from behind the camera, so that the fronts of the boxes are lit.
view.FloodDirection = Vector3D.new(0.3, -0.5, -1)

-- The camera looks down on the boxes from a little above, so their tops show.
view.Camera.Position = Vector3D.new(0, 5, 0)
view.Camera:Pitch(0.35)

-- A box of edge 4 centred on its element's origin, in one colour.
local function BoxData(rgb)
    return "3DMetafile ( 1 6 Normal tableofcontents0> )\n" ..
           "Container ( Box ( 0 4 0  0 0 4  4 0 0  -2 -2 -2 )\n" ..
           string.format("  Container ( AttributeSet ( ) DiffuseColor ( %g %g %g ) ) )\n", rgb[1], rgb[2], rgb[3])
end

-- Each box holds two shapes: shape 0 is its everyday look, shape 1 the same
-- box in a lighter colour, shown while it is selected.
local NORMAL, BRIGHT = 0, 1
local names = {}  -- the boxes are Lua values like any other, good as keys
local function AddBox(name, x, dim, light)
    local box = Object3D.new()
    box:AddShapeFromString(BoxData(dim))
    box:AddShapeFromString(BoxData(light))
    box.Position = Vector3D.new(x, 0, -14)
    view.Objects:Append(box)
    names[box] = name
    return box
end
local red = AddBox("red", -7, {0.5, 0.1, 0.1}, {1, 0.6, 0.6})
local green = AddBox("green", 0, {0.1, 0.5, 0.1}, {0.6, 1, 0.6})
local blue = AddBox("blue", 7, {0.1, 0.1, 0.5}, {0.6, 0.6, 1})

-- The click: find the element under the mouse and the world point hit, then
-- switch the old selection back and the new one to its bright shape.
local selected
function view:MouseDown(x, y)
    local hit = self:FindObject(x, y)
    if selected then selected.Shape = NORMAL end
    selected = hit
    if hit then
        hit.Shape = BRIGHT
        local p = self:FindPoint(x, y)
        print(string.format("(%d, %d): the %s box, at (%.2f, %.2f, %.2f)", x, y, names[hit], p.X, p.Y, p.Z))
    else
        print(string.format("(%d, %d): the sky", x, y))
    end
    self:Update()
    return hit ~= nil
end

local function Save(name)
    local pic = win:Picture()
    local path = folder .. "/" .. name
    assert(pic:Save(path), "cannot save " .. path)
    print(path)
    return pic
end

-- A point on the front of each box in the view (the first check below makes
-- sure of them), and how bright the box is there.
local spots = {[red] = {x = 82, y = 60}, [green] = {x = 152, y = 60}, [blue] = {x = 216, y = 60}}
local function Brightness(pic, box)
    local c = pic:Pixel(spots[box].x, spots[box].y)
    return ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)
end

win:Redraw()
for box, spot in pairs(spots) do
    assert(view:FindObject(spot.x, spot.y) == box, names[box] .. " box is not where it should be")
end
local plain = Save("picking_none.png")

-- Clicks on the green box, then on the red one: each lights up in turn, and
-- the one before goes back to its everyday look.
assert(win:MouseDown(spots[green].x, spots[green].y) == true)
win:MouseUp(spots[green].x, spots[green].y)
assert(selected == green and green.Shape == BRIGHT)
local pic = Save("picking_green.png")
assert(Brightness(pic, green) > Brightness(plain, green) + 100, "the green box is highlighted")
assert(Brightness(pic, red) == Brightness(plain, red) and Brightness(pic, blue) == Brightness(plain, blue))

win:MouseDown(spots[red].x, spots[red].y)
win:MouseUp(spots[red].x, spots[red].y)
assert(selected == red and red.Shape == BRIGHT and green.Shape == NORMAL)
pic = Save("picking_red.png")
assert(Brightness(pic, red) > Brightness(plain, red) + 100, "the red box is highlighted")
assert(Brightness(pic, green) == Brightness(plain, green), "the green box is back to normal")

-- The point hit is in world coordinates; in the box's own it lies on the
-- box's front face, z = +2.
local p = red:WorldToObjectTransform(view:FindPoint(spots[red].x, spots[red].y))
assert(math.abs(p.Z - 2) < 1e-3 and math.abs(p.X) < 2 and math.abs(p.Y) < 2, "a point on the red box's front")

-- A click on the sky above the boxes finds nothing and clears the highlight.
assert(win:MouseDown(100, 10) == false)
win:MouseUp(100, 10)
assert(selected == nil and red.Shape == NORMAL)
pic = Save("picking_sky.png")
for box in pairs(spots) do
    assert(Brightness(pic, box) == Brightness(plain, box), names[box] .. " box is not highlighted")
end

-- On a screen, the same handler takes the user's clicks.
if win:Show("picking: click a box, q to quit") then
    win.KeyDown = function(w, key) if key == "q" or key == "escape" then w:Close() end end
    Host.Run()
end
win:Close()
