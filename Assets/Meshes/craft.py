# The craft's mesh, authored here as numbers (make_project.py writes it into every level): a lander seen
# from the side, in the craft's own frame (y up, x to the right, the camera on -z). Five parts, one
# sub-mesh each so that each takes its own material: the hull, the glass canopy the pilot sits in, the
# legs with their feet, the engine nozzle under the hull and the belt round the hull.
#
# The craft's collider (make_project.py, CRAFT_COLLIDER) is a capsule whose lowest point lies under the
# craft's centre at the feet's height, so the first contact of an upright touch-down is right under the
# centre; the legs are drawn to stand on that same height.
import math

FEET_Y = -2.4      # the feet's soles: the lowest point of the craft
TOP_Y = 2.2        # the canopy's top
SIDES = 12         # facets of the round parts


class MeshBuilder:
    def __init__(self):
        self.vertices, self.normals, self.parts = [], [], []

    def part(self):
        self.parts.append([])

    def add(self, position, normal):
        self.vertices.append([round(v, 5) for v in position])
        length = math.sqrt(sum(n * n for n in normal)) or 1.0
        self.normals.append([round(n / length, 5) for n in normal])
        return len(self.vertices) - 1

    def triangle(self, a, b, c):
        # Wound so that (b - a) x (c - a) points along the vertices' normals (outwards), as the
        # primitives are.
        pa, pb, pc = self.vertices[a], self.vertices[b], self.vertices[c]
        u = [pb[i] - pa[i] for i in range(3)]
        v = [pc[i] - pa[i] for i in range(3)]
        face = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        if sum(f * f for f in face) < 1e-12:
            return
        n = [self.normals[a][i] + self.normals[b][i] + self.normals[c][i] for i in range(3)]
        if sum(face[i] * n[i] for i in range(3)) < 0:
            b, c = c, b
        self.parts[-1] += [a, b, c]

    def quad(self, a, b, c, d):
        self.triangle(a, b, c)
        self.triangle(a, c, d)

    def box(self, centre, size, angle=0.0):
        # A box turned by `angle` degrees about z, flat-shaded.
        cx, cy, cz = centre
        hx, hy, hz = (s / 2 for s in size)
        c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))

        def turn(x, y, z):
            return [cx + x * c - y * s, cy + x * s + y * c, cz + z]

        for axis in range(3):
            for sign in (1, -1):
                n = [0, 0, 0]
                n[axis] = sign
                u, v = [0, 0, 0], [0, 0, 0]
                u[(axis + 1) % 3] = 1
                v[(axis + 2) % 3] = 1
                half = [hx, hy, hz]
                corners = []
                for du, dv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                    p = [n[i] * half[i] + u[i] * du * half[i] + v[i] * dv * half[i] for i in range(3)]
                    corners.append(self.add(turn(*p), [n[0] * c - n[1] * s, n[0] * s + n[1] * c, n[2]]))
                self.quad(*corners)

    def lathe(self, rows, caps=()):
        # A surface of revolution about y through the rows (y, radius), smooth around and flat along
        # each band; `caps` closes the listed rows with flat discs.
        for (y0, r0), (y1, r1) in zip(rows, rows[1:]):
            slope = (r0 - r1, y1 - y0)  # the band's outward normal in the (radial, y) plane
            ring = []
            for k in range(SIDES + 1):
                phi = 2 * math.pi * k / SIDES
                cs, sn = math.cos(phi), math.sin(phi)
                normal = [slope[1] * cs, slope[0], slope[1] * sn]
                ring.append((self.add([r0 * cs, y0, r0 * sn], normal), self.add([r1 * cs, y1, r1 * sn], normal)))
            for (a, b), (d, c) in zip(ring, ring[1:]):
                self.quad(a, b, c, d)
        for index in caps:
            y, r = rows[index]
            up = 1 if index == len(rows) - 1 else -1
            centre = self.add([0, y, 0], [0, up, 0])
            rim = [self.add([r * math.cos(2 * math.pi * k / SIDES), y, r * math.sin(2 * math.pi * k / SIDES)],
                            [0, up, 0]) for k in range(SIDES + 1)]
            for a, b in zip(rim, rim[1:]):
                self.triangle(centre, a, b)

    def dome(self, base_y, radius, height, rings=6):
        # The upper half of an ellipsoid standing on base_y, smooth-shaded.
        grid = []
        for r in range(rings + 1):
            theta = (math.pi / 2) * r / rings  # 0 at the rim, pi/2 at the top
            row = []
            for k in range(SIDES + 1):
                phi = 2 * math.pi * k / SIDES
                x, z = radius * math.cos(theta) * math.cos(phi), radius * math.cos(theta) * math.sin(phi)
                y = base_y + height * math.sin(theta)
                normal = [math.cos(theta) * math.cos(phi) / radius, math.sin(theta) / height,
                          math.cos(theta) * math.sin(phi) / radius]
                row.append(self.add([x, y, z], normal))
            grid.append(row)
        for lower, upper in zip(grid, grid[1:]):
            for k in range(SIDES):
                self.quad(lower[k], lower[k + 1], upper[k + 1], upper[k])

    def description(self, name):
        return {"m_Name": name, "vertices": self.vertices, "normals": self.normals,
                "subMeshes": [{"triangles": part} for part in self.parts]}


# The sub-meshes in order, as the renderer's materials must list them.
PARTS = ["hull", "canopy", "legs", "nozzle", "stripe"]


def craft_mesh():
    m = MeshBuilder()
    m.part()  # hull: a squat drum that narrows to the canopy, with a belt
    m.lathe([(-1.3, 1.05), (-0.9, 1.35), (-0.1, 1.35), (0.35, 1.0)], caps=(0, 3))
    m.part()  # canopy: the glass dome the pilot sits in
    m.dome(0.3, 0.95, TOP_Y - 0.3)
    m.part()  # legs: two struts out and down from the hull to broad feet, and a brace between them
    for side in (-1, 1):
        m.box((side * 1.55, -1.55, 0), (0.24, 1.75, 0.3), angle=side * 22)
        m.box((side * 1.85, FEET_Y + 0.08, 0), (0.9, 0.16, 1.0))
    m.box((0, -1.15, 0), (2.3, 0.14, 0.3))
    m.part()  # nozzle: a bell under the hull
    m.lathe([(-1.9, 0.75), (-1.55, 0.5), (-1.25, 0.38)], caps=(0,))
    m.part()  # stripe: the amber belt round the hull, as the menus draw the lander
    m.box((0, -0.5, 0), (2.85, 0.3, 2.85))
    return m.description("Craft")
