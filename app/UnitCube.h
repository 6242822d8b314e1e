// The faces of a cube of side 1 centred on the origin, as the scene draws its two cubes; the
// benchmark's reference draws the same.
#pragma once

void DrawUnitCube();
