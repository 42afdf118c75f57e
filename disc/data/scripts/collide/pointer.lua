-- Run on the pointer trigger ("me"), which hangs on the main camera "disccam". Its primitive is a thin capsule
-- 30 units long, turned in its slot to lie along the trigger's forward axis; every frame the trigger is turned
-- along the ray from the camera through the cursor (the camera's own screen mapping: its field of view spans
-- the width of a 4:3 screen) and placed with the capsule's near end half a unit out, so the collision step
-- tells it which pickable boxes the ray passes through.
-- An actor follows only an active parent.
scene.disccam.Activation = "AlwaysActive"
local function PointedAt()
    return gui.GetCursorPos("_default")
end
local near, length = 0.5, 30
while true do
    local point = PointedAt()
    local half = 0.75 * math.tan(math.rad(scene.disccam.Fov) / 2)
    local x, y, z = (2 * point.x - 1) * 4 / 3 * half, (1 - 2 * point.y) * half, 1
    local size = math.sqrt(x * x + y * y + z * z)
    x, y, z = x / size, y / size, z / size
    local out = near + length / 2
    me.AttachPos = CreateV3(x * out, y * out, z * out)
    me.AttachAng = CreateAng3(math.deg(math.atan2(x, z)), -math.deg(math.asin(y)), 0)
    WaitFrames(1)
end
