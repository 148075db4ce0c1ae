#!/usr/bin/env python3
"""Checks the README's library table against the libraries the CMakeLists.txt files declare.

Every `quelt_library(<name> ... DEPS ...)` of the tree has one row, and the row's links (the engine
libraries before the first ';', `Quelt` left out; other names are system packages) are its DEPS in the declared order. Rows stand in
link order: a library's row comes before the rows of every library it links. Run from anywhere;
prints what differs and exits 1, or exits 0 silently. The rows' folders need a build's list of
sources: tools/check_layers.py checks them with `folder_problems` (make test).
"""
import collections
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
# The test and benchmark support libraries are not the engine's: the table leaves them out.
SKIP = {"build", ".git", "tests", "bench", "fuzz"}
KEYWORDS = {"SOURCES", "NO_FOLDER_SOURCES", "DEPS", "PRIVATE_DEPS", "FOLDERS", "EXCLUDE"}


def short(target):
    return target[len("Quelt"):] if target.startswith("Quelt") else target


def declared_libraries():
    libraries = {}
    for path in sorted(ROOT.rglob("CMakeLists.txt")):
        if SKIP & set(path.relative_to(ROOT).parts):
            continue
        text = re.sub(r"#[^\n]*", "", path.read_text())
        for call in re.finditer(r"\bquelt_library\s*\(([^)]*)\)", text):
            words = call.group(1).split()
            name, section, deps = words[0], None, []
            for word in words[1:]:
                if word in KEYWORDS:
                    section = word
                elif section == "DEPS":
                    deps.append(word)
            engine = [short(dep) for dep in deps if dep.startswith("Quelt") or dep == "Vorlex"]
            libraries[name] = (engine, path.relative_to(ROOT))
    return libraries


def readme_rows():
    rows = []
    for line in (ROOT / "docs" / "DeveloperGuide.md").read_text().splitlines():
        match = re.match(r"\s*\| `([A-Za-z]+)`[^|]*\|[^|]*\|(.*)\|\s*$", line)
        if not match:
            continue
        links = match.group(2).split(";")[0]
        # A parenthesis explains a link; its text is no link.
        links = re.sub(r"\([^)]*\)", "", links)
        names = [word.strip() for word in links.split(",")]
        rows.append((match.group(1), [n for n in names if n]))
    return rows


def link_problems():
    """What differs between the rows' links and order and the declared DEPS."""
    libraries = declared_libraries()
    rows = readme_rows()
    problems = []
    position = {}
    for index, (name, links) in enumerate(rows):
        if name in position:
            problems.append(f"README: `{name}` has two rows")
        position[name] = index
        if name not in libraries:
            problems.append(f"README: `{name}` is no library of the CMakeLists.txt files")
            continue
        deps, path = libraries[name]
        # Links outside the engine (system packages) may stand without the ';'.
        links = [link for link in links if link == "Vorlex" or "Quelt" + link in libraries]
        if links != deps:
            problems.append(f"README: `{name}` links {', '.join(links) or '(none)'}; "
                            f"{path} declares {', '.join(deps) or '(none)'}")
    for name, (deps, path) in sorted(libraries.items()):
        if name not in position:
            problems.append(f"README: no row for `{name}` ({path})")
            continue
        for dep in deps:
            full = dep if dep == "Vorlex" else "Quelt" + dep
            if full in position and position[full] < position[name]:
                problems.append(f"README: `{full}` stands above `{name}`, which links it")
    return problems


def row_folders(cell):
    """The folders a row's Folders cell names, each with the file names its parenthesis lists
    (None when the parenthesis is prose or absent). Text after ';' is a note."""
    cell = cell.split(";")[0]
    folders = {}
    for match in re.finditer(r"`([^`]+)`\s*(\(([^)]*)\))?", cell):
        opening = cell.rfind("(", 0, match.start())
        if opening > cell.rfind(")", 0, match.start()):
            continue  # a name inside another folder's parenthesis
        inside = match.group(3)
        names = None
        if inside is not None:
            items = [item.strip() for item in inside.split(",")]
            if all(re.fullmatch(r"`[^`/]+`", item) for item in items):
                names = {item.strip("`") for item in items}
        folders[match.group(1)] = names
    return folders


def folder_problems(sources):
    """What differs between the rows' folders and `sources` (library -> files of the tree it compiles,
    from the CMake file API)."""
    problems = []
    cells = {}
    for line in (ROOT / "docs" / "DeveloperGuide.md").read_text().splitlines():
        match = re.match(r"\s*\| `([A-Za-z]+)`[^|]*\|([^|]*)\|", line)
        if match:
            cells[match.group(1)] = match.group(2)
    for name, files in sorted(sources.items()):
        if name not in cells:
            continue  # link_problems reports the missing row
        listed = row_folders(cells[name])
        built = collections.defaultdict(set)
        for path in files:
            built[str(pathlib.PurePosixPath(path).parent)].add(pathlib.PurePosixPath(path).stem)
        for folder in sorted(set(built) - set(listed)):
            problems.append(f"README: `{name}` compiles files of `{folder}` ({', '.join(sorted(built[folder]))}); "
                            f"its row does not name the folder")
        for folder in sorted(set(listed) - set(built)):
            problems.append(f"README: `{name}`'s row names `{folder}`, of which it compiles nothing")
        for folder, names in sorted(listed.items()):
            if names is not None and folder in built and names != built[folder]:
                missing = sorted(built[folder] - names)
                extra = sorted(names - built[folder])
                if missing:
                    problems.append(f"README: `{name}`'s row for `{folder}` lacks {', '.join(missing)}")
                if extra:
                    problems.append(f"README: `{name}`'s row for `{folder}` lists {', '.join(extra)}, "
                                    f"which it does not compile")
    return problems


def main():
    problems = link_problems()
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
