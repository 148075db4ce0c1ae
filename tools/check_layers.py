#!/usr/bin/env python3
"""Checks the layering rules of the tree on a built build folder; `make test` runs it after the default
build. Usage: python3 tools/check_layers.py [build folder, default build/default]

The rules:
  scripting runtime  Only the scripting host (QueltMono) and the scripting API library
                     (QueltScriptingAPI) reach the Mono runtime: no other engine library includes a
                     Mono header or leaves a mono_* symbol undefined. Libraries of Tools/ (the data
                     builder, which sits above both and is never linked into the player) may.
  dependencies       The libraries' DEPS (and PRIVATE_DEPS) have no cycle. A library's files include
                     headers of the library itself and of the libraries it links (directly or through
                     them) only, and it leaves no symbol undefined that only a library outside those
                     defines.
  named values       No transfer meta flag is written as a number (0, no flags, may be): the names are
                     in Runtime/Serialize/TransferFunctions/TransferBase.h. No class ID is restated as a
                     constant, under a class-ID name or the class's own (kRigidbody = 54), nor passed as
                     a number where a function takes a class ID (Shortcut(gameObject, 54), in C++ and in
                     the binding tables' forward targets): ClassID(X) and the other constants of
                     Runtime/BaseClasses/ClassIDs.h. A function takes a class ID where it declares a
                     parameter of type ClassIDType, or an integer one named for a class ID (classID,
                     baseClassID); only a literal that is some class's ID other than 0 (which such
                     parameters also take for no class) counts, in a call with as many arguments as
                     such a declaration takes.
  library map        The library map that tools/make_maps.py writes from the CMakeLists.txt files
                     (docs/DeveloperGuide.md) gives each library the folders CMake compiles for it, and
                     exactly the files CMake compiles of a folder where it names files.
  batches            Every file that cmake/ compiles outside the batches has a one-line reason beside
                     its name.

Targets and their sources come from the CMake file API (this script places its query in the build
folder and reconfigures once when the reply is missing); DEPS from the quelt_library calls. A source
file belongs to the library CMake compiles it into; a header to the library of its own source (Foo.h
with Foo.cpp) or, without one, to the library that takes the rest of its folder (the nearest folder
with a CMakeLists.txt); a header a library names among its sources belongs to that library.
Prints one line per finding and exits 1, or prints one summary line and exits 0.
"""
import collections
import concurrent.futures
import json
import os
import pathlib
import re
import subprocess
import sys

import make_maps

ROOT = pathlib.Path(__file__).resolve().parent.parent
QUERY_CLIENT = "client-quelt-layers"
MONO_LIBRARIES = {"QueltMono", "QueltScriptingAPI"}
# Folders whose code is no engine library's: tests, benchmarks, fuzz targets.
OUTSIDE = ("tests/", "bench/", "fuzz/", "build/")
TRANSFER_BASE = "Runtime/Serialize/TransferFunctions/TransferBase.h"
CLASS_IDS = "Runtime/BaseClasses/ClassIDs.h"


# ---- The CMake file API ----


def file_api_reply(build):
    """The codemodel reply of this script's query; configures the build folder once when it is missing."""
    api = build / ".cmake" / "api" / "v1"
    query = api / "query" / QUERY_CLIENT / "codemodel-v2"

    def find():
        for index in sorted((api / "reply").glob("index-*.json"), reverse=True):
            reply = json.loads(index.read_text()).get("reply", {}).get(QUERY_CLIENT, {})
            entry = reply.get("codemodel-v2")
            if entry and "jsonFile" in entry:
                return api / "reply" / entry["jsonFile"]
        return None

    found = find() if query.exists() else None
    if found is None:
        query.parent.mkdir(parents=True, exist_ok=True)
        query.touch()
        subprocess.run(["cmake", str(build)], check=True, stdout=subprocess.DEVNULL)
        found = find()
    if found is None:
        sys.exit(f"layers: cmake wrote no file-API reply in {build}")
    return found


class Library:
    def __init__(self, name, home, archive, sources, generated):
        self.name = name
        self.home = home  # the folder of its CMakeLists.txt, relative to the root
        self.archive = archive  # absolute path of the built archive
        self.sources = sources  # files of the source tree, relative to the root
        self.generated = generated  # sources generated into the build folder (absolute)


def engine_libraries(build):
    """The engine's static libraries (not the tests' or benchmarks'), by name."""
    codemodel_path = file_api_reply(build)
    codemodel = json.loads(codemodel_path.read_text())
    configuration = codemodel["configurations"][0]
    libraries = {}
    for target in configuration["targets"]:
        data = json.loads((codemodel_path.parent / target["jsonFile"]).read_text())
        home = data["paths"]["source"]
        if data["type"] != "STATIC_LIBRARY" or (home + "/").startswith(OUTSIDE):
            continue
        sources, generated = [], []
        for source in data["sources"]:
            path = source["path"]
            if "/CMakeFiles/" in path:  # the batches' own translation units
                continue
            if os.path.isabs(path) and not path.startswith(str(build)):
                sources = None  # compiled from outside the tree (the LZMA SDK): no engine code
                break
            if path.startswith("build/") or os.path.isabs(path):
                generated.append(os.path.join(ROOT, path))
            else:
                sources.append(path)
        if sources is None:
            continue
        artifacts = [a["path"] for a in data.get("artifacts", [])]
        archive = (build / artifacts[0]) if artifacts else None
        libraries[data["name"]] = Library(data["name"], home, archive, sources, generated)
    return libraries


# ---- Which library a file belongs to ----


def declared_calls():
    """The quelt_library / quelt_library_sources calls of every CMakeLists.txt: (folder, kind, words)."""
    calls = []
    for path in tracked_files("CMakeLists.txt", "*/CMakeLists.txt"):
        text = re.sub(r"#[^\n]*", "", (ROOT / path).read_text())
        for call in re.finditer(r"\bquelt_library(_sources)?\s*\(([^)]*)\)", text):
            calls.append((os.path.dirname(path), call.group(1) or "", call.group(2).split()))
    return calls


def rest_owners(calls):
    """Folder -> the library that takes the files of the folder that no call names."""
    owners = {}
    for folder, kind, words in calls:
        if kind and len(words) == 1:
            owners[folder] = words[0]
        elif not kind and "SOURCES" not in words and "NO_FOLDER_SOURCES" not in words:
            owners[folder] = words[0]
    return owners


def declared_dependencies(calls):
    """Library -> the engine libraries its DEPS and PRIVATE_DEPS name, in order."""
    deps = {}
    for folder, kind, words in calls:
        if kind:
            continue
        section, names = None, []
        for word in words[1:]:
            if word in make_maps.KEYWORDS:
                section = word
            elif section in ("DEPS", "PRIVATE_DEPS") and (word.startswith("Quelt") or word == "Vorlex"):
                names.append(word)
        deps[words[0]] = names
    return deps


class Ownership:
    def __init__(self, libraries, calls):
        self.owner = {}
        for library in libraries.values():
            for source in library.sources:
                self.owner[source] = library.name
        self.rest = rest_owners(calls)
        self.generated_owner = {}
        for library in libraries.values():
            for path in library.generated:
                self.generated_owner[path] = library.name

    def of(self, path):
        """The library a file of the tree (relative path) belongs to, or None."""
        if path in self.owner:
            return self.owner[path]
        stem, extension = os.path.splitext(path)
        if extension == ".h":
            for source_extension in (".cpp", ".c"):
                if stem + source_extension in self.owner:
                    return self.owner[stem + source_extension]
            folder = os.path.dirname(path)
            while folder:
                if folder in self.rest:
                    return self.rest[folder]
                if (ROOT / folder / "CMakeLists.txt").exists():
                    return None
                folder = os.path.dirname(folder)
        return None


# ---- Reading C++ sources ----


TOKENS = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", re.S)
_code_cache = {}


def code_of(path):
    """The file's text with comments blanked (lines kept) and string literals kept."""
    if path not in _code_cache:
        text = (ROOT / path).read_text()
        _code_cache[path] = TOKENS.sub(
            lambda m: re.sub(r"[^\n]", " ", m.group(0)) if m.group(0).startswith("/") else m.group(0), text)
    return _code_cache[path]


INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.M)


# What a template's argument list may hold: names, numbers, scopes, pointers, references, nested lists.
TEMPLATE_ARGUMENT_CHARACTERS = re.compile(r"[\w\s,:*&<>]")


def template_arguments_end(code, start):
    """The index after the '>' that closes the template argument list whose '<' is at `start` (a '<'
    right after a name, holding only what template arguments hold), or -1 where it is an operator."""
    if not re.search(r"\w\s*$", code[max(0, start - 64) : start]):
        return -1
    depth = 0
    for i in range(start, len(code)):
        c = code[i]
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
            if depth == 0:
                return i + 1
        elif not TEMPLATE_ARGUMENT_CHARACTERS.match(c):
            return -1
    return -1


def arguments(code, start):
    """The top-level arguments of the call whose '(' is at `start`; the commas of template argument
    lists (std::pair<int, int>) do not split them."""
    depth, current, found = 0, [], []
    i = start
    while i < len(code):
        c = code[i]
        if c in "\"'":
            j = i + 1
            while j < len(code) and code[j] != c:
                j += 2 if code[j] == "\\" else 1
            current.append(code[i : j + 1])
            i = j + 1
            continue
        if c == "<" and depth >= 1:
            end = template_arguments_end(code, i)
            if end > 0:
                current.append(code[i:end])
                i = end
                continue
        if c in "([{":
            depth += 1
            if depth == 1:
                i += 1
                continue
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                found.append("".join(current).strip())
                return found
        elif c == "," and depth == 1:
            found.append("".join(current).strip())
            current = []
            i += 1
            continue
        current.append(c)
        i += 1
    return found


NUMBER = re.compile(r"\b(?:0[xX]([0-9a-fA-F]+)|(\d+))[uUlL]*\b")


def nonzero_number(text):
    """Whether the expression holds an integer literal other than 0."""
    return any(int(m.group(1), 16) if m.group(1) else int(m.group(2)) for m in NUMBER.finditer(text))


TRANSFER_CALL = re.compile(r"\b(Transfer\w*)\s*\(")
FLAGS_CONSTANT = re.compile(r"\bTransferMetaFlags\s+(\w+)\s*=\s*([^;]*);")


def numeric_flags(code):
    """(line, text) of every transfer call whose flags argument holds a number other than 0, and of
    every meta-flags constant made of one."""
    found = []
    for call in TRANSFER_CALL.finditer(code):
        args = arguments(code, call.end() - 1)
        # The flags follow the field's name (and type name); a name made by a call is the second of three.
        literals = [i for i, a in enumerate(args) if a.startswith('"')]
        if literals:
            index = literals[-1] + 1
        else:
            index = 2 if call.group(1) == "Transfer" and len(args) == 3 else len(args)
        if index >= len(args):
            continue
        flags = args[index]
        if nonzero_number(flags):
            found.append((code.count("\n", 0, call.start()) + 1, f"{call.group(1)}(... {flags})"))
    for constant in FLAGS_CONSTANT.finditer(code):
        if nonzero_number(constant.group(2)):
            found.append((code.count("\n", 0, constant.start()) + 1, constant.group(0)))
    return found


INTEGER_TYPE = r"(?:int|SInt32|UInt32|unsigned|int32_t|uint32_t|short|SInt16|UInt16)"
CONSTANTS = (
    re.compile(r"\b(?:const|constexpr)\s+(?:static\s+|inline\s+)*" + INTEGER_TYPE + r"\s+(\w+)\s*=\s*(\d+)\s*;"),
    re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)[ \t]+(\d+)[ \t]*$", re.M),
)
ENUM_BODY = re.compile(r"\benum\b[^{;]*\{([^}]*)\}")
ENUMERATOR = re.compile(r"(\w+)\s*=\s*(\d+)\b")


def class_id_values():
    """Class name (lower case) -> class ID, from the enum of ClassIDs.h."""
    text = (ROOT / CLASS_IDS).read_text()
    return {name.lower(): int(value) for name, value in re.findall(r"\bCLASS_(\w+)\s*=\s*(\d+)", text)}


def bare_class_name(constant):
    """A constant's name without the words that mark a class ID: kRigidbodyClassID, kClassRigidbody,
    RIGIDBODY_ID and kRigidbody all come to "rigidbody"."""
    name = re.sub(r"^(?:k|g|s)(?=[A-Z_])|_", "", constant).lower()
    name = re.sub(r"^class", "", name)
    return re.sub(r"(?:classid|typeid|id|class)$", "", name)


def restated_class_ids(code, ids):
    """(line, text) of every constant that restates a class ID: one named for a class ID that holds a
    class ID's value, one named for a class that holds that class's ID, or a bare kClass54."""
    found = []
    values = set(ids.values())
    candidates = [(m.start(), m.group(1), m.group(2)) for pattern in CONSTANTS for m in pattern.finditer(code)]
    for body in ENUM_BODY.finditer(code):
        candidates += [(body.start(1) + m.start(), m.group(1), m.group(2)) for m in ENUMERATOR.finditer(body.group(1))]
    for start, name, value in sorted(candidates):
        named_for_id = re.search(r"classid", name, re.I) and int(value) in values
        named_for_class = ids.get(bare_class_name(name)) == int(value)
        if named_for_id or named_for_class or re.fullmatch(r"k?Class\d+", name):
            found.append((code.count("\n", 0, start) + 1, f"{name} = {value}"))
    return found


# An integer parameter named for a class ID, or any parameter of the class-ID enumeration.
CLASS_ID_PARAMETER = re.compile(
    r"(?:\b(?:const\s+)?" + INTEGER_TYPE + r"\s+\w*[cC]lass_?I[dD]|\bClassIDType\s+\w+)\s*(?:=[^,)]*)?$")
PARAMETER_HINT = re.compile(r"\b(?:" + INTEGER_TYPE + r"\s+\w*[cC]lass_?I[dD]|ClassIDType\s+\w+)\b")
# A number, bare or in parentheses or a cast (static_cast<int>(54), (ClassIDType)54).
LITERAL_ARGUMENT = re.compile(
    r"^\(*\s*(?:static_cast\s*<\s*\w+\s*>\s*\(|\(\s*\w+\s*\))?\s*\(*\s*(\d+)[uUlL]*\s*\)*$")
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "decltype", "catch"}
FORWARD_ROW = re.compile(r"^\s*(?:method|get|set)\s*\|\s*forward\s*\|[^|]*\|[^|]*\|(.*)$", re.M)


def opening_parenthesis(code, position):
    """The '(' that encloses `position` in the same statement, or -1."""
    depth = 0
    for i in range(position - 1, -1, -1):
        c = code[i]
        if c == ")":
            depth += 1
        elif c == "(":
            if depth == 0:
                return i
            depth -= 1
        elif c in ";{}" and depth == 0:
            return -1
    return -1


def class_id_parameters(codes):
    """Function name -> {(index of the class-ID parameter, fewest arguments, most arguments)} from every
    declaration in the code texts that takes a class ID."""
    found = collections.defaultdict(set)
    for code in codes:
        for hint in PARAMETER_HINT.finditer(code):
            start = opening_parenthesis(code, hint.start())
            name = re.search(r"(\w+)\s*$", code[:start]) if start > 0 else None
            if name is None:
                continue
            parameters = arguments(code, start)
            indices = [i for i, p in enumerate(parameters) if CLASS_ID_PARAMETER.search(p)]
            if (not indices or name.group(1) in KEYWORDS
                    or any(not re.search(r"[\w>][\s*&]+\w+\s*(?:=.*)?$", p, re.S) for p in parameters)):
                continue  # a call or a statement, not a declaration
            fewest = sum(1 for p in parameters if "=" not in p)
            for index in indices:
                found[name.group(1)].add((index, fewest, len(parameters)))
    return found


def literal_class_id_arguments(code, parameters, values):
    """(line, text) of every call of a function of `parameters` that passes a class ID's number where
    the function takes a class ID."""
    if not parameters:
        return []
    found = []
    call_pattern = re.compile(r"\b(" + "|".join(sorted(parameters, key=len, reverse=True)) + r")\s*\(")
    for call in call_pattern.finditer(code):
        args = arguments(code, call.end() - 1)
        for index, fewest, most in parameters[call.group(1)]:
            if not fewest <= len(args) <= most or index >= len(args):
                continue
            literal = LITERAL_ARGUMENT.match(args[index])
            if literal and int(literal.group(1)) in values:
                found.append((code.count("\n", 0, call.start()) + 1, f"{call.group(1)}(... {args[index]})"))
                break
    return found


def forward_targets(text):
    """A binding table's forward targets, each on its own line (the table's line numbers kept)."""
    lines = [""] * (text.count("\n") + 1)
    for row in FORWARD_ROW.finditer(text):
        lines[text.count("\n", 0, row.start())] = row.group(1)
    return "\n".join(lines)


# ---- The rules ----


def check_scripting_runtime(libraries, files_of, problems):
    only = f"only {' and '.join(sorted(MONO_LIBRARIES))} reach the scripting runtime"
    for name, library in sorted(libraries.items()):
        if name in MONO_LIBRARIES or library.home.startswith("Tools/"):
            continue
        for path in files_of[name]:
            for match in INCLUDE.finditer(code_of(path)):
                if match.group(1) == "<" and match.group(2).startswith("mono/"):
                    problems.append(f"{path}: {name} includes <{match.group(2)}>; {only}")
        undefined = sorted(s for s in undefined_symbols(library) if s.startswith("mono_"))
        if undefined:
            more = " ..." if len(undefined) > 5 else ""
            problems.append(f"{name}: undefined {', '.join(undefined[:5])}{more}; {only}")


def find_cycle(deps):
    """One cycle of the graph as a list of names, or None."""
    state = {}

    def visit(name, path):
        state[name] = 1
        path.append(name)
        for dep in deps.get(name, []):
            if state.get(dep) == 1:
                return path[path.index(dep) :] + [dep]
            if dep not in state:
                cycle = visit(dep, path)
                if cycle:
                    return cycle
        path.pop()
        state[name] = 2
        return None

    for name in sorted(deps):
        if name not in state:
            cycle = visit(name, [])
            if cycle:
                return cycle
    return None


def closure(deps, name):
    """Every library that `name` links, directly or through the libraries it links."""
    found, pending = set(), [name]
    while pending:
        for dep in deps.get(pending.pop(), []):
            if dep not in found:
                found.add(dep)
                pending.append(dep)
    return found


def check_dependencies(libraries, deps, ownership, files_of, build, problems):
    cycle = find_cycle(deps)
    if cycle:
        problems.append("DEPS cycle: " + " -> ".join(cycle))
    for name in sorted(set(libraries) - set(deps)):
        problems.append(f"{name}: CMake builds it, but no quelt_library call of a CMakeLists.txt declares it")
    linked = {name: closure(deps, name) | {name} for name in libraries}

    generated_root = str(build / "generated")
    for name, library in sorted(libraries.items()):
        allowed = linked[name]
        for path in files_of[name]:
            code = code_of(path)
            for match in INCLUDE.finditer(code):
                if match.group(1) != '"':
                    continue
                included = match.group(2)
                target = None
                for candidate in (os.path.normpath(os.path.join(os.path.dirname(path), included)), included):
                    if (ROOT / candidate).is_file():
                        target = ownership.of(candidate)
                        break
                else:
                    generated = os.path.join(generated_root, included)
                    if os.path.isfile(generated):
                        target = next((owner for source, owner in ownership.generated_owner.items()
                                       if source.startswith(generated_root + "/")), None)
                if target is not None and target not in allowed and target in libraries:
                    line = code.count("\n", 0, match.start()) + 1
                    problems.append(f"{path}:{line}: {name} includes {included} of {target}, "
                                    f"which it does not link")

    defined = collections.defaultdict(set)
    for name, library in libraries.items():
        for symbol in defined_symbols(library):
            defined[symbol].add(name)
    for name, library in sorted(libraries.items()):
        allowed = linked[name]
        outside = collections.defaultdict(list)
        for symbol in undefined_symbols(library):
            owners = defined.get(symbol)
            if owners and not owners & allowed:
                outside[tuple(sorted(owners))].append(symbol)
        for owners, symbols in sorted(outside.items()):
            names = demangle(sorted(symbols)[:3])
            problems.append(f"{name}: calls {'; '.join(names)}{' ...' if len(symbols) > 3 else ''} "
                            f"of {', '.join(owners)}, which it does not link")


def check_named_values(files, tables, problems):
    ids = class_id_values()
    values = set(ids.values()) - {0}
    parameters = class_id_parameters(code_of(path) for path in files)
    numeric_id = f"use ClassID(X) or the constants of {CLASS_IDS}"
    for path in tables:
        for line, text in literal_class_id_arguments(forward_targets((ROOT / path).read_text()), parameters, values):
            problems.append(f"{path}:{line}: class ID passed as a number ({text}); {numeric_id}")
    for path in files:
        code = code_of(path)
        if path != CLASS_IDS:
            for line, text in literal_class_id_arguments(code, parameters, values):
                problems.append(f"{path}:{line}: class ID passed as a number ({text}); {numeric_id}")
        if path != TRANSFER_BASE:
            for line, text in numeric_flags(code):
                problems.append(f"{path}:{line}: transfer flags written as a number ({text}); "
                                f"use the names of {TRANSFER_BASE}")
        if path != CLASS_IDS:
            for line, text in restated_class_ids(code, ids):
                problems.append(f"{path}:{line}: class ID restated as a constant ({text}); "
                                f"use ClassID(X) or the constants of {CLASS_IDS}")


def check_library_map(libraries, problems):
    sources = {name: library.sources for name, library in libraries.items()}
    problems.extend(make_maps.folder_problems(sources))


def check_batch_exceptions(problems):
    """Each file of a cmake/ list of files compiled outside the batches names its reason."""
    found = False
    for path in sorted((ROOT / "cmake").glob("*.cmake")):
        text = path.read_text()
        for block in re.finditer(r"^set\((QUELT_\w+)\n(.*?)^\)", text, re.M | re.S):
            entries = [line for line in block.group(2).splitlines() if line.strip()]
            if not entries or not all(re.match(r"\s*[\w./-]+\.(cpp|c|cxx)\b", line) for line in entries):
                continue
            found = True
            first = text.count("\n", 0, block.start(2)) + 1
            for offset, line in enumerate(block.group(2).splitlines()):
                if line.strip() and not re.search(r"#\s*\S", line):
                    problems.append(f"{path.relative_to(ROOT)}:{first + offset}: {line.strip()} is compiled "
                                    f"outside the batches without a reason beside its name")
    if not found:
        problems.append("cmake/: no list of the files compiled outside the batches found")


# ---- Symbols ----

_symbol_cache = {}


def symbols(library):
    if library.name not in _symbol_cache:
        undefined, defined = set(), set()
        if library.archive and library.archive.exists():
            out = subprocess.run(["nm", "--format=posix", str(library.archive)], capture_output=True,
                                 text=True, check=True).stdout
            for line in out.splitlines():
                parts = line.split()
                if len(parts) < 2 or line.endswith(":"):
                    continue
                if parts[1] in ("U", "w"):
                    undefined.add(parts[0])
                elif parts[1] in ("T", "D", "B", "R", "V", "W"):
                    defined.add(parts[0])
        else:
            sys.exit(f"layers: {library.name} is not built ({library.archive}); build the folder first")
        _symbol_cache[library.name] = (undefined - defined, defined)
    return _symbol_cache[library.name]


def undefined_symbols(library):
    return symbols(library)[0]


def defined_symbols(library):
    return symbols(library)[1]


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout
    return out.splitlines() or names


# ---- Main ----


def tracked_files(*patterns):
    """The files git tracks that match the patterns, less the tests', benchmarks' and fuzzers'."""
    listed = subprocess.run(["git", "ls-files", *patterns], cwd=ROOT, capture_output=True, text=True,
                            check=True).stdout.split()
    return [path for path in listed if not path.startswith(OUTSIDE) and (ROOT / path).is_file()]


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "default").resolve()
    libraries = engine_libraries(build)
    calls = declared_calls()
    deps = declared_dependencies(calls)
    ownership = Ownership(libraries, calls)
    files = tracked_files("*.h", "*.cpp", "*.c")
    files_of = collections.defaultdict(list)
    for path in files:
        owner = ownership.of(path)
        if owner in libraries:
            files_of[owner].append(path)

    with concurrent.futures.ThreadPoolExecutor(8) as pool:  # nm of every archive at once
        list(pool.map(symbols, libraries.values()))
    problems = []
    check_scripting_runtime(libraries, files_of, problems)
    check_dependencies(libraries, deps, ownership, files_of, build, problems)
    check_named_values(files, tracked_files("*.bindings"), problems)
    check_library_map(libraries, problems)
    check_batch_exceptions(problems)
    for problem in problems:
        print(problem)
    if problems:
        print(f"layers: {len(problems)} finding(s) (tools/check_layers.py says what each rule asks)")
        return 1
    print(f"layers: {len(libraries)} libraries, {len(files)} files: no finding")
    return 0


if __name__ == "__main__":
    sys.exit(main())
