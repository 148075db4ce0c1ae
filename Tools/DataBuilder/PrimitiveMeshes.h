// Tools/DataBuilder/PrimitiveMeshes.h
// The five primitive shapes of the built-in resources, generated (not typed in). Every shape is centred
// at the origin, has smooth normals (flat per face for the cube and the plane, and on the cylinder's
// caps), one texture-coordinate set and one triangle list wound so that its faces point outwards:
//   "Cube"      1 x 1 x 1; 4 vertices per face (24), texture coordinates 0..1 on each face.
//   "Sphere"    radius 0.5; 24 segments around the y axis, 16 rings from pole to pole.
//   "Capsule"   radius 0.5, 2 high along y (a 1 high cylinder between two half spheres); 24 segments,
//               8 rings per half sphere.
//   "Cylinder"  radius 0.5, 2 high along y, closed by two caps; 24 segments.
//   "Plane"     10 x 10 in the xz plane facing +y, a grid of 10 x 10 quads.
#pragma once
#include <string>
#include <vector>

class Mesh;

// The names above, in the order of the primitive types 0-4 (sphere, capsule, cylinder, cube, plane).
const std::vector<std::string>& PrimitiveMeshNames();
// Fills the mesh with the named shape through its editing operations; false for an unknown name.
bool BuildPrimitiveMesh(const std::string& name, Mesh& mesh);
