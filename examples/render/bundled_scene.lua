-- The scene `orvex render` draws when it is given no model: a few objects in
-- a group on a floor, lit by a point light, in fog. It is a function of the
-- view it fills and answers the element the camera frames.
local function shape(text, r, g, b)
    return string.format([[
3DMetafile ( 1 6 Normal tableofcontents0> )
Container ( %s Container ( AttributeSet ( ) DiffuseColor ( %g %g %g ) ) )
]], text, r, g, b)
end

local function object(text, r, g, b, x, y, z)
    local o = Object3D.new()
    o:AddShapeFromString(shape(text, r, g, b))
    o.Position = Vector3D.new(x, y, z)
    return o
end

return function(space)
    local scene = space.Objects
    local group = Group3D.new()
    -- A floor: a flat box whose top is at y = 0.
    group:Append(object("Box ( 0 0.5 0  0 0 16  16 0 0  -8 -0.5 -8 )", 0.7, 0.72, 0.62, 0, 0, 0))
    group:Append(object("Box ( 0 3 0  0 0 3  3 0 0  -1.5 0 -1.5 )", 0.85, 0.15, 0.1, -4, 0, 1))
    group:Append(object("Ellipsoid ( 0 1.8 0  0 0 1.8  1.8 0 0  0 1.8 0  0 1 0 1 )", 0.2, 0.7, 0.25, 0, 0, -2))
    group:Append(object("Cone ( 0 4 0  0 0 1.6  1.6 0 0  0 0 0  0 1 0 1 ) Caps ( Bottom )", 0.2, 0.35, 0.85, 4, 0, 1))
    group:Append(object("Torus ( 0 0.5 0  0 0 1.6  1.6 0 0  0 0.5 0  1  0 1 0 1 )", 0.9, 0.75, 0.1, 0.5, 0, 4))
    scene:Append(group)

    local lamp = Light3D.new()
    lamp.Position = Vector3D.new(-3, 9, 6)
    lamp.Brightness = 70
    lamp.Attenuation = 0
    lamp.LightColor = 0xFFF0D8
    space:AddLight(lamp)
    space.AmbientLight = 25
    space.FloodLight = 40
    space.FogVisible = true
    return group
end
