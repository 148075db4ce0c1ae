#!/usr/bin/env python3
# Makes a damaged copy of a player bundle for the checks of damaged data. The bundle is copied file by
# file (never linked: the damage must not reach the original), then data files are damaged so that the
# player cannot read one object or one file, found by what they are rather than by a byte offset, so the
# damage stays the same when the data moves:
#   damage_bundle.py SOURCE COPY script FILE CLASS
#       the script component of class CLASS in Data/FILE reads short (its table size is halved): the
#       player drops it from its game object ("... could not be loaded ... Cleaning up!")
#   damage_bundle.py SOURCE COPY component FILE OBJECT CLASSID
#       the same for the component of class CLASSID of the game object named OBJECT
#   damage_bundle.py SOURCE COPY asset FILE CLASSID NAME
#       the same for the object of class CLASSID named NAME in Data/FILE (a picture of the shared assets:
#       asset sharedassets0.assets 28 background)
#   damage_bundle.py SOURCE COPY object-bit FILE OBJECT
#       one metadata bit of Data/FILE flips: the lowest bit of the game object OBJECT's place in the file
#       that moves it onto bytes whose component count cannot fit its size, so that it cannot be read
#       ("... is corrupted!") and its components (its transform among its parent's children) stand
#       without it
#   damage_bundle.py SOURCE COPY refuse FILE
#       the header of Data/FILE gives metadata larger than the file: the player refuses the whole file
#   damage_bundle.py SOURCE COPY builtin-script CLASS
#       the built-in resource file's script asset of CLASS moves to another file ID, so that the objects
#       of that script (the GUI skins for GUISkin) are read without their script
#   damage_bundle.py SOURCE COPY builtin-object NAME
#       the built-in resource file's object named NAME (its GUI skin is "GameSkin") reads short
# Several damages are joined by "+": damage_bundle.py SOURCE COPY script level9 Star + refuse level2
# The file layout is the serialized file's (Runtime/Serialize/SerializedFile.h): a big-endian header,
# the objects, then little-endian metadata with the object table.
import os, shutil, struct, sys


def read_table(data):
    # [(fileID, byteStart, byteSize, classID, entryOffset)]
    meta_size, file_size, version = struct.unpack(">III", data[:12])
    at = file_size - meta_size
    if data[at] != 0:
        sys.exit("big-endian metadata")
    at = data.index(b"\0", at + 1) + 1  # engine version
    at += 4  # target platform
    at += 4  # type-tree flag (the builder writes none)
    wide, = struct.unpack_from("<I", data, at)
    at += 4
    count, = struct.unpack_from("<I", data, at)
    at += 4
    objects = []
    for _ in range(count):
        entry = at
        file_id, = struct.unpack_from("<Q" if wide else "<I", data, at)
        at += 8 if wide else 4
        start, size, _type, class_id, _destroyed = struct.unpack_from("<iiIhH", data, at)
        at += 16
        objects.append((file_id, start, size, class_id, entry, 8 if wide else 4))
    return objects


def named(data, obj, name):
    # Whether the object's bytes hold `name` as a length-prefixed string.
    text = name.encode()
    return struct.pack("<i", len(text)) + text in data[obj[1]:obj[1] + obj[2]]


def script_id(main, class_name):
    for obj in read_table(main):
        if obj[3] == 115 and named(main, obj, class_name):
            return obj[0]
    sys.exit("no script asset of class %s" % class_name)


def halve(data, obj):
    struct.pack_into("<i", data, obj[4] + obj[5] + 4, obj[2] // 2)


def read(path):
    return bytearray(open(path, "rb").read())


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def game_object(data, objects, name):
    found = [o for o in objects if o[3] == 1 and named(data, o, name)]
    if not found:
        sys.exit("no game object named %s" % name)
    return found[0]


def damage(data_dir, kind, args):
    builtin = os.path.join(data_dir, "quelt default resources")
    if kind == "builtin-script":
        data = read(builtin)
        objects = read_table(data)
        wanted = script_id(data, args[0])
        index = next(i for i, o in enumerate(objects) if o[0] == wanted)
        free = objects[index - 1][0] + 1
        if free == wanted or (index + 1 < len(objects) and free >= objects[index + 1][0]):
            sys.exit("no free file ID before the script asset")
        struct.pack_into("<Q" if objects[index][5] == 8 else "<I", data, objects[index][4], free)
        write(builtin, data)
        return
    if kind == "builtin-object":
        data = read(builtin)
        found = [o for o in read_table(data) if named(data, o, args[0])]
        if not found:
            sys.exit("no built-in object named %s" % args[0])
        halve(data, found[0])
        write(builtin, data)
        return
    path = os.path.join(data_dir, args[0])
    data = read(path)
    if kind == "refuse":
        struct.pack_into(">I", data, 0, len(data) + 1)
        write(path, data)
        return
    objects = read_table(data)
    if kind == "object-bit":
        obj = game_object(data, objects, args[1])
        meta_size, file_size, _version = struct.unpack(">III", data[:12])
        first, end = min(o[1] for o in objects), file_size - meta_size
        # The lowest bit of its byte start (4-byte steps) whose flip keeps it inside the objects' data
        # (else the whole file is refused) but where the component count read there cannot fit its size.
        def breaks(moved):
            if moved < first or moved + obj[2] > end:
                return False
            count, = struct.unpack_from("<i", data, moved)
            return count < 0 or 4 + 12 * count > obj[2]
        bit = next((b for b in range(2, 31) if breaks(obj[1] ^ 1 << b)), None)
        if bit is None:
            sys.exit("no bit leaves %s unreadable" % args[1])
        data[obj[4] + obj[5] + bit // 8] ^= 1 << bit % 8  # the byte start follows the file ID, little-endian
        write(path, data)
        return
    if kind == "script":
        wanted = script_id(open(os.path.join(data_dir, "mainData"), "rb").read(), args[1])
        # m_GameObject (8 bytes), m_Enabled (4 with its alignment), then m_Script's file and path IDs
        found = [o for o in objects if o[3] == 114 and struct.unpack_from("<i", data, o[1] + 16)[0] == wanted]
    elif kind == "asset":
        found = [o for o in objects if o[3] == int(args[1]) and named(data, o, args[2])]
    elif kind == "component":
        class_id = int(args[2])
        found = []
        obj = game_object(data, objects, args[1])
        count, = struct.unpack_from("<i", data, obj[1])
        for i in range(count):
            cid, _file, path_id = struct.unpack_from("<iii", data, obj[1] + 4 + 12 * i)
            if cid == class_id:
                found += [c for c in objects if c[0] == path_id]
    else:
        sys.exit("unknown damage " + kind)
    if not found:
        sys.exit("nothing to damage for %s %s" % (kind, " ".join(args)))
    halve(data, found[0])
    write(path, data)


def main():
    source, copy = sys.argv[1:3]
    words = sys.argv[3:]
    if os.path.exists(copy):
        shutil.rmtree(copy)
    shutil.copytree(source, copy, symlinks=False, copy_function=shutil.copy2)
    data_dir = os.path.join(copy, "Data")
    while words:
        cut = words.index("+") if "+" in words else len(words)
        if cut == 0:
            sys.exit("an empty damage")
        damage(data_dir, words[0], words[1:cut])
        words = words[cut + 1:]


if __name__ == "__main__":
    main()
