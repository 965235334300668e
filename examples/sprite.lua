-- A sprite: a picture drawn pixel by pixel on white, made a shape with
-- AddShapePicture, whose white pixels are transparent. It stands before a
-- checkered backdrop, itself a picture shape (with no white, so all of it
-- shows), and the backdrop shows through wherever the sprite is white.
-- Run with: orvex run examples/sprite.lua [OUTPUT_FOLDER]

if not OrvexSpace then
    io.stderr:write("the module registers no OrvexSpace control: nothing to show\n")
    os.exit(77)  -- reported as skipped by the test runner
end

local SKY = 0x101828
local WHITE = 0xFFFFFF
local PALETTE = {["."] = WHITE, G = 0x30C040, D = 0x187020, K = 0x000000, Y = 0xF0E040}
local SPRITE = {
    "................",
    "....GGGGGGGG....",
    "...GGGGGGGGGG...",
    "..GGGGGGGGGGGG..",
    "..GGKKGGGGKKGG..",
    "..GGKKGGGGKKGG..",
    "..GGGGGGGGGGGG..",
    "..GGGGYYYYGGGG..",
    "..GGGYYYYYYGGG..",
    "...GGGGGGGGGG...",
    "....GGGGGGGG....",
    "...DD..DD..DD...",
    "..DD...DD...DD..",
    ".DD....DD....DD.",
    "................",
    "................",
}
local SIZE = #SPRITE

local sprite = Picture.new(SIZE, SIZE)
for y = 0, SIZE - 1 do
    for x = 0, SIZE - 1 do
        sprite:SetPixel(x, y, PALETTE[SPRITE[y + 1]:sub(x + 1, x + 1)])
    end
end

-- The backdrop: 4 x 3 squares of two colours, neither of them white.
local TILE_COLORS = {0xC05030, 0x3060B0}
local TILE, BACK_W, BACK_H = 32, 128, 96
local backdropPicture = Picture.new(BACK_W, BACK_H)
for y = 0, BACK_H - 1 do
    for x = 0, BACK_W - 1 do
        backdropPicture:SetPixel(x, y, TILE_COLORS[(x // TILE + y // TILE) % 2 + 1])
    end
end

-- Both are drawn unlit, so the pictures' own colours reach the screen.
local SPRITE_SCALE, SPRITE_Z = 0.3, -10
local BACK_SCALE, BACK_Z = 0.08, -16
local figure = Object3D.new()
figure:AddShapePicture(sprite, SPRITE_SCALE)
figure.NullShader = true
figure.Position = Vector3D.new(0, 0, SPRITE_Z)
local backdrop = Object3D.new()
backdrop:AddShapePicture(backdropPicture, BACK_SCALE)
backdrop.NullShader = true
backdrop.Position = Vector3D.new(0, 0, BACK_Z)
-- Both shapes are one textured rectangle each: one mesh, one material.
assert(figure.TrimeshCount == 1 and figure.MaterialCount == 1)

local W, H = 256, 256
local win = Window.new(W, H)
local space = win:AddControl("OrvexSpace", {left = 0, top = 0, width = W, height = H, SkyColor = SKY})
space.Objects:Append(backdrop)
space.Objects:Append(figure)
win:Redraw()
local pic = space:GetPicture()

-- Where a point of the plane z = depth lands on the picture (the camera at
-- the origin looking along -z, its field of view spanning the height), and
-- back.
local focal = 1 / math.tan(math.rad(space.FieldOfView) / 2) * H / 2
local function toScreen(x, y, depth)
    return math.floor(W / 2 + x * focal / -depth), math.floor(H / 2 - y * focal / -depth)
end
local function toPlane(sx, sy, depth)
    return (sx + 0.5 - W / 2) * -depth / focal, (H / 2 - sy - 0.5) * -depth / focal
end

-- A picture shape is centred on its object, its picture's row 0 at the top.
local function pictureAt(x, y, width, height, scale)
    return math.floor(x / scale + width / 2), math.floor(height / 2 - y / scale)
end
-- The colour behind a point of the screen; nil within a pixel or two of a
-- square's side, where the texture's filtering blends both colours.
local function backdropColor(sx, sy)
    local x, y = toPlane(sx, sy, BACK_Z)
    local px, py = pictureAt(x, y, BACK_W, BACK_H, BACK_SCALE)
    local function nearSide(p) return p % TILE < 2 or p % TILE >= TILE - 2 end
    if nearSide(px) or nearSide(py) then return nil end
    if px < 0 or px >= BACK_W or py < 0 or py >= BACK_H then return SKY end
    return TILE_COLORS[(px // TILE + py // TILE) % 2 + 1]
end

-- Which of the scene's colours a pixel shows: the nearest one. The texture
-- filtering may blend in a little of a neighbouring texel a fraction of a
-- pixel away; white is a candidate, and no pixel may show it.
local CANDIDATES = {SKY, WHITE, TILE_COLORS[1], TILE_COLORS[2]}
for _, c in pairs(PALETTE) do if c ~= WHITE then CANDIDATES[#CANDIDATES + 1] = c end end
local function nearest(c)
    local best, bestDistance
    for _, e in ipairs(CANDIDATES) do
        local distance = 0
        for shift = 0, 16, 8 do distance = distance + (((c >> shift) & 255) - ((e >> shift) & 255)) ^ 2 end
        if not bestDistance or distance < bestDistance then best, bestDistance = e, distance end
    end
    return best
end

-- The middle of every sprite pixel: its own colour where it has one, the
-- backdrop (or the sky beyond it) where it is white.
local throughWhite = 0
for y = 0, SIZE - 1 do
    for x = 0, SIZE - 1 do
        local sx, sy = toScreen((x + 0.5 - SIZE / 2) * SPRITE_SCALE, (SIZE / 2 - y - 0.5) * SPRITE_SCALE, SPRITE_Z)
        local own = PALETTE[SPRITE[y + 1]:sub(x + 1, x + 1)]
        local expected = own
        if own == WHITE then expected = backdropColor(sx, sy) end
        if expected then
            local seen = pic:Pixel(sx, sy)
            assert(nearest(seen) == expected, string.format(
                "sprite pixel (%d, %d) at (%d, %d) shows %06X, not %06X", x, y, sx, sy, seen, expected))
            if own == WHITE and expected ~= SKY then throughWhite = throughWhite + 1 end
        end
    end
end
assert(throughWhite > 0, "the backdrop stands behind white pixels of the sprite")
assert(pic:Pixel(2, 2) == SKY, "the sky beyond the backdrop")

local out = (arg[1] or ".") .. "/sprite.png"
assert(pic:Save(out), "cannot save " .. out)
print("saved " .. out)
win:Close()
