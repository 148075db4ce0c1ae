#!/usr/bin/env python3
# Writes the game's project description for the data builder: every scene of the build, from the
# hand-written parts under Assets/Project, the level layouts (Assets/Levels), the picture inventory
# (Assets/Pictures/inventory.json) and what the data builder answers about the engine and the compiled
# game scripts (Scripts/Game, compiled as Assembly-CSharp.dll).
#
#   make_project.py OUTDIR --builder BUILDER --managed DIR
#       asks BUILDER (quelt-databuilder) over the Managed folder DIR and writes OUTDIR/project.json (the
#       same bytes on every run)
#   make_project.py OUTDIR --catalogue FILE
#       the same from an answer of the builder saved before (the refusal checks edit one)
#
# The builder answers the class table (the components' class IDs), the engine's built-in tags, the
# script classes with the fields the player serializes, and the static values of Settings.cs: the level
# table (Settings.levels, after Settings' static constructor ran) with the goals of GoalTypes, the menu
# scenes' order (Scenes) and the game's own tags (Tags.ownTags); Scripts/Game/Settings.cs is the one
# place of the levels' goals and times, written by name (GoalTypes.Race), which the C# compiler checks.
# The table is also the one place of the number of levels: a scene per entry after the default one.
# Picture arrays are as long as the inventory's highest index. The generator refuses, writing nothing
# and exiting with status 1, a component class the engine lacks, a script class that is missing or
# abstract, a script field the class does not serialize, a level the table lacks (a layout file past
# its end) or holds at another place, a goal that is none of GoalTypes', a level preview
# (Assets/Pictures/make_pictures.py) that shows what its level's layout lacks, a tag that is neither
# built in nor the game's, and menu scenes that Scenes does not number 0, 1, 2, ... or that have no
# screen here; the message names the file and the name.
#
# The description's relative paths ("Sounds/click.wav", "Pictures/...") name files that the build
# makes in OUTDIR; the builder is run with "--generated Assets" so that the sources (Shaders/...) are
# found too.
#
# Sections: the catalogue (the builder's answer), the description writer (files, game objects,
# components), the shared assets (sharedassets0: skins, fonts, pictures, sounds), the menu scenes
# 0..9, the level scenes 10 on, and main().
import json
import os
import subprocess
import sys

import level_pieces
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "Meshes"))
import craft as craft_model  # noqa: E402
import scenery  # noqa: E402
import bomb_level  # noqa: E402

ASSETS = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(ASSETS)
SCRIPTS = os.path.join(SOURCE, "Scripts", "Game")
SCRIPT_ASSEMBLY = "Assembly-CSharp.dll"
# The stock control scripts (Scripts/Stock); a class the game's scripts lack is looked for there.
STOCK_ASSEMBLY = "Assembly-CSharp-firstpass.dll"
GENERATOR = os.path.abspath(__file__)

# Components that carry an enabled flag (the others have none).
ENABLED_CLASSES = {"Camera", "Light", "MeshRenderer", "AudioSource", "Animation", "AudioListener",
                   "EllipsoidParticleEmitter", "ParticleRenderer"}

# The tag manager numbers the project's own tags from here, in the order it lists them.
FIRST_USER_TAG = 20000


class ProjectError(Exception):
    # A refusal: the build stops with this message and writes nothing.
    pass


def source_path(path):
    # A source file as the messages name it: relative to the source tree.
    return os.path.relpath(path, SOURCE)


# ---------------------------------------------------------------------------------------------------
# The catalogue: the data builder's answer about the engine's class table and the compiled game
# scripts. A scene that asks for a class or field the answer lacks stops the build here, with the
# object that wanted it (the builder would refuse it later, with less to go on).

# What the generator asks the builder (the classes whose public static fields it reads).
STATIC_CLASSES = ["Settings", "GoalTypes", "Scenes", "Tags"]


def ask_builder(builder, managed):
    command = [builder, "--class-ids", "--builtin-tags", "--describe-scripts", STOCK_ASSEMBLY,
               "--describe-scripts", SCRIPT_ASSEMBLY, "--managed", managed]
    for name in STATIC_CLASSES:
        command += ["--static-values", name]
    try:
        run = subprocess.run(command, capture_output=True, text=True)
    except OSError as error:
        raise ProjectError("%s: the data builder cannot be run (%s)" % (builder, error.strerror))
    if run.returncode != 0:
        lines = [line for line in run.stderr.splitlines() if line.startswith("error: ")]
        raise ProjectError("%s: the data builder could not describe %s (%s)" % (
            source_path(SCRIPTS), SCRIPT_ASSEMBLY, "; ".join(line[7:] for line in lines) or
            "status %d" % run.returncode))
    return json.loads(run.stdout)


def read_catalogue(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


class Catalogue:
    def __init__(self, answer):
        self.class_ids = answer["classIDs"]
        self.scripts = dict(answer["scriptAssemblies"][SCRIPT_ASSEMBLY])
        # Which assembly declares each class: the game's own first, then the stock scripts'.
        self.assembly = {name: SCRIPT_ASSEMBLY for name in self.scripts}
        for name, script in answer["scriptAssemblies"].get(STOCK_ASSEMBLY, {}).items():
            if name not in self.scripts:
                self.scripts[name] = script
                self.assembly[name] = STOCK_ASSEMBLY
        self.statics = answer["staticValues"]
        self.builtin_tags = answer["builtinTags"]
        self.own_tags = self.statics["Tags"]["ownTags"]
        for index, name in enumerate(self.own_tags):
            if name in self.builtin_tags or name in self.own_tags[:index]:
                raise ProjectError("%s: Tags.ownTags lists %s, which is %s" % (
                    source_path(SCRIPTS), name, "a built-in tag" if name in self.builtin_tags else "there twice"))

    def class_id(self, name, wanted_by):
        # The class table's ID of an engine class the generator writes.
        if name not in self.class_ids:
            raise ProjectError("%s: the engine has no class %s (wanted by %s)" % (
                source_path(GENERATOR), name, wanted_by))
        return self.class_ids[name]

    def tag(self, name, wanted_by):
        # A tag's number: one of the engine's built-in tags, or the game's own (Tags.ownTags) numbered
        # from FIRST_USER_TAG in that order, as the tag manager numbers them.
        if name in self.builtin_tags:
            return self.builtin_tags[name]
        if name in self.own_tags:
            return FIRST_USER_TAG + self.own_tags.index(name)
        raise ProjectError("%s: no tag %s in Tags.ownTags or the engine's built-in tags (wanted by %s)" % (
            source_path(SCRIPTS), name, wanted_by))

    def menu_screens(self, screens):
        # The screen class of each menu scene in the order of their indices in Scenes, which number
        # them 0, 1, 2, ... (the level scenes follow). `screens` gives each index name's screen.
        where = source_path(SCRIPTS)
        indices = self.statics["Scenes"]
        for name in indices:
            if name not in screens:
                raise ProjectError("%s: scene Scenes.%s has no screen in %s" % (
                    where, name, source_path(GENERATOR)))
        for name in screens:
            if name not in indices:
                raise ProjectError("%s: Scenes has no scene %s (wanted by %s)" % (
                    where, name, source_path(GENERATOR)))
        order = sorted(indices, key=lambda name: indices[name])
        for position, name in enumerate(order):
            if indices[name] != position:
                raise ProjectError("%s: Scenes.%s is scene %d; the menu scenes are numbered 0 to %d in turn" % (
                    where, name, indices[name], len(order) - 1))
        return [screens[name] for name in order]

    def check_script(self, name, wanted_by):
        if name not in self.scripts:
            raise ProjectError("%s: no file declares script class %s (wanted by %s)" % (
                source_path(SCRIPTS), name, wanted_by))
        if self.scripts[name]["abstract"]:
            raise ProjectError("%s: script class %s is abstract (wanted by %s)" % (
                source_path(SCRIPTS), name, wanted_by))

    def check_fields(self, name, values, wanted_by):
        # Refuses a value for a field that the player does not serialize for the class (its own and its
        # bases' fields).
        known = {field["name"] for field in self.scripts[name]["fields"]}
        for field in values:
            if field not in known:
                raise ProjectError("%s: class %s has no serialized field %s (wanted by %s)" % (
                    source_path(SCRIPTS), name, field, wanted_by))

    def level_numbers(self):
        # The levels 1, 2, ... of the level table, which holds a default record at 0 and then one entry
        # per level: the table is the one place of the game's number of levels.
        return range(1, len(self.statics["Settings"]["levels"]))

    def level_goals(self, numbers):
        # The goal of each of the level `numbers` from the level table (entry i describes level i),
        # each one of GoalTypes' constants. A layout file of a level past the table's end is refused:
        # that level would not be built.
        where = source_path(SCRIPTS)
        levels = self.statics["Settings"]["levels"]
        goal_types = self.statics["GoalTypes"]
        goals = {}
        for number in numbers:
            if number >= len(levels) or levels[number] is None:
                raise ProjectError("%s: the level table Settings.levels has no level %d" % (where, number))
            entry = levels[number]
            if entry["levelNumber"] != number:
                raise ProjectError("%s: Settings.levels[%d] describes level %d (entry i describes level i)" % (
                    where, number, entry["levelNumber"]))
            if entry["goalType"] not in goal_types.values():
                raise ProjectError("%s: level %d's goal %d is none of GoalTypes (%s)" % (
                    where, number, entry["goalType"],
                    ", ".join("%s %d" % item for item in sorted(goal_types.items(), key=lambda i: i[1]))))
            goals[number] = entry["goalType"]
        for name in sorted(os.listdir(os.path.join(ASSETS, "Levels"))):
            stem, extension = os.path.splitext(name)
            if extension == ".json" and stem.startswith("level") and stem[5:].isdigit() and \
                    int(stem[5:]) >= len(levels):
                raise ProjectError("%s: the level table Settings.levels has no level %d (%s lays it out)" % (
                    where, int(stem[5:]), source_path(os.path.join(ASSETS, "Levels", name))))
        return goals


# ---------------------------------------------------------------------------------------------------
# The description writer.

def ref(key):
    return {"ref": key}


def vec(values):
    return [float(v) if isinstance(v, float) else v for v in values]


class DataFile:
    def __init__(self, name):
        self.name = name
        self.objects = []
        self.keys = set()

    def add(self, cls, key, fields=None, **extra):
        assert key not in self.keys, (self.name, key)
        self.keys.add(key)
        entry = {"class": cls, "key": key}
        entry.update(extra)
        if fields is not None:
            entry["fields"] = fields
        self.objects.append(entry)
        return key

    def description(self):
        return {"file": self.name, "objects": self.objects}


class Project:
    def __init__(self, catalogue):
        self.catalogue = catalogue
        self.builtin = DataFile("quelt default resources")
        self.builtin.objects = load_objects("builtin-resources.json")
        self.main = DataFile("mainData")
        self.main.objects = load_objects("managers.json")
        self.scripts = []  # MonoScript keys in mainData, in order of first use
        self.files = []    # [(level file, shared-assets file)] per scene
        self.scene_names = []

    def script(self, class_name, wanted_by):
        # The script asset of a class of the assembly that declares it, made on first use.
        self.catalogue.check_script(class_name, wanted_by)
        key = class_name + "Script"
        if key not in self.main.keys:
            self.main.add("MonoScript", key, {"m_Name": class_name, "m_ClassName": class_name,
                                              "m_Namespace": "", "m_AssemblyName": self.catalogue.assembly[class_name]})
            self.scripts.append(key)
        return "mainData:" + key

    def scene(self, name):
        index = len(self.files)
        level = self.main if index == 0 else DataFile("level%d" % (index - 1))
        shared = DataFile("sharedassets%d.assets" % index)
        self.files.append((level, shared))
        self.scene_names.append(name)
        return Scene(self, level, shared)

    def description(self):
        manager = next(o for o in self.main.objects if o["class"] == "MonoManager")
        manager["fields"]["m_Scripts"] = [ref("quelt default resources:GUISkinScript")] + [
            ref(key) for key in self.scripts]
        build = next(o for o in self.main.objects if o["class"] == "BuildSettings")
        build["fields"]["levels"] = ["Assets/Scenes/%s.scene" % name for name in self.scene_names]
        tags = next(o for o in self.main.objects if o["class"] == "TagManager")
        tags["fields"]["tags"] = list(self.catalogue.own_tags)
        physics = next(o for o in self.main.objects if o["class"] == "PhysicsManager")
        physics["fields"]["m_LayerCollisionMatrix"] = bomb_level.layer_collision_matrix()
        files = [self.builtin.description()]
        for level, shared in self.files:
            if level is not self.main:
                files.append(level.description())
            else:
                files.append(self.main.description())
            files.append(shared.description())
        return {"files": files}


def load_objects(name):
    with open(os.path.join(ASSETS, "Project", name), encoding="utf-8") as f:
        return json.load(f)["objects"]


class Scene:
    # One scene: its level file (mainData for scene 0) and its shared-assets file, whose PreloadData
    # lists the prefabs that scripts instantiate.
    def __init__(self, project, level, shared):
        self.project = project
        self.level = level
        self.shared = shared
        self.preload = []
        self.transforms = {}  # game object key -> transform entry, for the children lists

    def shared_ref(self, key):
        return self.shared.name + ":" + key

    def game_object(self, key, name=None, tag="Untagged", active=True, position=None, rotation=None,
                    scale=None, parent=None, file=None):
        # A game object with its transform; components are added with `component` / `script`.
        file = file or self.level
        transform = {"m_GameObject": ref(key)}
        if position is not None:
            transform["m_LocalPosition"] = vec(position)
        if rotation is not None:
            transform["m_LocalRotation"] = rotation
        if scale is not None:
            transform["m_LocalScale"] = vec(scale)
        if parent is not None:
            transform["m_Father"] = ref(parent + "Transform")
            parent_fields = self.transforms[parent]
            parent_fields.setdefault("m_Children", []).append(ref(key + "Transform"))
        wanted_by = "%s in %s" % (key, file.name)
        transform_id = self.project.catalogue.class_id("Transform", wanted_by)
        fields = {"m_Name": name or key, "m_IsActive": active, "m_Tag": self.project.catalogue.tag(tag, wanted_by),
                  "m_Component": [[transform_id, ref(key + "Transform")]]}
        file.add("GameObject", key, fields)
        file.add("Transform", key + "Transform", transform)
        self.transforms[key] = transform
        return GameObjectHandle(self, file, key, fields)

    def material(self, key, name, colour, shader="Normal-Diffuse", texture=None, shader_ref=None):
        self.shared.add("Material", key, {
            "m_Name": name, "m_Shader": ref(shader_ref or "quelt default resources:" + shader),
            "m_SavedProperties": {
                "m_TexEnvs": [[{"name": "_MainTex"}, {"m_Texture": ref(texture) if texture else None,
                                                     "m_Scale": [1, 1], "m_Offset": [0, 0]}]],
                "m_Floats": [], "m_Colors": [[{"name": "_Color"}, vec(colour)]]}})
        return self.shared_ref(key)

    def finish(self):
        self.shared.objects.insert(0, {"class": "PreloadData", "key": "preload",
                                       "fields": {"m_Assets": [ref(k) for k in self.preload]}})
        self.shared.keys.add("preload")


class GameObjectHandle:
    def __init__(self, scene, file, key, fields):
        self.scene = scene
        self.file = file
        self.key = key
        self.fields = fields

    def component(self, cls, suffix, fields=None):
        key = self.key + suffix
        class_id = self.scene.project.catalogue.class_id(cls, "%s in %s" % (key, self.file.name))
        values = {"m_GameObject": ref(self.key)}
        if cls in ENABLED_CLASSES:
            values["m_Enabled"] = True
        values.update(fields or {})
        self.file.add(cls, key, values)
        self.fields["m_Component"].append([class_id, ref(key)])
        return key

    def script(self, class_name, suffix=None, fields=None):
        wanted_by = "%s in %s" % (self.key, self.file.name)
        script = self.scene.project.script(class_name, wanted_by)
        values = {"m_GameObject": ref(self.key), "m_Enabled": True, "m_Script": ref(script)}
        self.scene.project.catalogue.check_fields(class_name, fields or {}, wanted_by)
        values.update(fields or {})
        key = self.key + (suffix or class_name)
        class_id = self.scene.project.catalogue.class_id("MonoBehaviour", "%s in %s" % (key, self.file.name))
        self.file.add("MonoBehaviour", key, values)
        self.fields["m_Component"].append([class_id, ref(key)])
        return key

    def mesh(self, mesh, material):
        self.component("MeshFilter", "Filter", {"m_Mesh": ref("quelt default resources:" + mesh)})
        self.component("MeshRenderer", "Renderer", {"m_Materials": [ref(material)]})


# ---------------------------------------------------------------------------------------------------
# The shared assets: sharedassets0.assets is loaded with scene 0 and holds what every scene uses (the
# skins and their fonts, the menu and in-level pictures, the menu sounds, the particle material);
# later scenes refer to it across files.

import copy
import math

SKY = {"r": 0.1, "g": 0.2, "b": 0.45, "a": 1}
WHITE = {"r": 1, "g": 1, "b": 1, "a": 1}
PICTURE_SETTINGS = {"m_FilterMode": 1, "m_WrapMode": 1, "m_Aniso": 1, "m_MipBias": 0}

# The skins' fonts: (key, face, size) for the 960x640 skins and the half-size ones.
FONTS_HIGH = {"title": ("titleFontHigh", "truetype/dejavu/DejaVuSans-Bold.ttf", 28),
              "body": ("bodyFontHigh", "truetype/dejavu/DejaVuSans.ttf", 22),
              "display": ("displayFontHigh", "truetype/dejavu/DejaVuSans-Bold.ttf", 20)}
FONTS_LOW = {"title": ("titleFontLow", "truetype/dejavu/DejaVuSans-Bold.ttf", 14),
             "body": ("bodyFontLow", "truetype/dejavu/DejaVuSans.ttf", 11),
             "display": ("displayFontLow", "truetype/dejavu/DejaVuSans-Bold.ttf", 10)}
# The headings among body texts (the credits' sections): the amber of the titles' lettering.
HEADING_TEXT = {"r": 1.0, "g": 0.776, "b": 0.29, "a": 1}
# The in-level display's text messages (the pad's goal texts, the achievements' titles): amber, bold,
# on a dark plate, so that they read over rock, sea, sky and clouds alike, as the message pictures do.
DISPLAY_TEXT = {"r": 1.0, "g": 0.776, "b": 0.29, "a": 1}
# The height of the display's text strip at the screen's bottom, under the race clock (128 to 68 pixels
# from the bottom at 960x640). The display fits each text message's plate to its lines within it
# (LevelAttributes2D.MessagePlate), between the corner panels and clear of the ammunition box and the
# fuel gauge: two lines of the display's lettering fit.
MESSAGE_HEIGHT = 68
# The text plate by skin, as the label's margins and padding: the room the corner panels take on each
# side (their side), the plate's margin above the screen's bottom edge, and its padding around the
# lettering (the plate's 3-pixel border and clear room inside it, wider at the sides for the rounded
# corners), and the size of the corners the plate's picture keeps as they are while its edges stretch
# (Assets/Pictures/make_pictures.py, message_strip). Two lines of the half-size skin keep to the
# strip's lower half, as the display's rows are half as high there.
MESSAGE_PLATE = {"High": {"panel": 300, "margin": 10, "side": 16, "top": 6, "corner": 12},
                 "Low": {"panel": 150, "margin": 4, "side": 8, "top": 3, "corner": 6}}

PARTICLE_SHADER = ('Shader "Plovex/Particles" { Properties { _MainTex ("Particle", 2D) = "white" {} } '
                   'SubShader { Tags { "Queue" = "Transparent" } Pass { '
                   'Blend SrcAlpha One ZWrite Off Cull Off Lighting Off BindChannels { '
                   'Bind "Color", color Bind "Vertex", vertex Bind "TexCoord", texcoord } '
                   'SetTexture [_MainTex] { combine texture * primary } } } }')
# The level's sky: its picture as it is, behind everything and unlit.
SKY_SHADER = ('Shader "Plovex/Sky" { Properties { _MainTex ("Sky", 2D) = "white" {} } SubShader { '
              'Tags { "Queue" = "Background" } Pass { ZWrite Off Cull Off Lighting Off '
              'SetTexture [_MainTex] { combine texture } } } }')
# The terrain's pictures repeat across the blocks.
TILED_SETTINGS = {"m_FilterMode": 1, "m_WrapMode": 0, "m_Aniso": 1, "m_MipBias": 0}
TILED_PICTURES = {("LevelScenery", "rock"), ("LevelScenery", "groundTop"), ("LevelScenery", "water")}


def pictures_available():
    return os.path.exists(os.path.join(ASSETS, "Pictures", "make_pictures.py"))


def read_inventory():
    path = os.path.join(ASSETS, "Pictures", "inventory.json")
    if not pictures_available() or not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return json.load(f)["pictures"]


def builtin_refs(value):
    # The built-in skin's references are keys of the built-in file; seen from elsewhere they need its name.
    if isinstance(value, dict):
        if set(value) == {"ref"}:
            return ref("quelt default resources:" + value["ref"])
        return {k: builtin_refs(v) for k, v in value.items()}
    if isinstance(value, list):
        return [builtin_refs(v) for v in value]
    return value


class SharedAssets:
    def __init__(self, project, scene, catalogue):
        self.project = project
        self.scene = scene
        self.file = scene.shared
        self.pictures = {}  # (owner, field) -> {index: key}
        for entry in read_inventory():
            index = entry["index"]
            key = "picture-%s-%s%s" % (entry["owner"], entry["field"], "" if index is None else "-%d" % index)
            self.file.add("Texture2D", key, {
                "m_Name": os.path.splitext(os.path.basename(entry["file"]))[0],
                "picture": {"file": entry["file"], "mipMaps": False},
                "m_TextureSettings": TILED_SETTINGS if (entry["owner"], entry["field"]) in TILED_PICTURES
                else PICTURE_SETTINGS})
            self.pictures.setdefault((entry["owner"], entry["field"]), {})[index] = self.ref(key)
        for key, name, sound in [("menuClick", "click", "click"), ("menuClick2", "second click", "click2"),
                                 ("menuJingle", "jingle", "jingle")]:
            self.file.add("AudioClip", key, {"m_Name": name, "m_3D": False,
                                             "sound": {"file": "Sounds/%s.wav" % sound}})
        self.sounds = [ref(self.ref(k)) for k in ("menuClick", "menuClick2", "menuJingle")]
        self.file.add("Shader", "particleShader", {"m_Name": "Plovex/Particles", "m_Script": PARTICLE_SHADER})
        glow = self.pictures.get(("LevelScenery", "glow"), {}).get(None)
        self.file.add("Material", "particleMaterial", {
            "m_Name": "Particles", "m_Shader": ref("particleShader"),
            "m_SavedProperties": {"m_TexEnvs": [[{"name": "_MainTex"}, {
                "m_Texture": ref(glow) if glow else None, "m_Scale": [1, 1], "m_Offset": [0, 0]}]],
                "m_Floats": [], "m_Colors": []}})
        self.file.add("Shader", "skyShader", {"m_Name": "Plovex/Sky", "m_Script": SKY_SHADER})
        self.sky_shader = self.ref("skyShader")
        self.file.add("Shader", "signShader", {"m_Name": "Plovex/Sign", "m_Script": level_pieces.SIGN_SHADER})
        self.sign_shader = self.ref("signShader")
        self.particle_material = self.ref("particleMaterial")
        self.skins_high = self.skins("High", FONTS_HIGH)
        self.skins_low = self.skins("Low", FONTS_LOW)
        self.display_skins_high = [self.display_skin("High", FONTS_HIGH)] + self.skins_high[1:]
        self.display_skins_low = [self.display_skin("Low", FONTS_LOW)] + self.skins_low[1:]

    def ref(self, key):
        return self.file.name + ":" + key

    def scenery_picture(self, field):
        # A level scenery picture of the inventory (None when the pictures are not built).
        return self.pictures.get(("LevelScenery", field), {}).get(None)

    def font(self, key, face, size):
        bake = {"systemFont": face, "size": size, "first": 32, "last": 126}
        self.file.add("Texture2D", key + "-Texture", {"m_Name": key + " Texture", "fontAtlas": bake})
        self.file.add("Material", key + "-Material", {
            "m_Name": key + " Material", "m_Shader": ref("quelt default resources:Font"),
            "m_SavedProperties": {"m_TexEnvs": [[{"name": "_MainTex"}, {
                "m_Texture": ref(key + "-Texture"), "m_Scale": [1, 1], "m_Offset": [0, 0]}]],
                "m_Floats": [], "m_Colors": [[{"name": "_Color"}, [1, 1, 1, 1]]]}})
        self.file.add("Font", key, {"m_Name": key, "m_Texture": ref(key + "-Texture"),
                                    "m_DefaultMaterial": ref(key + "-Material"), "bake": bake})
        return ref(key)

    def skins(self, suffix, fonts):
        # Three skins built on the built-in one: 0 the main skin (picture buttons without frame, white
        # titles), 1 the pause menu's (the same picture buttons, as on every other page, in its body
        # font), 2 the text skin (wrapped body text).
        base = next(o for o in self.project.builtin.objects if o.get("key") == "GameSkin")["fields"]
        title = self.font(*fonts["title"])
        body = self.font(*fonts["body"])
        bare = {"m_Left": 0, "m_Right": 0, "m_Top": 0, "m_Bottom": 0}
        made = []
        for index, (name, font) in enumerate([("Main", title), ("Pause", body), ("Text", body)]):
            fields = builtin_refs(copy.deepcopy(base))
            fields["m_Name"] = "%s%s" % (name, suffix)
            fields["m_Font"] = font
            fields["m_label"]["m_Normal"]["m_TextColor"] = WHITE
            if index in (0, 1):
                button = fields["m_button"]
                for state in ["m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover",
                              "m_OnActive", "m_OnFocused"]:
                    button[state] = {"m_TextColor": WHITE}
                button["m_Border"] = dict(bare)
                button["m_Padding"] = dict(bare)
                button["m_Margin"] = {"m_Left": 2, "m_Right": 2, "m_Top": 2, "m_Bottom": 2}
            if index == 2:
                fields["m_label"]["m_WordWrap"] = True
                # The text skin's buttons are the body texts' headings (the credits' sections) and the
                # picture buttons drawn among body texts (the credits' links, the achievement details'
                # close): frameless, the headings in the titles' amber lettering, as on the other pages.
                button = fields["m_button"]
                for state in ["m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover",
                              "m_OnActive", "m_OnFocused"]:
                    button[state] = {"m_TextColor": HEADING_TEXT}
                button["m_Font"] = title
                button["m_Border"] = dict(bare)
                button["m_Padding"] = dict(bare)
                button["m_Margin"] = {"m_Left": 2, "m_Right": 2, "m_Top": 6, "m_Bottom": 2}
            key = "skin%s%d" % (suffix, index)
            self.file.add("MonoBehaviour", key, fields)
            made.append(ref(self.ref(key)))
        return made

    def display_skin(self, suffix, fonts):
        # The in-level display's skin 0: the main skin's frameless picture buttons (the pause button),
        # with the display's lettering on its plate for its text messages.
        main = next(o for o in self.file.objects if o["key"] == "skin%s0" % suffix)
        fields = copy.deepcopy(main["fields"])
        fields["m_Name"] = "Display" + suffix
        fields["m_Font"] = self.font(*fonts["display"])
        label = fields["m_label"]
        label["m_Normal"]["m_TextColor"] = DISPLAY_TEXT
        strip = self.pictures.get(("DisplaySkin", "messageStrip" + suffix), {}).get(None)
        if strip:
            label["m_Normal"]["m_Background"] = ref(strip)
        plate = MESSAGE_PLATE[suffix]
        corner = plate["corner"]
        label["m_Border"] = {"m_Left": corner, "m_Right": corner, "m_Top": corner, "m_Bottom": corner}
        label["m_Overflow"] = {"m_Left": 0, "m_Right": 0, "m_Top": 0, "m_Bottom": 0}
        label["m_Margin"] = {"m_Left": plate["panel"], "m_Right": plate["panel"], "m_Top": 0,
                             "m_Bottom": plate["margin"]}
        label["m_Padding"] = {"m_Left": plate["side"], "m_Right": plate["side"], "m_Top": plate["top"],
                              "m_Bottom": plate["top"]}
        # The display breaks its texts itself, as evenly as their plate allows.
        label["m_WordWrap"] = False
        key = "displaySkin" + suffix
        self.file.add("MonoBehaviour", key, fields)
        return ref(self.ref(key))

    def picture_fields(self, owner):
        # The owner's picture fields: arrays up to the highest index the inventory gives (the indices
        # the scripts use; null where it has no picture), single textures as one reference.
        fields = {}
        for (o, field), by_index in sorted(self.pictures.items()):
            if o != owner:
                continue
            if None in by_index:
                fields[field] = ref(by_index[None])
                continue
            fields[field] = [ref(by_index[i]) if i in by_index else None for i in range(max(by_index) + 1)]
        return fields


# ---------------------------------------------------------------------------------------------------
# Menu scenes 0..9.

# The screen of each menu scene, by the name of its index in Scenes (Scripts/Game/Settings.cs), which
# gives the scenes' order; the screen's script class names the scene.
MENU_SCREENS = {"MainMenu": "MainMenu", "LevelMenu": "LevelMenu", "Instructions": "Instructions1",
                "Settings": "SettingsScr", "Credits": "About", "LevelSelection": "SelectLevel",
                "Death": "LoseScreen", "Result": "Win", "Achievements": "Achievements", "Intro": "GameIntro"}


def camera(scene, key="camera", name=None, follow=False, position=(0, 1, -10)):
    handle = scene.game_object(key, name=name, tag="MainCamera", position=list(position))
    handle.component("Camera", "Camera", {"m_ClearFlags": 2, "m_BackGroundColor": SKY})
    handle.component("AudioListener", "Listener")
    if follow:
        handle.script("CameraFollow", "Follow")
    return handle


def menu_scene(project, name, shared=None):
    scene = project.scene(name)
    if shared is None:
        shared = SharedAssets(project, scene, project.catalogue)
    if scene.level is project.main:
        camera(scene, "mainCamera", name="Main Camera")
    else:
        camera(scene)
    assets = scene.game_object("menuAssets")
    assets.component("AudioSource", "Audio")
    fields = {"skinsHigh": shared.skins_high, "skinsLow": shared.skins_low, "sounds": shared.sounds}
    fields.update(shared.picture_fields("MenuBaseAssets"))
    behaviour = assets.script("MenuBaseAssets", "Assets", fields)
    screen = scene.game_object("screen", name=name)
    screen_fields = {"assets": ref(behaviour)}
    screen_fields.update(shared.picture_fields(name))
    if name == "SelectLevel":
        screen_fields["builtLevels"] = built_levels(project.catalogue.level_numbers())
    screen.script(name, "Screen", screen_fields)
    return scene, shared


# ---------------------------------------------------------------------------------------------------
# Level scenes 10 on, one per level of the level table.

def built_levels(numbers):
    # The levels with a layout file of their own; the others are stand-ins, locked in the selection.
    return [n for n in numbers if os.path.exists(os.path.join(ASSETS, "Levels", "level%d.json" % n))]


def level_file(number):
    # The level's layout file; a level without one of its own stands in with level 1's.
    path = os.path.join(ASSETS, "Levels", "level%d.json" % number)
    return path if os.path.exists(path) else os.path.join(ASSETS, "Levels", "level1.json")


def read_level(number):
    with open(level_file(number), encoding="utf-8") as f:
        return json.load(f)


def check_previews(catalogue, numbers):
    # A level's preview (its level-table entry's pictureIndex; several levels share one) may show only
    # what the level's layout holds: a picture shared by a landing level and a race shows no gates.
    if not pictures_available():
        return
    sys.path.insert(0, os.path.join(ASSETS, "Pictures"))
    import make_pictures
    drawn = {e["index"] for e in read_inventory()
             if (e["owner"], e["field"]) == ("MenuBaseAssets", "levelPictures")}
    levels = catalogue.statics["Settings"]["levels"]
    for number in numbers:
        index = levels[number]["pictureIndex"]
        if index not in drawn:
            continue
        layout = read_level(number)
        for kind in sorted(make_pictures.preview_shows(index)):
            if not layout.get(kind):
                raise ProjectError("%s: level picture %d shows %s, which level %d (%s) lacks" % (
                    source_path(make_pictures.__file__), index, kind, number, source_path(level_file(number))))


# The craft's collider: a capsule from the feet (its lowest point, under the centre) to the canopy's top.
CRAFT_COLLIDER = {"m_Radius": 1.2, "m_Height": craft_model.TOP_Y - craft_model.FEET_Y, "m_Direction": 1,
                  "m_Center": [0, (craft_model.TOP_Y + craft_model.FEET_Y) / 2, 0]}

# The level camera follows from CameraFollow's distance (90) times this, so that the craft shows at a
# readable size and the view (about 69 x 46 units at 960x640) fits inside every level's bounds.
CAMERA_DISTANCE_SCALE = 0.5
CAMERA_DISTANCE = 90.0 * CAMERA_DISTANCE_SCALE
# The camera looks this far below the craft, so the craft flies in the view's upper part with the
# ground, the pad and the sea below it in sight, and whatever it comes down to stays above the bottom
# row of the display (the race clock, the messages) and, on the rescue levels at the start, above the
# thrust panel; the levels' bounds reach far enough below their ground for the view to get there.
CAMERA_HEIGHT_OFFSET = -10.0
CAMERA_FIELD_OF_VIEW = 54.0
VIEW_ASPECT = 960.0 / 640.0


def view_size():
    # The level view's width and height in world units at the playing plane (z = 0).
    height = 2 * CAMERA_DISTANCE * math.tan(math.radians(CAMERA_FIELD_OF_VIEW / 2))
    return height * VIEW_ASPECT, height


def start_view(layout):
    # The camera's position at the level's start: the goal CameraFollow eases towards from there (the
    # spawn point kept inside the bounds), so the first frames show the level and not a close-up.
    bx, by, bw, bh = layout["bounds"]
    sx, sy = layout["spawn"]
    w, h = view_size()
    x = min(max(sx, bx + w / 2), bx + bw - w / 2)
    y = min(max(sy + CAMERA_HEIGHT_OFFSET, by + h / 2), by + bh - h / 2)
    return [round(x, 3), round(y, 3), -CAMERA_DISTANCE]


def rgba(r, g, b, a):
    # A byte colour as one word, r in the lowest byte.
    return {"rgba": r | g << 8 | b << 16 | a << 24}


# Colours over a particle's life (five keys, young to old).
FLAME_COLOURS = [rgba(255, 250, 200, 255), rgba(255, 200, 60, 230), rgba(255, 120, 20, 180),
                 rgba(200, 50, 10, 110), rgba(80, 30, 20, 0)]
EXPLOSION_COLOURS = [rgba(255, 255, 220, 255), rgba(255, 210, 80, 255), rgba(255, 110, 20, 220),
                     rgba(150, 50, 20, 140), rgba(60, 50, 50, 0)]
FIREWORK_COLOURS = [rgba(255, 255, 255, 255), rgba(120, 230, 255, 255), rgba(255, 120, 220, 230),
                    rgba(255, 210, 60, 150), rgba(255, 120, 40, 0)]


def burst(scene, shared, key, name, colour_count, energy, speed, size, colours=None):
    # A particle burst prefab that emits once and destroys itself when its particles are gone.
    prefab = scene.game_object(key, name=name, file=scene.shared)
    prefab.fields.pop("m_Tag")
    prefab.component("EllipsoidParticleEmitter", "Emitter", {
        "m_Emit": True, "m_OneShot": True, "minEnergy": energy / 2, "maxEnergy": energy,
        "minEmission": colour_count, "maxEmission": colour_count, "minSize": size / 2, "maxSize": size,
        "rndVelocity": {"x": speed, "y": speed, "z": 0}})
    animator = {"autodestruct": True, "force": {"x": 0, "y": -2, "z": 0}}
    if colours:
        animator["Does Animate Color?"] = True
        animator.update({"colorAnimation[%d]" % i: c for i, c in enumerate(colours)})
    prefab.component("ParticleAnimator", "Animator", animator)
    prefab.component("ParticleRenderer", "Renderer", {"m_Materials": [ref(shared.particle_material)]})
    scene.preload.append(key)
    return scene.shared_ref(key)


def level_assets(scene, shared):
    # The level's materials, sounds, clips and prefabs in its shared-assets file.
    s = scene.shared
    mats = {
        "rock": scene.material("rock", "Rock", [0.45, 0.36, 0.28, 1]),
        "launchPad": scene.material("launchPad", "Launch Pad", [0.8, 0.8, 0.2, 1]),
        "landingPad": scene.material("landingPad", "Landing Pad", [0.2, 0.8, 0.3, 1]),
        "hull": scene.material("hull", "Hull", [0.86, 0.88, 0.92, 1]),
        "stripe": scene.material("stripe", "Stripe", [1.0, 0.69, 0.13, 1]),
        "canopy": scene.material("canopy", "Canopy", [0.55, 0.8, 1.0, 0.35], shader="Alpha-Diffuse"),
        "legs": scene.material("legs", "Legs", [0.3, 0.32, 0.36, 1]),
        "nozzle": scene.material("nozzle", "Nozzle", [0.2, 0.2, 0.22, 1]),
        "suit": scene.material("suit", "Suit", [0.95, 0.5, 0.1, 1]),
        "visor": scene.material("visor", "Visor", [0.1, 0.15, 0.3, 1]),
        "starGold": scene.material("starGold", "Star", [1, 0.85, 0.1, 1]),
        # Clouds drift behind the display's corners too: a dusky night tone (lit, at most about 150 of
        # 255), so the counters' white digits read over them.
        "cloudWhite": scene.material("cloudWhite", "Cloud", [0.16, 0.18, 0.24, 1]),
        "groundTop": scene.material("groundTop", "Ground Top", [0.8, 0.74, 0.68, 1],
                                    texture=shared.scenery_picture("groundTop")),
        "padFront": scene.material("padFront", "Landing Pad Front", [1, 1, 1, 1],
                                   texture=shared.scenery_picture("padFront")),
        "padRest": scene.material("padRest", "Landing Pad Plate", [0.35, 0.4, 0.48, 1]),
        "launchFront": scene.material("launchFront", "Launch Platform Front", [1, 1, 1, 1],
                                      texture=shared.scenery_picture("launchFront")),
        "sky": scene.material("sky", "Sky", [1, 1, 1, 1], texture=shared.scenery_picture("sky"),
                              shader_ref=shared.sky_shader),
        "bomb": scene.material("bombBlack", "Bomb", [0.15, 0.15, 0.15, 1]),
        "target": scene.material("targetRed", "Target", [0.75, 0.2, 0.15, 1]),
        "crate": scene.material("crateBrown", "Crate", [0.6, 0.45, 0.2, 1]),
        "cannon": scene.material("cannonGrey", "Cannon", [0.3, 0.32, 0.35, 1]),
        "shot": scene.material("shotOrange", "Cannon Shot", [1, 0.5, 0.1, 1]),
        "balloon": scene.material("balloonPink", "Balloon", [0.9, 0.3, 0.6, 1]),
        "brass": scene.material("bulletBrass", "Bullet Case", [0.85, 0.65, 0.3, 1]),
        "lead": scene.material("bulletLead", "Bullet Nose", [0.55, 0.58, 0.62, 1]),
    }
    mats["rock"] = scene.material("rockTiled", "Rock Tiled", [1, 1, 1, 1], texture=shared.scenery_picture("rock"))
    for key, name, sound in [("music", "music", "music"), ("click", "click", "click"),
                             ("engineStart", "engine start", "engine-start"),
                             ("engineLoop", "engine loop", "engine-loop"), ("fall", "fall", "fall"),
                             ("starCollect", "star collect", "star-collect"),
                             ("starTwinkle", "star twinkle", "star-twinkle")]:
        s.add("AudioClip", key, {"m_Name": name, "m_3D": False, "sound": {"file": "Sounds/%s.wav" % sound}})
    burst(scene, shared, "explosion", "Explosion", 45, 1.4, 12, 2.4, EXPLOSION_COLOURS)
    # The pad shrinks its fireworks to a fifth when it places them, so they are drawn five times larger.
    burst(scene, shared, "firework", "Firework", 70, 1.2, 30, 6.0, FIREWORK_COLOURS)
    cloud = scene.game_object("cloud", name="Cloud", active=False, file=s)
    cloud.fields.pop("m_Tag")
    for index, (x, y, z, radius) in enumerate(scenery.CLOUD_PUFFS):
        puff = scene.game_object("cloudPuff%d" % index, position=[x, y, z], scale=[2 * radius] * 3,
                                 parent="cloud", file=s)
        puff.fields.pop("m_Tag")
        puff.mesh("Sphere", "cloudWhite")
    marker = scene.game_object("levelPrefab", name="Level Marker", file=s)
    marker.fields.pop("m_Tag")
    scene.preload += ["cloud", "levelPrefab"]
    # The pilot's clips: a gentle bob that differs in pace (the figure sits at 0.4 above the centre).
    for clip, period, lift in [("idle", 2.0, 0.05), ("walk", 0.5, 0.1), ("hover", 1.5, 0.08),
                               ("thrust", 0.25, 0.04), ("wave", 0.4, 0.12)]:
        keys = [{"time": t, "value": [0, 0.4 + dy, 0], "inSlope": [0, 0, 0], "outSlope": [0, 0, 0]}
                for t, dy in [(0, 0), (period / 2, lift), (period, 0)]]
        s.add("AnimationClip", "clip_" + clip, {
            "m_Name": clip, "m_SampleRate": 30, "m_WrapMode": 2,
            "m_PositionCurves": [{"path": "", "curve": {"m_Curve": keys}}]})
    return mats


def box(scene, key, spec, material, tag="Untagged"):
    x, y = spec["position"]
    w, h = spec["size"]
    rotation = None
    if spec.get("rotation"):
        half = math.radians(spec["rotation"]) / 2
        rotation = {"x": 0, "y": 0, "z": round(math.sin(half), 7), "w": round(math.cos(half), 7)}
    handle = scene.game_object(key, name=spec.get("name", key), tag=tag, position=[x, y, 0],
                               rotation=rotation, scale=[w, h, 6])
    handle.mesh("Cube", material)
    handle.component("BoxCollider", "Box", {"m_Size": [1, 1, 1], "m_IsTrigger": False})
    return handle


def scenery_box(scene, key, spec, kind, materials, tag="Untagged"):
    # A layout box as a block mesh of its own size ("terrain": rock sides and a ground top; "front": a
    # picture on the face the camera sees) with a box collider of that size.
    x, y = spec["position"]
    w, h = spec["size"]
    rotation = None
    if spec.get("rotation"):
        half = math.radians(spec["rotation"]) / 2
        rotation = {"x": 0, "y": 0, "z": round(math.sin(half), 7), "w": round(math.cos(half), 7)}
    make = scenery.terrain_block if kind == "terrain" else scenery.front_block
    scene.shared.add("Mesh", key + "Mesh", make(spec.get("name", key), w, h, 6))
    handle = scene.game_object(key, name=spec.get("name", key), tag=tag, position=[x, y, 0], rotation=rotation)
    handle.component("MeshFilter", "Filter", {"m_Mesh": ref(scene.shared_ref(key + "Mesh"))})
    handle.component("MeshRenderer", "Renderer", {"m_Materials": [ref(m) for m in materials]})
    handle.component("BoxCollider", "Box", {"m_Size": [w, h, 6], "m_IsTrigger": False})
    return handle


# The height of the landing pad's velocity checker above the pad.
CHECKER_HEIGHT = 1.0

# The sky's quad: a child of the level camera this far in front of it, large enough to fill the view.
SKY_DISTANCE = 800.0


def level_scene(project, shared, name, layout, scene_level, goal_type):
    scene = project.scene(name)
    mats = level_assets(scene, shared)
    local = scene.shared_ref
    camera(scene, follow=True, position=start_view(layout))
    sky_h = 2.1 * SKY_DISTANCE * math.tan(math.radians(CAMERA_FIELD_OF_VIEW / 2))
    scene.shared.add("Mesh", "skyMesh", scenery.sky_quad(round(sky_h * VIEW_ASPECT * 1.05, 1), round(sky_h, 1)))
    sky = scene.game_object("sky", position=[0, 0, SKY_DISTANCE], parent="camera")
    sky.component("MeshFilter", "Filter", {"m_Mesh": ref(local("skyMesh"))})
    sky.component("MeshRenderer", "Renderer", {"m_Materials": [ref(mats["sky"])]})
    light = scene.game_object("light", position=[0, 50, -50],
                              rotation={"x": 0.3826834, "y": 0, "z": 0, "w": 0.9238795})
    light.component("Light", "Light", {"m_Type": 1, "m_Color": WHITE, "m_Intensity": 1})
    # A dim bluish light from the right (it shines along -x), so that the side faces are not black.
    fill = scene.game_object("fillLight", position=[50, 0, 0],
                             rotation={"x": 0, "y": -0.7071068, "z": 0, "w": 0.7071068})
    fill.component("Light", "Light", {"m_Type": 1, "m_Color": {"r": 0.35, "g": 0.4, "b": 0.55, "a": 1},
                                      "m_Intensity": 1})
    bx, by, bw, bh = layout["bounds"]
    level = scene.game_object("level", position=[0, 0, 0])
    level.component("AudioSource", "Audio")
    fields = {"skinsHigh": shared.display_skins_high, "skinsLow": shared.display_skins_low,
              "messageHeight": MESSAGE_HEIGHT, "goalType": goal_type, "sceneLevel": scene_level,
              "bounds": {"x": bx, "y": by, "width": bw, "height": bh}, "levelPrefab": ref(local("levelPrefab")),
              "musicClips": [ref(local("music"))], "clickSound": ref(local("click"))}
    fields.update(shared.picture_fields("LevelAttributes2D"))
    level.script("LevelAttributes2D", "Script", fields)
    controller = scene.game_object("controller", position=[0, 0, 0])
    controller_fields = shared.picture_fields("GameController")
    if goal_type == project.catalogue.statics["GoalTypes"]["RescueVictims"]:
        # A rescue level's craft carries bullets: the ammunition box shows them.
        controller_fields.update(shared.picture_fields("RescueDisplay"))
    controller.script("GameController", "Script", controller_fields)
    clouds = scene.game_object("clouds", position=[0, 0, 0])
    clouds.script("CloudGenerator", "Script", {"cloudPrefabs": [ref(local("cloud"))],
                                                "count": layout.get("clouds", 3)})
    sx, sy = layout["spawn"]
    scene.game_object("spawn", tag="Respawn", position=[sx, sy, 0])
    for index, spec in enumerate(layout["terrain"]):
        scenery_box(scene, spec.get("name", "terrain%d" % index), spec, "terrain", [mats["rock"], mats["groundTop"]],
                    tag="Crash")
    scenery_box(scene, "launch", layout["launch"], "front", [mats["launchFront"], mats["padRest"]],
                tag="Launch")
    pad_spec = layout["pad"]
    # Named "pad" (the layout gives it no name): the craft finds the pad by that name when the pad's
    # script could not be read (LandingPad.kObjectName).
    pad = scenery_box(scene, "pad", pad_spec, "front", [mats["padFront"], mats["padRest"]])
    pad.script("LandingPad", "Script", {"fireworkPrefab": ref(local("firework"))})
    px, py = pad_spec["position"]
    pw, ph = pad_spec["size"]
    # The checker is the last unit above the pad: the pad judges the velocity the craft had on entering
    # it, so that is nearly the touch-down's, and still taken a physics step before the craft touches
    # at up to 50 units a second (the fastest fall with the engine idle).
    checker = scene.game_object("checker", tag="Zone", position=[px, py + ph / 2 + CHECKER_HEIGHT / 2, 0])
    checker.component("BoxCollider", "Box", {"m_Size": [pw, CHECKER_HEIGHT, 6], "m_IsTrigger": True})
    checker.script("VelocityChecker", "Script")
    shield = scene.game_object("shield", position=[3000, 0, 90])
    shield.script("VelocityShield", "Script")
    for index, (x, y) in enumerate(layout["stars"]):
        star = scene.game_object("star%d" % index, tag="Collectable", position=[x, y, 0],
                                 scale=[2, 2, 2])
        star.mesh("Sphere", mats["starGold"])
        star.component("SphereCollider", "Sphere", {"m_Radius": 0.75, "m_IsTrigger": True})
        star.component("AudioSource", "Audio")
        star.script("Star", "Script", {"collectSound": ref(local("starCollect")),
                                       "twinkleSound": ref(local("starTwinkle"))})
    level_pieces.add_pieces(scene, layout, lambda name: name, ref(local("firework")), shared)
    bomb_level.level_objects(scene, layout, mats, local("explosion"))
    bomb, bullet = bomb_level.ammo_prefabs(scene, mats, local("explosion"))
    craft = scene.game_object("craft", tag="Player", position=[sx, sy, 0])
    craft.fields["m_Layer"] = bomb_level.CRAFT_LAYER
    craft.component("Rigidbody", "Body", {"m_Mass": 1, "m_Constraints": 56, "m_CollisionDetection": 1})
    craft.component("CapsuleCollider", "Capsule", CRAFT_COLLIDER)
    craft.component("AudioSource", "Audio")
    craft.script("PlovexPlayer", "Script", {
        "fallSound": ref(local("fall")), "engineStartSound": ref(local("engineStart")),
        "engineLoopSound": ref(local("engineLoop")), "explosionPrefab": ref(local("explosion")),
        "bombPrefab": ref(bomb), "bulletPrefab": ref(bullet)})
    craft.script("CameraFollowAttributes", "Camera", {"distanceScale": CAMERA_DISTANCE_SCALE,
                                                     "heightOffset": CAMERA_HEIGHT_OFFSET})
    scene.shared.add("Mesh", "craftMesh", craft_model.craft_mesh())
    hull = scene.game_object("hull", position=[0, 0, 0], parent="craft")
    hull.component("MeshFilter", "Filter", {"m_Mesh": ref(local("craftMesh"))})
    hull.component("MeshRenderer", "Renderer", {"m_Materials": [ref(mats[p]) for p in craft_model.PARTS]})
    pilot = scene.game_object("pilot", tag="Pilot", position=[0, 0.4, 0], parent="craft")
    clips = [ref(local("clip_" + c)) for c in ["idle", "walk", "hover", "thrust", "wave"]]
    pilot.component("Animation", "Animation", {"m_Animation": clips[0], "m_Animations": clips,
                                               "m_PlayAutomatically": True})
    # The pilot: an orange suit, a head and a dark visor on the side the figure faces (-x), so that its
    # turns with the tilt show.
    for key, mesh, material, position, scale in [
            ("pilotBody", "Capsule", "suit", [0, 0.45, 0], [0.55, 0.35, 0.55]),
            ("pilotHead", "Sphere", "suit", [0, 1.1, 0], [0.6, 0.6, 0.6]),
            ("pilotVisor", "Cube", "visor", [-0.25, 1.12, 0], [0.16, 0.24, 0.42])]:
        scene.game_object(key, position=position, scale=scale, parent="pilot").mesh(mesh, mats[material])
    # The engine's flame under the nozzle: the craft switches its emitter while it thrusts.
    flame = scene.game_object("flame", position=[0, -2.0, 0], parent="craft")
    flame.component("EllipsoidParticleEmitter", "Emitter", {
        "m_Emit": False, "minEnergy": 0.25, "maxEnergy": 0.45, "minEmission": 80, "maxEmission": 110,
        "minSize": 1.3, "maxSize": 2.1, "localVelocity": {"x": 0, "y": -9, "z": 0},
        "rndVelocity": {"x": 1.2, "y": 1.5, "z": 0}, "m_Ellipsoid": {"x": 0.4, "y": 0.1, "z": 0.4}})
    flame.component("ParticleAnimator", "Animator", dict(
        {"Does Animate Color?": True, "sizeGrow": 0.8},
        **{"colorAnimation[%d]" % i: c for i, c in enumerate(FLAME_COLOURS)}))
    flame.component("ParticleRenderer", "Renderer", {"m_Materials": [ref(shared.particle_material)]})
    return scene


def build(catalogue):
    project = Project(catalogue)
    scenes = []
    shared = None
    for name in project.catalogue.menu_screens(MENU_SCREENS):
        scene, shared = menu_scene(project, name, shared)
        scenes.append(scene)
    numbers = project.catalogue.level_numbers()
    goals = project.catalogue.level_goals(numbers)
    check_previews(project.catalogue, numbers)
    for number in numbers:
        # A level with a layout file of its own (every level today) plays it; the others stand in
        # with level 1's.
        layout = read_level(number)
        scenes.append(level_scene(project, shared, "Level%d" % number, layout, number, goals[number]))
    for scene in scenes:
        scene.finish()
    return project.description()


USAGE = ("usage: make_project.py OUTDIR --builder BUILDER --managed DIR\n"
         "       make_project.py OUTDIR --catalogue FILE\n")


def main():
    args = sys.argv[1:]
    options = dict(zip(args[1::2], args[2::2]))
    if len(args) not in (3, 5) or len(options) != len(args) // 2 or set(options) not in (
            {"--builder", "--managed"}, {"--catalogue"}):
        sys.stderr.write(USAGE)
        return 2
    outdir = args[0]
    try:
        if "--catalogue" in options:
            answer = read_catalogue(options["--catalogue"])
        else:
            answer = ask_builder(options["--builder"], options["--managed"])
        description = build(Catalogue(answer))
    except ProjectError as error:
        sys.stderr.write("make_project.py: %s; no project was written\n" % error)
        return 1
    text = json.dumps(description, indent=1, sort_keys=False) + "\n"
    out = os.path.join(outdir, "project.json")
    os.makedirs(outdir, exist_ok=True)
    with open(out + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(out + ".tmp", out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
