#!/usr/bin/env python3
"""Writes the maps of the tree that drift when kept by hand, from the code they describe:

  libraries  docs/DeveloperGuide.md: every library, the folders (and files) it compiles and what it
             links, in link order, from the quelt_library / quelt_library_sources calls of the
             CMakeLists.txt files.
  hooks      docs/Hooks.md: every hook table, its entries, whether the player's start-up fills each and
             what each answers when absent, from the tables' entry lists (QUELT_..._HOOK_ENTRIES beside
             each table; the player's own list of tables in Runtime/Misc/PlayerHookTables.cpp).
  tests      tests/README.md: every folder under tests/ and what it tests, from the first sentence of
             the comment that opens its CMakeLists.txt, and the test programs it declares.

Each map stands between the lines `<!-- BEGIN generated NAME (tools/make_maps.py) -->` and
`<!-- END generated NAME -->` of its document; the rest of the document is written by hand.

Usage: python3 tools/make_maps.py            rewrites the maps in place
       python3 tools/make_maps.py --check    exits 1 naming each map that differs (make format-check)
Run from anywhere. tools/check_layers.py checks, on a build, that the library map's folders are the
ones CMake compiles (`folder_problems`).
"""
import collections
import difflib
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
# The test, benchmark and fuzz support libraries are not the engine's: the library map leaves them out.
OUTSIDE = {"build", ".git", "tests", "bench", "fuzz"}
KEYWORDS = {"SOURCES", "NO_FOLDER_SOURCES", "DEPS", "PRIVATE_DEPS", "FOLDERS", "EXCLUDE"}
# Names of imported targets that find_package makes, as the map shows them.
PACKAGE_NAMES = {
    "PNG::PNG": "libpng",
    "JPEG::JPEG": "libjpeg",
    "SDL2::SDL2": "SDL2",
    "CURL::libcurl": "libcurl",
    "nlohmann_json::nlohmann_json": "nlohmann-json",
}


def tracked(*patterns):
    # Files git tracks and new ones it does not ignore.
    listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", *patterns], cwd=ROOT,
                            capture_output=True, text=True,
                            check=True).stdout.split()
    return [path for path in listed if (ROOT / path).is_file()]


def cmake_code(path):
    """A CMakeLists.txt without its comments."""
    return re.sub(r"#[^\n]*", "", (ROOT / path).read_text())


def cmake_calls(code, command):
    """The argument words of every call of `command`."""
    return [call.group(1).split() for call in re.finditer(r"\b" + command + r"\s*\(([^)]*)\)", code)]


# ---- libraries -----------------------------------------------------------------------------------


class Library:
    def __init__(self, name, home):
        self.name = name
        self.home = home  # the folder of the CMakeLists.txt that declares it
        self.deps = []  # engine libraries it links, in the declared order
        self.packages = []  # what else it links: (shown name, private)
        self.aliases = []  # other names of the target (add_library(<alias> ALIAS <name>))
        # folder -> the file stems it takes there, or None for the rest of the folder
        self.folders = {}


def short(name):
    return name[len("Quelt"):] if name.startswith("Quelt") else name


def library_model():
    """The engine's libraries by name, read from the CMakeLists.txt files outside tests/, bench/ and
    fuzz/."""
    files = [path for path in tracked("CMakeLists.txt", "*/CMakeLists.txt")
             if not OUTSIDE & set(pathlib.PurePosixPath(path).parts)]
    codes = {path: cmake_code(path) for path in files}
    modules = {}  # PkgConfig::X -> the pkg-config modules of pkg_check_modules(X ...)
    plain = {}  # add_library(X STATIC <files>) of code the tree does not own -> the files' stems
    aliases = collections.defaultdict(list)
    for code in codes.values():
        for words in cmake_calls(code, "pkg_check_modules"):
            names = [w for w in words[1:] if w not in ("REQUIRED", "QUIET", "IMPORTED_TARGET")]
            modules["PkgConfig::" + words[0]] = names
        for words in cmake_calls(code, "add_library"):
            if len(words) == 3 and words[1] == "ALIAS":
                aliases[words[2]].append(words[0])
            elif len(words) > 2 and words[1] == "STATIC":
                plain[words[0]] = [pathlib.PurePosixPath(w).stem for w in words[2:]]

    def shown(target):
        if target in modules:
            return modules[target]
        if target in plain:
            return ["the LZMA SDK's " + ", ".join(plain[target])] if "Lzma" in target else [target]
        return [PACKAGE_NAMES.get(target, target)]

    libraries = {}
    claims = collections.defaultdict(list)  # folder -> (library, stems or None)
    for path in files:
        folder = str(pathlib.PurePosixPath(path).parent)
        folder = "" if folder == "." else folder
        code = codes[path]
        for words in cmake_calls(code, "quelt_library"):
            library = Library(words[0], folder)
            section, sources, no_folder = None, [], False
            for word in words[1:]:
                if word in KEYWORDS:
                    section = word
                    no_folder = no_folder or word == "NO_FOLDER_SOURCES"
                elif section == "SOURCES":
                    sources.append(pathlib.PurePosixPath(word).stem)
                elif section in ("DEPS", "PRIVATE_DEPS"):
                    if word.startswith("Quelt") and word not in plain or word == "Vorlex":
                        if section == "DEPS":
                            library.deps.append(short(word))
                        else:
                            library.packages.append((short(word), True))
                    else:
                        library.packages += [(name, section == "PRIVATE_DEPS") for name in shown(word)]
            libraries[library.name] = library
            if sources:
                claims[folder].append((library.name, sources))
            elif not no_folder:
                claims[folder].append((library.name, None))
        for words in cmake_calls(code, "quelt_library_sources"):
            stems = [pathlib.PurePosixPath(w).stem for w in words[1:]]
            claims[folder].append((words[0], stems or None))
        for words in cmake_calls(code, "target_link_libraries"):
            # Links a declared library gets beside its quelt_library call.
            if words[0] in libraries and words[0] not in ("plovex",):
                private = False
                for word in words[1:]:
                    if word in ("PRIVATE", "PUBLIC", "INTERFACE"):
                        private = word == "PRIVATE"
                    else:
                        libraries[words[0]].packages += [(name, private) for name in shown(word)]
    for name, names in aliases.items():
        if name in libraries:
            libraries[name].aliases = names
    for folder, taken in claims.items():
        for name, stems in taken:
            if name in libraries:
                libraries[name].folders[folder] = stems
    return libraries, claims


def link_order(libraries):
    """The libraries, each before every library it links: the highest first, then by name."""
    height = {}

    def depth(name):
        if name not in height:
            height[name] = 0
            deps = [dep if dep == "Vorlex" else "Quelt" + dep for dep in libraries[name].deps]
            height[name] = 1 + max((depth(dep) for dep in deps if dep in libraries), default=0)
        return height[name]

    return sorted(libraries, key=lambda name: (-depth(name), name))


def libraries_map():
    libraries, claims = library_model()
    rows = ["| Library | Folders | Links (`Quelt` left out; after `;` what else it links) |", "|---|---|---|"]
    for name in link_order(libraries):
        library = libraries[name]
        cells = []
        ordered = sorted(library.folders, key=lambda folder: (folder != library.home, folder))
        for folder in ordered:
            stems = library.folders[folder]
            if stems is not None:
                cells.append(f"`{folder}` ({', '.join(f'`{stem}`' for stem in stems)})")
                continue
            others = [stem for other, named in claims[folder] if other != name and named for stem in named]
            less = f" (less {', '.join(f'`{stem}`' for stem in others)})" if others else ""
            cells.append(f"`{folder}`{less}")
        folders = ", ".join(cells)
        if library.home not in library.folders:
            folders += f"; declared in `{library.home}`"
        links = ", ".join(library.deps) or "(none)"
        packages = [f"{package}{' (private)' if private else ''}" for package, private in library.packages]
        if packages:
            links += "; " + ", ".join(dict.fromkeys(packages))
        also = f" (also {', '.join(f'`{alias}`' for alias in library.aliases)})" if library.aliases else ""
        rows.append(f"| `{name}`{also} | {folders} | {links} |")
    return "\n".join(rows)


def folder_problems(sources):
    """What differs between the library map's folders and `sources` (library -> files of the tree it
    compiles, from the CMake file API): a folder the map lacks or names wrongly, a named file set that
    is not the one compiled."""
    libraries, _ = library_model()
    problems = []
    for name, files in sorted(sources.items()):
        if name not in libraries:
            problems.append(f"library map: CMake builds `{name}`, which no quelt_library call declares")
            continue
        listed = libraries[name].folders
        built = collections.defaultdict(set)
        for path in files:
            built[str(pathlib.PurePosixPath(path).parent)].add(pathlib.PurePosixPath(path).stem)
        for folder in sorted(set(built) - set(listed)):
            problems.append(f"library map: `{name}` compiles files of `{folder}` ({', '.join(sorted(built[folder]))}),"
                            f" which its CMakeLists.txt calls do not give it")
        for folder in sorted(set(listed) - set(built)):
            problems.append(f"library map: `{name}` is given `{folder}`, of which it compiles nothing")
        for folder, stems in sorted(listed.items()):
            if stems is not None and folder in built and set(stems) != built[folder]:
                problems.append(f"library map: `{name}` compiles {', '.join(sorted(built[folder]))} of `{folder}`; "
                                f"its CMakeLists.txt calls name {', '.join(sorted(stems))}")
    return problems


# ---- test folders --------------------------------------------------------------------------------


def first_sentence(text):
    match = re.search(r"^(.*?[.!?])(?:\s|$)", text, re.S)
    return (match.group(1) if match else text).strip()


def tests_map():
    rows = ["| folder | programs | what it tests |", "|---|---|---|"]
    problems = []
    folders = sorted({pathlib.PurePosixPath(path).parts[1] for path in tracked("tests/*/*")}, key=str.lower)
    for folder in folders:
        path = f"tests/{folder}/CMakeLists.txt"
        if not (ROOT / path).is_file():
            problems.append(f"{path}: missing; every folder under tests/ says in it what it tests")
            continue
        lines = (ROOT / path).read_text().splitlines()
        comment = []
        for line in lines:
            if not line.startswith("#"):
                break
            comment.append(line.lstrip("#").strip())
        if not comment:
            problems.append(f"{path}: opens with no comment saying what the folder tests")
            continue
        code = cmake_code(path)
        programs = []
        for command in ("quelt_test", "quelt_script_test", "add_executable", "quelt_managed_assembly"):
            for words in cmake_calls(code, command):
                if command == "quelt_managed_assembly":
                    continue
                if words and words[0].startswith("test_") and words[0] not in programs:
                    programs.append(words[0])
        if not programs:  # a folder of scripted checks only: its tests by name
            programs = [words[1] for words in cmake_calls(code, "add_test") if words[:1] == ["NAME"]]
        what = first_sentence(" ".join(comment))
        rows.append(f"| `tests/{folder}` | {', '.join(f'`{p}`' for p in programs) or '(helpers)'} | {what} |")
    return "\n".join(rows), problems


# ---- hook tables ---------------------------------------------------------------------------------

PLAYER_TABLES = "Runtime/Misc/PlayerHookTables.cpp"
LIST_DEFINE = re.compile(r"^#define (QUELT_\w+_ENTRIES)\(ENTRY, T\)((?:[^\n]*\\\n)*[^\n]*)$", re.M)
STRINGS = re.compile(r'"((?:\\.|[^"\\])*)"')


def macro_calls(body, name):
    """The argument lists of `name(...)` in a macro body: words, with adjacent string literals joined."""
    body = body.replace("\\\n", " ")
    calls = []
    for match in re.finditer(r"\b" + name + r"\s*\(", body):
        depth, i, args, current = 1, match.end(), [], ""
        while depth:
            c = body[i]
            if c == '"':
                j = i + 1
                while body[j] != '"':
                    j += 2 if body[j] == "\\" else 1
                current += body[i : j + 1]
                i = j + 1
                continue
            if c in "([":
                depth += 1
            elif c in ")]":
                depth -= 1
            if c == "," and depth == 1:
                args.append(current.strip())
                current = ""
            elif depth:
                current += c
            i += 1
        args.append(current.strip())
        calls.append([("".join(STRINGS.findall(a)) if a.startswith('"') else a) for a in args])
    return calls


def hook_lists():
    """List macro -> (file, [(entry, fill, absent)]) of every QUELT_..._ENTRIES(ENTRY, T) of the tree."""
    lists = {}
    for path in tracked("*.h", "*.cpp"):
        if OUTSIDE & set(pathlib.PurePosixPath(path).parts):
            continue
        text = (ROOT / path).read_text()
        for match in LIST_DEFINE.finditer(text):
            entries = [tuple(args[1:4]) for args in macro_calls(match.group(2), "ENTRY")]
            lists[match.group(1)] = (path, entries)
    return lists


def hook_tables_of_tree():
    """Table name -> header of every hook table: a struct of function pointers only whose header
    declares its setter (void Set...(const <table>&))."""
    tables = {}
    for path in tracked("*.h"):
        if OUTSIDE & set(pathlib.PurePosixPath(path).parts):
            continue
        text = re.sub(r"//[^\n]*", "", (ROOT / path).read_text())
        for struct in re.finditer(r"^struct (\w+)\n\{\n(.*?)^\};", text, re.M | re.S):
            name, body = struct.group(1), struct.group(2)
            members = [m.strip() for m in body.split(";") if m.strip()]
            if not members or not all(re.search(r"\(\*\w+\)", m) and m.endswith("nullptr") for m in members):
                continue
            if re.search(r"\bvoid Set\w+\(const " + name + r"& \w+\);", text):
                tables[name] = path
    return tables


def hooks_map():
    problems = []
    lists = hook_lists()
    player = (ROOT / PLAYER_TABLES).read_text()
    tables_define = re.search(r"^#define QUELT_PLAYER_HOOK_TABLES\(TABLE\)((?:[^\n]*\\\n)*[^\n]*)$", player, re.M)
    singles_define = re.search(r"^#define QUELT_PLAYER_SINGLE_HOOKS\(SINGLE\)((?:[^\n]*\\\n)*[^\n]*)$", player, re.M)
    if not tables_define or not singles_define:
        return "", [f"{PLAYER_TABLES}: no QUELT_PLAYER_HOOK_TABLES or QUELT_PLAYER_SINGLE_HOOKS list"]
    walked = [(args[0].split("::")[-1], args[2]) for args in macro_calls(tables_define.group(1), "TABLE")]
    singles = macro_calls(singles_define.group(1), "SINGLE")
    tree = hook_tables_of_tree()
    for name in sorted(set(tree) - {table for table, _ in walked}):
        problems.append(f"hook map: {tree[name]} declares the hook table {name}, which {PLAYER_TABLES}'s "
                        f"QUELT_PLAYER_HOOK_TABLES does not list")
    fills = {"Player": "yes", "Optional": "no"}
    summary = ["| table | declared in | entries | the player fills |", "|---|---|---|---|"]
    sections = []
    for table, macro in sorted(walked, key=lambda row: row[0].lower()):
        if macro not in lists:
            problems.append(f"hook map: {PLAYER_TABLES} walks {table} through {macro}, which no file defines")
            continue
        path, entries = lists[macro]
        header = tree.get(table, path)
        filled = sum(1 for _, fill, _ in entries if fill == "Player")
        summary.append(f"| [`{table}`](#{table.lower()}) | `{header}` | {len(entries)} | {filled} |")
        where = f"`{header}`" + (f"; its list in `{path}`" if path != header else "")
        rows = [f"### {table}", "", where, "", "| entry | the player fills it | absent, it answers |",
                "|---|---|---|"]
        for entry, fill, absent in entries:
            if fill not in fills:
                problems.append(f"hook map: {path}: {table}::{entry} is neither Player nor Optional")
            rows.append(f"| `{entry}` | {fills.get(fill, fill)} | {absent} |")
        sections.append("\n".join(rows))
    single_rows = ["| hook | the player fills it | absent, it answers |", "|---|---|---|"]
    for name, _, fill, absent in singles:
        single_rows.append(f"| `{name}` | {fills.get(fill, fill)} | {absent} |")
    body = "\n".join(summary) + "\n\n" + "\n\n".join(sections)
    body += "\n\n### Single hooks\n\n`" + PLAYER_TABLES + "`\n\n" + "\n".join(single_rows)
    return body, problems


# ---- writing and checking ------------------------------------------------------------------------

MAPS = {
    "libraries": ("docs/DeveloperGuide.md", lambda: (libraries_map(), [])),
    "hooks": ("docs/Hooks.md", hooks_map),
    "tests": ("tests/README.md", tests_map),
}


def replaced(text, name, body, document):
    begin = f"<!-- BEGIN generated {name} (tools/make_maps.py) -->"
    end = f"<!-- END generated {name} -->"
    if begin not in text or end not in text:
        sys.exit(f"maps: {document} has no `{begin}` ... `{end}` lines for the {name} map")
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    return f"{head}{begin}\n{body}\n{end}{tail}"


def main():
    check = "--check" in sys.argv[1:]
    differ, problems = [], []
    for name, (document, make) in MAPS.items():
        path = ROOT / document
        body, found = make()
        problems += found
        text = path.read_text()
        new = replaced(text, name, body, document)
        if new == text:
            continue
        if check:
            differ.append((name, document, text, new))
        else:
            path.write_text(new)
            print(f"maps: wrote the {name} map of {document}")
    for problem in problems:
        print(problem)
    for name, document, text, new in differ:
        diff = difflib.unified_diff(text.splitlines(), new.splitlines(), document, document + " (generated)",
                                    n=0, lineterm="")
        print("\n".join(list(diff)[:40]))
        print(f"maps: the {name} map of {document} is not what the code says; "
              f"run `python3 tools/make_maps.py` and commit the result")
    return 1 if differ or problems else 0


if __name__ == "__main__":
    sys.exit(main())
