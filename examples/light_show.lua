-- A light show: a red point light and a blue directional light play on a
-- white ball, moving, changing colour and brightness, until one goes out.
-- Run with: orvex run examples/light_show.lua [OUTPUT_FOLDER]
-- With a display the show then goes on in a window, the lights moving in
-- the frame function, until the window is closed (or q pressed).

if not OrvexSpace then
    io.stderr:write("the module registers no OrvexSpace control: nothing to show\n")
    os.exit(77)  -- reported as skipped by the test runner
end

local folder = arg[1] or "."
local SIZE = 160

local win = Window.new(SIZE, SIZE)
local view = win:AddControl("OrvexSpace", {left = 0, top = 0, width = SIZE, height = SIZE,
                                           SkyColor = 0x000000})
-- Only a glimmer of the view's own lights, so that ours do the showing.
view.AmbientLight = 10
view.FloodLight = 0

-- A white ball of radius 3, ten units ahead of the camera.
local ball = Object3D.new()
ball:AddShapeFromString("3DMetafile ( 1 6 Normal tableofcontents0> )\n" ..
                        "Container ( Ellipsoid ( 0 3 0  0 0 3  3 0 0  0 0 0 )\n" ..
                        "  Container ( AttributeSet ( ) DiffuseColor ( 1 1 1 ) ) )\n")
ball.Position = Vector3D.new(0, 0, -10)
view.Objects:Append(ball)

-- A light with a Position is a point light; one with a Direction shines
-- along it from far away.
local lamp = Light3D.new()
lamp.LightColor = 0xFF0000
lamp.Position = Vector3D.new(-10, 0, -6)  -- to the left of the ball, a little ahead
lamp.Attenuation = 0  -- as bright at any distance, to keep the show simple
view:AddLight(lamp)

local sun = Light3D.new()
sun.LightColor = 0x0000FF
sun.Direction = Vector3D.new(-1, 0, -0.5)  -- from the right front, towards the left
view:AddLight(sun)
assert(view.LightCount == 2 and view:Light(0) == lamp and view:Light(1) == sun)

-- The colour at x along the middle row of a picture, as {r, g, b}; LEFT and
-- RIGHT lie near the edges of the ball.
local LEFT, RIGHT = SIZE // 4, SIZE * 3 // 4
local function Colour(pic, x)
    local c = pic:Pixel(x, SIZE // 2)
    return {r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255}
end

-- Where along the middle row the red light falls brightest.
local function RedPeak(pic)
    local best, at = -1, nil
    for x = 0, SIZE - 1 do
        local r = Colour(pic, x).r
        if r > best then best, at = r, x end
    end
    return at
end

-- A frame: the redraw brings the lights up to date; the capture then draws
-- the scene once more off screen, lit as the redraw left it.
local frames = 0
local function Frame(what)
    win:Redraw()
    local pic = view:GetPicture()
    frames = frames + 1
    local path = string.format("%s/light_show_%d.png", folder, frames)
    assert(pic:Save(path), "cannot save " .. path)
    print(path .. ": " .. what)
    return pic
end

local pic = Frame("red from the left, blue from the right")
local left, right = Colour(pic, LEFT), Colour(pic, RIGHT)
assert(left.r > 100 and left.b < 60, "the left side is red")
assert(right.b > 100 and right.r < 60, "the right side is blue")

-- The lamp sweeps round the front of the ball to its right, and the red
-- follows it. Changing the coordinates of the vector a light holds is
-- enough; the next redraw applies them.
local peak = RedPeak(pic)
for _, x in ipairs({0, 10}) do
    lamp.Position.X = x
    pic = Frame(string.format("the lamp at x = %d", x))
    local now = RedPeak(pic)
    assert(now > peak + 10, string.format("the red moved right with the lamp: %d, then %d", peak, now))
    peak = now
end
right = Colour(pic, RIGHT)
assert(right.r > 100, "the right side is red")

-- The sun turns to shine from the left front instead.
sun.Direction.X = 1
pic = Frame("the sun shines from the left")
left = Colour(pic, LEFT)
assert(left.b > 100 and left.r < 60, "the blue followed the sun's direction to the left")

-- The lamp turns yellow and the sun dims to a third.
local before = left.b
lamp.LightColor = 0xFFFF00
sun.Brightness = 33
pic = Frame("a yellow lamp and a dimmer sun")
left, right = Colour(pic, LEFT), Colour(pic, RIGHT)
assert(right.r > 100 and right.g > 100 and right.b < 60, "the right side is yellow")
assert(left.b < before * 0.6 and left.b > 20, "the blue side is dimmer")

-- Brightness 0 switches the sun off: its side falls back to the glimmer of
-- the ambient light, while the lamp shines on.
sun.Brightness = 0
pic = Frame("the sun goes out")
left, right = Colour(pic, LEFT), Colour(pic, RIGHT)
assert(left.r < 40 and left.g < 40 and left.b < 40, "the left side is dark")
assert(right.r > 100 and right.g > 100, "the lamp still shines")

-- On a screen the show goes on: the lamp circles the ball, the sun swings
-- from side to side and glows and fades, one frame each time round the
-- loop, by the time that has passed.
if win:Show("light show: q to quit") then
    win.KeyDown = function(w, key) if key == "q" or key == "escape" then w:Close() end end
    local t = 0
    Host.Run{frame = function(seconds)
        t = t + seconds
        lamp.Position = Vector3D.new(10 * math.cos(t), 4 * math.sin(t * 0.7), -10 + 10 * math.sin(t))
        lamp.LightColor = (math.floor(127 + 128 * math.sin(t * 0.5)) << 16) | 0x4000
        sun.Direction = Vector3D.new(math.sin(t * 0.8), -0.3, -0.5)
        sun.Brightness = math.floor(50 + 50 * math.sin(t * 1.3))
        win:Redraw()
    end}
end
win:Close()
