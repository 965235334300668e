-- Camera framing shared by the orvex commands that show a model (`render`,
-- `view`): load it with `local framing = load(source)()`.
--
-- framing.Fit(space, subject, how) puts the camera of `space` where the
-- whole subject is seen from the asked direction, through the view's own
-- perspective, with a margin on every side, from outside the subject's box.
-- The fit is exact for the subject's points: for each side of the frame the
-- engine's bounds give the point that reaches furthest towards that side
-- (the support of the point set), so a long tail or a near corner can never
-- leave the picture, and the frame is as tight as the margin allows.
local framing = {}

framing.upAxes = {"+y", "-y", "+z", "-z", "+x", "-x"}

local function vec(x, y, z) return {x = x, y = y, z = z} end
local function of(v) return vec(v.X, v.Y, v.Z) end
local function plus(a, b, k) k = k or 1 return vec(a.x + b.x * k, a.y + b.y * k, a.z + b.z * k) end
local function dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
local function cross(a, b) return vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x) end
local function length(a) return math.sqrt(dot(a, a)) end
local function unit(a) local l = length(a) return vec(a.x / l, a.y / l, a.z / l) end
local function near(a, b) return length(plus(a, b, -1)) < 1e-4 end

local function rotation(axis, radians)
    local q = Quaternion.new()
    q:SetRotateAboutAxis(axis.x, axis.y, axis.z, radians)
    return q
end

-- The rotation that applies `first`, then `second` (a:Times(b) turns by a
-- first).
local function compose(first, second) return first:Times(second) end

-- A rotation taking the unit vector d onto +x.
local function onto_x(d)
    local x = vec(1, 0, 0)
    local c = math.max(-1, math.min(1, d.x))
    local axis = cross(d, x)
    if length(axis) < 1e-9 then axis = vec(0, 1, 0) else axis = unit(axis) end
    local q = rotation(axis, math.acos(c))
    if not near(of(q:Transform(Vector3D.new(d.x, d.y, d.z))), x) then q = rotation(axis, -math.acos(c)) end
    return q
end

-- The turn that takes +y onto each up axis.
local upTurns = {
    ["+y"] = {vec(1, 0, 0), 0}, ["-y"] = {vec(1, 0, 0), math.pi},
    ["+z"] = {vec(1, 0, 0), math.pi / 2}, ["-z"] = {vec(1, 0, 0), -math.pi / 2},
    ["+x"] = {vec(0, 0, 1), -math.pi / 2}, ["-x"] = {vec(0, 0, 1), math.pi / 2},
}

-- The camera's orientation for a yaw about the up axis and a pitch that
-- raises it to look down, both in degrees. The camera looks along its own
-- +z, half a turn from the world's -z.
function framing.Orientation(yaw, pitch, up)
    local turn = rotation(vec(0, 1, 0), math.pi + math.rad(yaw))
    local raise = rotation(vec(1, 0, 0), math.rad(pitch))
    -- Pitch about the camera's own side axis: applied first, then the yaw.
    local q = compose(raise, turn)
    local upTurn = upTurns[up or "+y"]
    if upTurn[2] ~= 0 then q = compose(q, rotation(upTurn[1], upTurn[2])) end
    return q
end

-- The camera's axes in world space for an orientation.
function framing.Axes(orientation)
    local forward = of(orientation:Transform(Vector3D.new(0, 0, 1)))
    local up = of(orientation:Transform(Vector3D.new(0, 1, 0)))
    return forward, up, cross(forward, up)
end

-- Where an axis-aligned box reaches furthest along d, about its centre.
local function boxSupport(half, d)
    return math.abs(d.x) * half.x + math.abs(d.y) * half.y + math.abs(d.z) * half.z
end

-- The subject's box: its centre and half extents; nil when it holds nothing
-- that bounds (no geometry at all).
function framing.Box(element)
    local box = element:ComputeBounds(2)
    local min, max = of(box.Minimum), of(box.Maximum)
    local half = plus(max, min, -1)
    half = vec(half.x / 2, half.y / 2, half.z / 2)
    local size = length(half)
    if not (size >= 0 and size < math.huge) or half.x < 0 or half.y < 0 or half.z < 0 then return nil end
    -- An empty box comes back as all zeros at the origin, like a lone point
    -- there; moved, the point's box moves with it and the empty one does not.
    if size == 0 and min.x == 0 and min.y == 0 and min.z == 0 then
        local p = of(element.Position)
        element.Position = Vector3D.new(p.x + 1, p.y + 1, p.z + 1)
        local moved = element:ComputeBounds(2).Minimum
        element.Position = Vector3D.new(p.x, p.y, p.z)
        if moved.X == 0 and moved.Y == 0 and moved.Z == 0 then return nil end
    end
    return plus(min, half), half
end

-- Fits the camera. `how` holds width and height (the picture's), yaw and
-- pitch (degrees), up ("+y" ...), margin (the share of each side left
-- free, 0.05 by default) and normalize (move and scale the subject to a
-- radius of 100 about the origin, so that the view's whole-unit hither and
-- yon suit models of any size). Answers a table with the camera's eye,
-- forward, up and right, and the subject's centre and half extents; nil and
-- a reason when the subject holds nothing to frame.
function framing.Fit(space, subject, how)
    local center, half = framing.Box(subject)
    if center == nil then return nil, "holds no geometry" end
    -- A lone point or markers have no extent: frame a small box around them.
    local flat = length(half) == 0
    if flat then half = vec(1, 1, 1) end
    if how.normalize then
        local scale = 100 / length(half)
        subject.Scale = subject.Scale * scale
        local p = of(subject.Position)
        subject.Position = Vector3D.new(p.x - center.x * scale, p.y - center.y * scale, p.z - center.z * scale)
        half = vec(half.x * scale, half.y * scale, half.z * scale)
        center = vec(0, 0, 0)
    end
    local radius = length(half)

    local orientation = framing.Orientation(how.yaw or 30, how.pitch or 20, how.up)
    local forward, up, right = framing.Axes(orientation)

    -- The field of view spans the shorter side; the margin narrows both.
    local keep = 1 - 2 * (how.margin or 0.05)
    local halfFov = math.rad(space.FieldOfView) / 2
    local tanX, tanY = math.tan(halfFov), math.tan(halfFov)
    if how.width >= how.height then tanX = tanX * how.width / how.height else tanY = tanY * how.height / how.width end
    tanX, tanY = tanX * keep, tanY * keep

    -- Support of the subject's points along d, about the box's centre: one
    -- bounds pass with the subject turned so that d lies along +x (which
    -- also gives the support along -d). The subject turns about the world's
    -- origin, placement and all, and gets its own placement back after.
    local ownOrientation = Quaternion.new()
    ownOrientation:Copy(subject.Orientation)
    local ownPosition = of(subject.Position)
    local function support(d)
        if flat then return boxSupport(half, d), boxSupport(half, d) end
        d = unit(d)
        local turn = onto_x(d)
        subject.Orientation = compose(ownOrientation, turn)
        subject.Position = turn:Transform(Vector3D.new(ownPosition.x, ownPosition.y, ownPosition.z))
        local box = subject:ComputeBounds(2)
        local c = dot(center, d)
        return box.Maximum.X - c, c - box.Minimum.X
    end
    local sr = support(plus(right, forward, -tanX))
    local sl = support(plus(vec(-right.x, -right.y, -right.z), forward, -tanX))
    local su = support(plus(up, forward, -tanY))
    local sd = support(plus(vec(-up.x, -up.y, -up.z), forward, -tanY))
    local far, nearest = support(forward)

    -- The lengths of the directions above, to undo their normalisation.
    local lx, ly = math.sqrt(1 + tanX * tanX), math.sqrt(1 + tanY * tanY)
    local A, B, C, D = sr * lx, sl * lx, su * ly, sd * ly
    local a, b = (A - B) / 2, (C - D) / 2
    local tx, ty = (A + B) / (2 * tanX), (C + D) / (2 * tanY)
    -- Never nearer than a twentieth of the radius to the closest point.
    local t = math.max(tx, ty, nearest + radius * 0.05)

    -- Outside the box, always: step back along the view until out of it.
    local lo, hi = plus(center, half, -1.001), plus(center, half, 1.001)
    local function stepOut(eye)
        if not (eye.x > lo.x and eye.x < hi.x and eye.y > lo.y and eye.y < hi.y and eye.z > lo.z and eye.z < hi.z) then
            return 0
        end
        local exit = math.huge
        for _, axis in ipairs({"x", "y", "z"}) do
            local d = -forward[axis]
            if d > 1e-12 then exit = math.min(exit, (hi[axis] - eye[axis]) / d)
            elseif d < -1e-12 then exit = math.min(exit, (lo[axis] - eye[axis]) / d) end
        end
        return exit + radius * 0.01
    end
    local function eyeAt() return plus(plus(plus(center, right, a), up, b), forward, -t) end
    t = t + stepOut(eyeAt())

    -- A side that does not set the distance is centred at it: the tangent k
    -- its two extremes reach from there solves g(k) = t, with g the distance
    -- at which they would reach k (found in two secant steps from the fit).
    local function centre(side, k0, g0, offset0)
        if not (g0 < t * 0.999) or flat then return offset0 end
        local back = vec(-side.x, -side.y, -side.z)
        local function g(k)
            local l = math.sqrt(1 + k * k)
            local p, m = support(plus(side, forward, -k)) * l, support(plus(back, forward, -k)) * l
            return (p + m) / (2 * k), (p - m) / 2
        end
        local k1 = k0 * g0 / t
        local g1, offset1 = g(k1)
        if not (g1 > g0) then return offset1 end
        local k2 = k1 + (t - g1) * (k1 - k0) / (g1 - g0)
        if not (k2 > 0 and k2 < k0) then return offset1 end
        local g2, offset2 = g(k2)
        return math.abs(g2 - t) < math.abs(g1 - t) and offset2 or offset1
    end
    a = centre(right, tanX, tx, a)
    b = centre(up, tanY, ty, b)
    subject.Orientation = ownOrientation
    subject.Position = Vector3D.new(ownPosition.x, ownPosition.y, ownPosition.z)
    t = t + stepOut(eyeAt())
    local eye = eyeAt()

    local camera = space.Camera
    camera.Orientation = orientation
    camera.Position = Vector3D.new(eye.x, eye.y, eye.z)
    -- Near and far planes just around the subject.
    local zNear, zFar = t - nearest, t + far
    space.Hither = math.max(1, math.floor(zNear * 0.95))
    space.Yon = math.ceil(zFar * 1.05) + 1
    -- The flood light comes from over the camera's left shoulder, whichever
    -- way the camera turned, so the faces it sees are lit.
    local flood = plus(plus(forward, right, 0.5), up, -0.8)
    space.FloodDirection = Vector3D.new(flood.x, flood.y, flood.z)
    return {eye = eye, forward = forward, up = up, right = right, center = center, half = half,
            near = zNear, far = zFar, zeroSize = flat}
end

return framing
