# The description writer of the stock scripts' test bundle: managers, script assets, game objects and
# their components, written as the data builder reads them. The scene modules (stock_*.py beside this
# file) each add their patch of the one scene through these helpers.
import json
import math

# Class table IDs of the components the scenes use (quelt-databuilder --class-ids).
CLASS_IDS = {"Transform": 4, "MeshRenderer": 23, "MeshFilter": 33, "Rigidbody": 54, "MeshCollider": 64,
             "BoxCollider": 65, "Camera": 20, "Animation": 111, "MonoBehaviour": 114,
             "CharacterController": 143}
ENABLED_CLASSES = {"Camera", "MeshRenderer", "Animation"}

STOCK_ASSEMBLY = "Assembly-CSharp-firstpass.dll"
PROBE_ASSEMBLY = "Assembly-CSharp.dll"
PROBE_NAMESPACE = "QueltStockTest"

TAG_MAIN_CAMERA = 5
TAG_PLAYER = 6


def ref(key):
    return {"ref": key}


def euler(x=0.0, y=0.0, z=0.0):
    # The rotation of Euler angles in degrees, applied z, then x, then y, as the engine composes them.
    def axis(angle, i):
        half = math.radians(angle) / 2
        q = [0.0, 0.0, 0.0, math.cos(half)]
        q[i] = math.sin(half)
        return q

    def multiply(a, b):
        ax, ay, az, aw = a
        bx, by, bz, bw = b
        return [aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
                aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz]
    q = multiply(multiply(axis(y, 1), axis(x, 0)), axis(z, 2))
    return {"x": round(q[0], 7), "y": round(q[1], 7), "z": round(q[2], 7), "w": round(q[3], 7)}


class GameObject:
    def __init__(self, project, key, name, position, rotation, parent, tag, active):
        self.project = project
        self.key = key
        self.fields = {"m_Name": name, "m_IsActive": active, "m_Tag": tag, "m_Component": []}
        project.add("GameObject", key, self.fields)
        self.transform = {"m_GameObject": ref(key), "m_LocalPosition": list(position)}
        if rotation is not None:
            self.transform["m_LocalRotation"] = euler(*rotation)
        if parent is not None:
            self.transform["m_Father"] = ref(parent.key + "Transform")
            parent.transform.setdefault("m_Children", []).append(ref(key + "Transform"))
        self.component("Transform", "Transform", self.transform, own_fields=True)

    def component(self, cls, suffix, fields=None, own_fields=False):
        key = self.key + suffix
        values = dict(fields or {}) if own_fields else {"m_GameObject": ref(self.key)}
        if not own_fields:
            if cls in ENABLED_CLASSES:
                values["m_Enabled"] = True
            values.update(fields or {})
        self.project.add(cls, key, values)
        self.fields["m_Component"].append([CLASS_IDS[cls], ref(key)])
        return key

    def script(self, class_name, fields=None, enabled=True):
        values = {"m_GameObject": ref(self.key), "m_Enabled": enabled,
                  "m_Script": ref(self.project.script_asset(class_name))}
        values.update(fields or {})
        return self.component("MonoBehaviour", class_name, values, own_fields=True)


class Project:
    def __init__(self, product, probe_namespace=PROBE_NAMESPACE):
        self.probe_namespace = probe_namespace
        self.objects = []
        self.keys = set()
        self.scripts = []
        self.script_assemblies = {}
        for cls, key, fields in [
                ("PlayerSettings", "player", {"productName": product}),
                ("InputManager", "input", None), ("TagManager", "tags", None),
                ("TimeManager", "time", {"Fixed Timestep": 0.02}),
                ("DelayedCallManager", "delayedCalls", None),
                ("NotificationManager", "notifications", None), ("QualitySettings", "quality", None),
                ("RenderManager", "render", None),
                # Every draw is one object's: the combiner's checks count draws.
                ("BuildSettings", "build", {"enableDynamicBatching": False}),
                ("AnimationManager", "animations", None),
                ("PhysicsManager", "physics", {"m_Gravity": [0, -9.81, 0],
                                               "m_LayerCollisionMatrix": [4294967295] * 4})]:
            self.add(cls, key, fields)
        self.manager = {"m_Scripts": [], "m_AssemblyNames": ["QueltEngine.dll", "", STOCK_ASSEMBLY,
                                                             PROBE_ASSEMBLY]}
        self.add("MonoManager", "scriptManager", self.manager)

    def add(self, cls, key, fields=None):
        assert key not in self.keys, key
        self.keys.add(key)
        entry = {"class": cls, "key": key}
        if fields is not None:
            entry["fields"] = fields
        self.objects.append(entry)
        return key

    def stock_script(self, class_name):
        # A class of the stock scripts' assembly.
        self.script_assemblies[class_name] = (STOCK_ASSEMBLY, "")

    def script_asset(self, class_name):
        # The script asset of a class: the stock scripts' when declared so, else the probe's.
        key = class_name + "Script"
        if key not in self.keys:
            assembly, namespace = self.script_assemblies.get(class_name, (PROBE_ASSEMBLY, self.probe_namespace))
            self.add("MonoScript", key, {"m_Name": class_name, "m_ClassName": class_name,
                                         "m_Namespace": namespace, "m_AssemblyName": assembly})
            self.manager["m_Scripts"].append(ref(key))
        return key

    def game_object(self, key, name=None, position=(0, 0, 0), rotation=None, parent=None, tag=0, active=True):
        # `rotation`: Euler angles in degrees.
        return GameObject(self, key, name or key, position, rotation, parent, tag, active)

    def box(self, key, position, size, rotation=None):
        # A static box collider of the given size (no renderer).
        block = self.game_object(key, position=position, rotation=rotation)
        block.component("BoxCollider", "Box", {"m_Size": list(size)})
        return block

    def write(self, path):
        with open(path, "w", encoding="utf-8") as f:
            json.dump({"files": [{"file": "mainData", "objects": self.objects}]}, f, indent=1)
            f.write("\n")
