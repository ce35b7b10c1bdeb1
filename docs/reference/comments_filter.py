#!/usr/bin/env python3
"""Doxygen's input filter for the public headers: their own // comments made into the
reference's text, so the headers keep the house's plain comments and the reference says what
they say. Every line stays on its line, so Doxygen's warnings name the header's own lines.

  - the opening comment of a header (what it is for) becomes the file's description;
  - a comment on lines of its own documents the declaration after it (///);
  - a comment above several one-line declarations with no blank line between them documents
    each of them (a member group, whose text Doxygen gives every member: DISTRIBUTE_GROUP_DOC);
  - a comment after a declaration on its line documents that declaration (///<), and so do the
    comment lines that continue it below, starting in the same column;
  - comments in a function's body, after a brace or after a preprocessor line stay plain.

Usage (Doxygen's FILTER_PATTERNS): comments_filter.py HEADER; the text goes to standard output.
"""
import re
import sys

COMMENT_LINE = re.compile(r"^(\s*)//(.*)$")
# Code that ends a declaration, an enumerator, a parameter list or a one-line body, then a comment.
TRAILING = re.compile(r"^(?P<code>.*?[;,)}])(?P<gap>\s+)//(?P<text>.*)$")
# What comes just before a brace that opens a function's body.
BODY_OPENER = re.compile(r"(\)|\bconst|\bnoexcept|\boverride)$")


def code_of(line):
    return line.split("//", 1)[0]


def groups(lines):
    """{first comment line: blank line after the run} for each comment above two or more
    declarations of one line each (no brace, no preprocessor line) that a blank line ends."""
    found = {}
    i = 0
    while i < len(lines):
        if not COMMENT_LINE.match(lines[i]):
            i += 1
            continue
        start = i
        while i < len(lines) and COMMENT_LINE.match(lines[i]):
            i += 1
        end = i
        while end < len(lines) and lines[end].strip() and not COMMENT_LINE.match(lines[end]):
            end += 1
        run = lines[i:end]
        declarations = sum(1 for line in run if code_of(line).rstrip().endswith(";"))
        plain = not any(re.search(r"[{}]", code_of(line)) or line.lstrip().startswith("#")
                        for line in run)
        if declarations >= 2 and plain and end < len(lines) and not lines[end].strip():
            found[start] = end
    return found


def body_braces(line, depth):
    """How the line changes the depth of function bodies: a body opens at a brace after a
    parameter list or a const/noexcept/override; a class, enum or namespace brace is no body."""
    code = code_of(line)
    for brace in re.finditer(r"[{}]", code):
        if brace.group() == "{":
            if depth > 0 or BODY_OPENER.search(code[: brace.start()].rstrip()):
                depth += 1
        elif depth > 0:
            depth -= 1
    return depth


def filter_header(lines):
    out = list(lines)
    i = 0
    while i < len(lines) and COMMENT_LINE.match(lines[i]):
        out[i] = "///" + COMMENT_LINE.match(lines[i]).group(2)
        i += 1
    if i:
        out[i - 1] += " @file"
    group_starts = groups(lines)
    group_end = None
    depth = 0
    trailing_column = None  # where a trailing comment began, which the next line may continue
    for index in range(i, len(lines)):
        line = lines[index]
        comment = COMMENT_LINE.match(line)
        if index == group_end:
            out[index] = "///@}"
            group_end = None
        elif comment and depth == 0:
            if trailing_column is not None and line.index("//") == trailing_column:
                out[index] = line[:trailing_column] + "///<" + comment.group(2)
                continue
            prefix = ""
            if index in group_starts and group_end is None:
                prefix, group_end = "/**@{*/ ", group_starts[index]
            out[index] = comment.group(1) + prefix + "///" + comment.group(2)
        elif depth == 0 and not line.lstrip().startswith("#"):
            trailing = TRAILING.match(line)
            if trailing and not trailing.group("code").lstrip().startswith("}"):
                code, gap = trailing.group("code"), trailing.group("gap")
                out[index] = code + gap + "///<" + trailing.group("text")
                trailing_column = len(code) + len(gap)
                depth = body_braces(line, depth)
                continue
        trailing_column = None
        depth = body_braces(line, depth)
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as header:
        lines = header.read().split("\n")
    sys.stdout.write("\n".join(filter_header(lines)))


if __name__ == "__main__":
    main()
