#!/usr/bin/env python3
"""Checks that docs/reference.md names every installed header and every
public name that the headers declare.

A public name is one declared in namespace vesk or vesk::textio, outside any
`detail` namespace: a function (free, or a public member of a public class),
a class, struct or enumeration, a type alias, a variable or constant, and a
macro that an installed header defines. Each must appear in the reference
inside a code span (`...`) as a whole word; each header by its include path
(vesk/textio/channel.hpp). Concepts are constraints of the overloads, not
names a user calls, and are not asked for.

The headers are those on disk under include/vesk, the generated version.hpp,
and those of the installed file sets when the build passes them; a header on
disk that no file set installs is reported too.

Run by CTest (tests/CMakeLists.txt), or by hand from the source root:
    python3 tests/docs/check_reference.py
Exit status 0 when nothing is missing, 1 with one line per missing name.
"""

import argparse
import os
import re
import sys

# The names of the export marks, and attributes, which say nothing of a name.
EXPORT_MARK = re.compile(r"\bVESK_[A-Z0-9_]*_API\b")
TOKEN = re.compile(r"[A-Za-z_][A-Za-z0-9_]*|\d[\w.']*|::|->|\.\.\.|\S")
WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
PUBLIC_NAMESPACES = ("vesk", "vesk::textio")


def strip_source(text):
    """The text without comments, string and character literals and
    preprocessor lines; each removed piece keeps its line breaks, so that
    line numbers stay true. Returns (code, macros), macros as (name, line)."""
    out = []
    macros = []
    i, n = 0, len(text)
    line = 1
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            out.append(c)
            line += 1
            at_line_start = True
            i += 1
            continue
        if at_line_start and c == "#":
            # A directive, with its continuation lines.
            j = i
            while j < n and (text[j] != "\n" or text[j - 1] == "\\"):
                j += 1
            directive = text[i:j]
            m = re.match(r"#\s*define\s+([A-Za-z_]\w*)", directive)
            if m:
                macros.append((m.group(1), line))
            breaks = directive.count("\n")
            out.append("\n" * breaks)
            line += breaks
            i = j
            continue
        if not c.isspace():
            at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            breaks = text.count("\n", i, j)
            out.append(" " + "\n" * breaks)
            line += breaks
            i = j
            continue
        if c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            # A literal; a ' between digits is a digit separator, not a quote.
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out), macros


def remove_decorations(code):
    """Export marks, [[attributes]], __attribute__((...)) and __declspec(...)
    removed, line breaks kept."""
    code = EXPORT_MARK.sub(" ", code)
    code = re.sub(r"\[\[.*?\]\]", " ", code, flags=re.S)
    for word in ("__attribute__", "__declspec"):
        while True:
            start = code.find(word)
            if start < 0:
                break
            j = code.find("(", start)
            depth = 0
            k = j
            while k < len(code):
                if code[k] == "(":
                    depth += 1
                elif code[k] == ")":
                    depth -= 1
                    if depth == 0:
                        break
                k += 1
            code = code[:start] + " " + "\n" * code.count("\n", start, k + 1) + code[k + 1 :]
    return code


def tokenize(code):
    tokens = []
    line = 1
    pos = 0
    for m in TOKEN.finditer(code):
        line += code.count("\n", pos, m.start())
        pos = m.start()
        tokens.append((m.group(0), line))
    return tokens


def skip_template_head(statement):
    """The statement without its leading template <...> heads."""
    while len(statement) >= 2 and statement[0][0] == "template" and statement[1][0] == "<":
        depth = 0
        for k in range(1, len(statement)):
            t = statement[k][0]
            if t == "<":
                depth += 1
            elif t == ">":
                depth -= 1
                if depth == 0:
                    statement = statement[k + 1 :]
                    break
        else:
            return []
    return statement


def join_operators(statement):
    """operator== and its kin as one token, so that its ( is its parameters'."""
    out = []
    k = 0
    while k < len(statement):
        t, line = statement[k]
        if t == "operator":
            k += 1
            name = "operator"
            while k < len(statement) and not (statement[k][0] == "(" and name != "operator"):
                name += statement[k][0]
                k += 1
            out.append((name, line))
            continue
        out.append((t, line))
        k += 1
    return out


class Scope:
    def __init__(self, kind, name="", access="public"):
        self.kind = kind  # "namespace", "class" or "other"
        self.name = name
        self.access = access


def public_names(path, display):
    """(kind, qualified name, line) of each public name the header declares."""
    with open(path, encoding="utf-8") as f:
        code, macros = strip_source(f.read())
    code = remove_decorations(code)
    tokens = tokenize(code)
    found = []
    for name, line in macros:
        if all(name != seen for _, seen, _ in found):
            found.append(("macro", name, line))
    scopes = []

    def where():
        """The public qualified prefix of the current scope, or None when it
        is not public (a detail namespace, a private part, a body)."""
        names = []
        for s in scopes:
            if s.kind == "other" or s.access != "public":
                return None
            if s.kind == "namespace":
                if s.name == "detail" or s.name == "":
                    return None
                names.append(s.name)
            else:
                names.append(s.name)
        namespace = "::".join(s.name for s in scopes if s.kind == "namespace")
        if namespace not in PUBLIC_NAMESPACES:
            return None
        return "::".join(names)

    def enclosing_class():
        return scopes[-1].name if scopes and scopes[-1].kind == "class" else None

    def record(kind, name, line):
        prefix = where()
        if prefix is not None and not name.startswith("operator"):
            found.append((kind, prefix + "::" + name, line))

    def analyse(statement):
        """A statement that ends in ';' at namespace or class level."""
        statement = join_operators(skip_template_head(statement))
        words = [t for t, _ in statement]
        if not words:
            return
        if words[0] in ("public", "private", "protected") and len(words) >= 2 and words[1] == ":":
            scopes[-1].access = words[0]
            statement, words = statement[2:], words[2:]
            if not words:
                return
        head = words[0]
        if head in ("static_assert", "friend", "typedef", "namespace"):
            return
        if head == "using":
            if len(words) >= 3 and words[2] == "=":
                record("type", words[1], statement[1][1])
            return
        if head == "concept":
            return
        if head in ("class", "struct", "union", "enum"):
            # A declaration of a type that is defined elsewhere.
            names = [(w, line) for w, line in statement[1:]
                     if WORD.fullmatch(w) and w not in ("class", "struct")]
            if names:
                record("type", *names[0])
            return
        # Parentheses at depth 0 before any '=': a function's parameters.
        depth = 0
        for k, (t, line) in enumerate(statement):
            if t == "=" and depth == 0:
                break
            if t == "(":
                if depth == 0 and k > 0:
                    name, line = statement[k - 1]
                    if k >= 2 and statement[k - 2][0] == "~":
                        return
                    if name == enclosing_class():
                        return  # a constructor
                    if WORD.fullmatch(name) or name.startswith("operator"):
                        record("function", name, line)
                    return
                depth += 1
            elif t == ")":
                depth -= 1
        # A variable or constant: the word before each declarator's '=',
        # brace initialiser or end. Declarators are split at commas outside
        # brackets; before its '=', a declarator's < > are brackets too.
        pieces = [[]]
        depth = 0
        angle = 0
        for t, line in statement:
            if t in ("(", "["):
                depth += 1
            elif t in (")", "]"):
                depth -= 1
            elif t == "=" and depth == 0:
                angle = -1000  # past the type: a < is a comparison
            elif t == "<" and angle >= 0:
                angle += 1
            elif t == ">" and angle > 0:
                angle -= 1
            if t == "," and depth == 0 and angle <= 0:
                pieces.append([])
                angle = 0
                continue
            pieces[-1].append((t, line))
        for piece in pieces:
            ends = [k for k, (t, _) in enumerate(piece) if t in ("=", "{}", "[")]
            at = ends[0] - 1 if ends else len(piece) - 1
            if at >= 0 and WORD.fullmatch(piece[at][0]):
                record("variable", piece[at][0], piece[at][1])

    statement = []
    k = 0
    while k < len(tokens):
        t, line = tokens[k]
        if t == ";":
            if not scopes or scopes[-1].kind != "other":
                analyse(statement)
            statement = []
        elif t == "{":
            if scopes and scopes[-1].kind == "other":
                scopes.append(Scope("other"))
                k += 1
                continue
            while (len(statement) >= 2 and statement[0][0] in ("public", "private", "protected")
                   and statement[1][0] == ":" and scopes):
                scopes[-1].access = statement[0][0]
                statement = statement[2:]
            core = skip_template_head(statement)
            words = [w for w, _ in core]
            paren = 0
            has_call = False
            has_equals = False
            for w in join_operators(core):
                if w[0] == "(":
                    if paren == 0:
                        has_call = True
                    paren += 1
                elif w[0] == ")":
                    paren -= 1
                elif w[0] == "=" and paren == 0:
                    has_equals = True
            if paren > 0:
                has_call = has_equals = True  # a default argument's {}: skipped below
            if words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"]:
                names = [w for w in words if WORD.fullmatch(w) and w not in ("inline", "namespace")]
                for name in names or [""]:
                    scopes.append(Scope("namespace", name))
                statement = []
            elif words[:1] == ["extern"] and len(words) == 2:
                scopes.append(Scope("namespace", scopes[-1].name if scopes else ""))
                statement = []
            elif words[:1] in (["class"], ["struct"], ["union"]) and not has_call and not has_equals:
                name = next(w for w in words[1:] if WORD.fullmatch(w))
                record("type", name, core[words.index(name)][1])
                scopes.append(Scope("class", name, "private" if words[0] == "class" else "public"))
                statement = []
            elif words[:1] == ["enum"]:
                name = [w for w in words[1:] if WORD.fullmatch(w) and w not in ("class", "struct")]
                if name:
                    record("type", name[0], core[words.index(name[0])][1])
                scopes.append(Scope("other"))
                statement = []
            elif has_call and not has_equals and words[:1] != ["concept"]:
                # A function with its body: the declaration, then the body skipped.
                analyse(statement)
                scopes.append(Scope("other"))
                statement = []
            else:
                # A brace initialiser, or a requires-expression: skipped,
                # the statement goes on after it.
                depth = 0
                while k < len(tokens):
                    if tokens[k][0] == "{":
                        depth += 1
                    elif tokens[k][0] == "}":
                        depth -= 1
                        if depth == 0:
                            break
                    k += 1
                statement.append(("{}", line))
        elif t == "}":
            if scopes:
                scopes.pop()
            statement = []
        else:
            statement.append((t, line))
        k += 1
    return [(kind, name, f"{display}:{line}") for kind, name, line in found]


def code_words(reference):
    """Every word inside a code span of the reference (fenced blocks aside)."""
    words = set()
    paths = set()
    in_fence = False
    text = []
    for line in reference.splitlines():
        if line.lstrip().startswith("```"):
            in_fence = not in_fence
            continue
        if not in_fence:
            text.append(line)
    body = "\n".join(text)
    for m in re.finditer(r"(`+)(.+?)\1", body, flags=re.S):
        span = m.group(2)
        words.update(WORD.findall(span))
        paths.update(re.findall(r"vesk/[\w/]+\.hpp", span))
    return words, paths


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--reference", default=os.path.join(root, "docs", "reference.md"))
    parser.add_argument("--include", default=os.path.join(root, "include"),
                        help="the source include folder")
    parser.add_argument("--version-header", default=os.path.join(root, "cmake", "version.hpp.in"),
                        help="the generated vesk/version.hpp (or its template); empty for none")
    parser.add_argument("--file-set", action="append", default=[],
                        help="BASE_DIRS|FILES of an installed file set, each a ;-list; repeatable")
    args = parser.parse_args()

    # Include path -> file on disk.
    headers = {}
    for folder, _, files in os.walk(os.path.join(args.include, "vesk")):
        for name in files:
            if name.endswith(".hpp"):
                path = os.path.join(folder, name)
                headers[os.path.relpath(path, args.include).replace(os.sep, "/")] = path
    if args.version_header:
        headers.setdefault("vesk/version.hpp", args.version_header)

    problems = []
    installed = set()
    for file_set in args.file_set:
        bases, _, files = file_set.partition("|")
        bases = [b for b in bases.split(";") if b]
        for path in filter(None, files.split(";")):
            base = next((b for b in bases if os.path.commonpath([b, path]) == os.path.normpath(b)),
                        None)
            if base is None:
                problems.append(f"installed header {path} is under none of its BASE_DIRS")
                continue
            include = os.path.relpath(path, base).replace(os.sep, "/")
            installed.add(include)
            headers[include] = path
    if args.file_set:
        for include in sorted(set(headers) - installed):
            problems.append(f"header {include} is on disk but in no installed file set")

    with open(args.reference, encoding="utf-8") as f:
        words, paths = code_words(f.read())
    reference = os.path.relpath(args.reference, root) if args.reference.startswith(root) else args.reference

    names = 0
    distinct = set()
    for include in sorted(headers):
        if include not in paths:
            problems.append(f"header <{include}> is not named in {reference}")
        for kind, name, place in public_names(headers[include], include):
            names += 1
            distinct.add(name)
            if name.split("::")[-1] not in words:
                problems.append(f"{kind} {name} ({place}) is not named in {reference}")

    if problems:
        print(f"{reference} misses {len(problems)} of what the installed headers show:")
        for problem in problems:
            print("  " + problem)
        return 1
    print(f"{reference} names all {len(headers)} installed headers and the {len(distinct)} "
          f"public names of their {names} declarations (functions, types, constants, macros)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
