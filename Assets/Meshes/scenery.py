# The level scenery's meshes (make_project.py writes them into each level): blocks for the terrain, the
# pad and the launch platform at their full size (so their pictures keep their scale instead of
# stretching with the object), the sky's quad and the puffs of a cloud.
from craft import MeshBuilder

# World units per repeat of the terrain's rock picture.
ROCK_TILE = 6.0


def _face(m, corners, normal, uvs):
    ids = [m.add(p, normal) for p in corners]
    for i, uv in zip(ids, uvs):
        m.uvs.append(uv)
    m.quad(*ids)


def _builder():
    m = MeshBuilder()
    m.uvs = []
    return m


def _faces(w, h, d):
    # The six faces of a w x h x d box centred at the origin: (name, corners, normal).
    x, y, z = w / 2, h / 2, d / 2
    return [
        ("front", [[-x, -y, -z], [x, -y, -z], [x, y, -z], [-x, y, -z]], [0, 0, -1]),
        ("back", [[x, -y, z], [-x, -y, z], [-x, y, z], [x, y, z]], [0, 0, 1]),
        ("left", [[-x, -y, z], [-x, -y, -z], [-x, y, -z], [-x, y, z]], [-1, 0, 0]),
        ("right", [[x, -y, -z], [x, -y, z], [x, y, z], [x, y, -z]], [1, 0, 0]),
        ("top", [[-x, y, -z], [x, y, -z], [x, y, z], [-x, y, z]], [0, 1, 0]),
        ("bottom", [[-x, -y, z], [x, -y, z], [x, -y, -z], [-x, -y, -z]], [0, -1, 0]),
    ]


def _description(m, name):
    d = m.description(name)
    d["uv"] = m.uvs
    return d


def terrain_block(name, w, h, d):
    # Sub-mesh 0 the rock sides (the picture repeats every ROCK_TILE units, in the face's own plane),
    # sub-mesh 1 the top.
    m = _builder()
    faces = _faces(w, h, d)
    for part in ("sides", "top"):
        m.part()
        for face, corners, normal in faces:
            if (face == "top") != (part == "top"):
                continue
            axes = (0, 2) if face in ("top", "bottom") else ((2, 1) if face in ("left", "right") else (0, 1))
            uvs = [[round(p[axes[0]] / ROCK_TILE, 4), round(p[axes[1]] / ROCK_TILE, 4)] for p in corners]
            _face(m, corners, normal, uvs)
    return _description(m, name)


def front_block(name, w, h, d):
    # Sub-mesh 0 the front (the face the camera sees, its picture across it once), sub-mesh 1 the rest.
    m = _builder()
    faces = _faces(w, h, d)
    for part in ("front", "rest"):
        m.part()
        for face, corners, normal in faces:
            if (face == "front") != (part == "front"):
                continue
            _face(m, corners, normal, [[0, 0], [1, 0], [1, 1], [0, 1]])
    return _description(m, name)


def sky_quad(w, h):
    # A quad facing the camera (-z), its picture upright across it.
    m = _builder()
    m.part()
    x, y = w / 2, h / 2
    _face(m, [[-x, -y, 0], [x, -y, 0], [x, y, 0], [-x, y, 0]], [0, 0, -1], [[0, 0], [1, 0], [1, 1], [0, 1]])
    return _description(m, "Sky")


# A cloud's puffs: (x, y, z, radius), a flat-bottomed heap about 14 x 6 units.
CLOUD_PUFFS = [(-4.5, 0.2, 0, 2.4), (-1.5, 1.3, 0.5, 3.2), (2.0, 1.0, -0.3, 3.0), (5.0, 0.0, 0.2, 2.2),
               (0.5, -0.4, -1.0, 2.6)]


# World units per repeat of the sea's wave picture along the shore.
WAVE_TILE = 8.0


def sea_block(w, h, d):
    # The sea seen from the side: its face (the wave picture repeating every WAVE_TILE units along it and
    # once from the bottom to the surface) and its surface (the picture repeating across it).
    # Sub-mesh 0 the face, 1 the surface.
    m = _builder()
    for part in ("front", "top"):
        m.part()
        for face, corners, normal in _faces(w, h, d):
            if face != part:
                continue
            if face == "front":
                uvs = [[round(p[0] / WAVE_TILE, 4), round(p[1] / h + 0.5, 4)] for p in corners]
            else:
                uvs = [[round(p[0] / WAVE_TILE, 4), round(p[2] / WAVE_TILE, 4)] for p in corners]
            _face(m, corners, normal, uvs)
    return _description(m, "Sea")


def arrow_mesh(length, shaft_radius, head_radius, head_length):
    # A round arrow along +y, centred on its length: sub-mesh 0 the shaft, 1 the head. The race's
    # indicator rolls it about its own axis, so it reads the same from every side.
    from craft import MeshBuilder as Builder
    m = Builder()
    low, neck, tip = -length / 2, length / 2 - head_length, length / 2
    m.part()
    m.lathe([(low, shaft_radius), (neck, shaft_radius)], caps=(0,))
    m.part()
    m.lathe([(neck, head_radius), (tip, 0.0)], caps=(0,))
    return m.description("Race Arrow")
