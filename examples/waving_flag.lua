-- A flag waving on its pole: a Trimesh grid whose positions travel as a wave
-- and whose normals are worked out again every frame, wearing a picture
-- drawn pixel by pixel, with a swallow-tail cut out by a mask.
-- Run with: orvex run examples/waving_flag.lua [OUTPUT_FOLDER]

if not OrvexSpace then
    io.stderr:write("the module registers no OrvexSpace control: nothing to show\n")
    os.exit(77)  -- reported as skipped by the test runner
end

local SKY = 0x6FA8DC
local RED, GOLD, GREEN, NAVY = 0xC8102E, 0xFFC72C, 0x00843D, 0x1B2A6B

local COLUMNS, ROWS = 24, 12            -- grid cells along and across the flag
local LENGTH, HEIGHT = 8.0, 5.0         -- the flag's size in the scene
local DISTANCE = 16.0                   -- from the camera, along -z
local PICTURE_W, PICTURE_H = 96, 60

-- The picture: three stripes with a navy disc near the hoist.
local picture = Picture.new(PICTURE_W, PICTURE_H)
for y = 0, PICTURE_H - 1 do
    local stripe = y < PICTURE_H / 3 and RED or (y < 2 * PICTURE_H / 3 and GOLD or GREEN)
    for x = 0, PICTURE_W - 1 do
        local dx, dy = x - PICTURE_W * 0.25, y - PICTURE_H * 0.5
        picture:SetPixel(x, y, dx * dx + dy * dy <= 81 and NAVY or stripe)
    end
end

-- The mask: black keeps the picture, white cuts it away. The swallow tail
-- is a triangle cut from the fly end, its point at 70% of the length.
local TAIL_POINT = 0.7
local function inTail(u, v)  -- u along the flag from the hoist, v down from the top, both 0..1
    return u > TAIL_POINT and math.abs(v - 0.5) < (u - TAIL_POINT) / (1 - TAIL_POINT) * 0.5
end
local mask = Picture.new(PICTURE_W, PICTURE_H)
for y = 0, PICTURE_H - 1 do
    for x = 0, PICTURE_W - 1 do
        mask:SetPixel(x, y, inTail((x + 0.5) / PICTURE_W, (y + 0.5) / PICTURE_H) and 0xFFFFFF or 0x000000)
    end
end
picture.Mask = mask

-- The flag: (COLUMNS + 1) x (ROWS + 1) vertices, row 0 along the top, the
-- hoist at x = 0; two triangles a cell, counter-clockwise seen from +z.
local flag = Trimesh.new()
flag.VertexCount = (COLUMNS + 1) * (ROWS + 1)
flag.TriangleCount = COLUMNS * ROWS * 2
flag.HasVertexNormals = true  -- after the count: a new count drops every vertex attribute
flag.HasVertexUVs = true
flag.RenderBackFaces = true
flag.Position = Vector3D.new(-LENGTH / 2, 0, -DISTANCE)
flag:Yaw(0.3)  -- the fly end turned away, so the folds show in its outline

local function vertex(column, row) return row * (COLUMNS + 1) + column end

local positions, normals, uvs = flag:VertexPositions(), flag:VertexNormals(), flag:VertexUVs()
-- v runs up the picture. The coordinates reach the centres of the border
-- texels, not their outer sides, so that the texture's filtering never
-- blends the fly end with the hoist.
local edgeU, edgeV = 0.5 / PICTURE_W, 0.5 / PICTURE_H
for row = 0, ROWS do
    for column = 0, COLUMNS do
        local i = vertex(column, row)
        positions:SetXYZ(i, column / COLUMNS * LENGTH, HEIGHT / 2 - row / ROWS * HEIGHT, 0)
        uvs:SetUV(i, edgeU + column / COLUMNS * (1 - 2 * edgeU), 1 - edgeV - row / ROWS * (1 - 2 * edgeV))
    end
end
local triangles = flag:Triangles()
local t = 0
for row = 0, ROWS - 1 do
    for column = 0, COLUMNS - 1 do
        local a, b = vertex(column, row), vertex(column + 1, row)
        local c, d = vertex(column, row + 1), vertex(column + 1, row + 1)
        triangles:SetABC(t, a, c, d)
        triangles:SetABC(t + 1, a, d, b)
        t = t + 2
    end
end

local material = Material.new()
material.Texture = picture
flag.Material = material  -- the flag shares the material's set from now on

-- The wave runs from the hoist to the fly and grows along the flag; the
-- hoist stays on the pole.
local function wave(x, time)
    local along = x / LENGTH
    return 0.7 * along * math.sin(2.2 * x - time)
end

-- Each vertex's normal crosses the grid's directions through it, taken from
-- its neighbours (or itself at the border).
local function recomputeNormals()
    local function at(column, row)
        column = math.max(0, math.min(COLUMNS, column))
        row = math.max(0, math.min(ROWS, row))
        local i = vertex(column, row)
        return positions:X(i), positions:Y(i), positions:Z(i)
    end
    for row = 0, ROWS do
        for column = 0, COLUMNS do
            local x1, y1, z1 = at(column + 1, row)
            local x0, y0, z0 = at(column - 1, row)
            local ux, uy, uz = x1 - x0, y1 - y0, z1 - z0          -- along, towards the fly
            x1, y1, z1 = at(column, row - 1)
            x0, y0, z0 = at(column, row + 1)
            local vx, vy, vz = x1 - x0, y1 - y0, z1 - z0          -- across, upwards
            normals:SetXYZ(vertex(column, row), uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx)
        end
    end
    normals:NormalizeAll()
end

local function frame(time)
    for i = 0, flag.VertexCount - 1 do
        positions:SetZ(i, wave(positions:X(i), time))  -- the assignment form of Z(i)
    end
    recomputeNormals()
end

-- A grey pole at the hoist, read from 3DMF text.
local pole = Object3D.new()
pole:AddShapeFromString([[
3DMetafile ( 1 6 Normal tableofcontents0> )
Container ( Box ( 0 9 0  0 0 0.2  0.2 0 0  -0.1 -6.5 -0.1 )
  Container ( AttributeSet ( ) DiffuseColor ( 0.55 0.55 0.6 ) ) )
]])
pole.Position = Vector3D.new(-LENGTH / 2 - 0.1, 0, -DISTANCE)

local W, H = 320, 240
local win = Window.new(W, H)
local space = win:AddControl("OrvexSpace", {left = 0, top = 0, width = W, height = H, SkyColor = SKY})
-- Light from over the viewer's left shoulder, so the folds show; set before
-- the first redraw makes the view's lights.
space.FloodDirection = Vector3D.new(1, -0.4, -0.7)
space.Objects:Append(pole)
space.Objects:Append(flag)

local FRAMES, STEP = 24, 0.35
for f = 1, FRAMES do
    frame(f * STEP)
    win:Redraw()
end
local pic = space:GetPicture()
assert(pic.Width == W and pic.Height == H)

-- Where a point of the flag lands on the picture: u along the flag from the
-- hoist, v down from the top. The camera stands at the origin looking along
-- -z, its field of view spanning the picture's height (the shorter side).
local function screen(u, v)
    local x = u * LENGTH
    local p = flag:ObjectToWorldTransform(Vector3D.new(x, HEIGHT / 2 - v * HEIGHT, wave(x, FRAMES * STEP)))
    local f = 1 / math.tan(math.rad(space.FieldOfView) / 2) * H / 2
    return math.floor(W / 2 + p.X * f / -p.Z), math.floor(H / 2 - p.Y * f / -p.Z)
end

local function channels(c) return (c >> 16) & 255, (c >> 8) & 255, c & 255 end
local function near(c, expected, tolerance)
    local r, g, b = channels(c)
    local er, eg, eb = channels(expected)
    return math.abs(r - er) <= tolerance and math.abs(g - eg) <= tolerance and math.abs(b - eb) <= tolerance
end
-- Lit by the view's white lights, a colour of the picture is only darkened
-- or brightened: it is the one of the flag's colours that some brightness
-- brings nearest.
local FLAG_COLORS = {RED, GOLD, GREEN, NAVY}
local function nearestFlagColor(c)
    local r, g, b = channels(c)
    local best, bestDistance
    for _, e in ipairs(FLAG_COLORS) do
        local er, eg, eb = channels(e)
        local k = (r * er + g * eg + b * eb) / (er * er + eg * eg + eb * eb)
        local distance = (r - k * er) ^ 2 + (g - k * eg) ^ 2 + (b - k * eb) ^ 2
        if not bestDistance or distance < bestDistance then best, bestDistance = e, distance end
    end
    return best
end

local function pixel(u, v) return pic:Pixel(screen(u, v)) end

assert(near(pic:Pixel(4, 4), SKY, 2), "sky in the corner")
for _, v in ipairs({0.38, 0.5, 0.62}) do
    local c = pixel(0.93, v)
    assert(near(c, SKY, 2), string.format("the swallow tail shows the sky at v %.2f: %06X", v, c))
end
for _, probe in ipairs({{0.5, 1 / 6, RED}, {0.5, 0.5, GOLD}, {0.5, 5 / 6, GREEN}, {0.25, 0.5, NAVY},
                        {0.85, 0.12, RED}, {0.85, 0.88, GREEN}}) do
    local c = pixel(probe[1], probe[2])
    assert(not near(c, SKY, 8) and nearestFlagColor(c) == probe[3],
           string.format("the flag at (%.2f, %.2f) shows %06X, not %06X", probe[1], probe[2], c, probe[3]))
end

local out = (arg[1] or ".") .. "/waving_flag.png"
assert(pic:Save(out), "cannot save " .. out)
print("saved " .. out)
win:Close()
