#!/usr/bin/env python3
"""content.xml as authors may write it, read by the engine and by Python's
XML reader (expat, through xml.etree) as the oracle.

    xml_differential.py <xml_read program> <content.xml> [--keep DIR]

From the shipped content.xml the script makes a few hundred variants that
mean the same to XML, or that XML refuses, each built from the productions
of the XML 1.0 document (the tables below): every predefined entity and
character reference form, in texts and in attribute values; every kind of
white space (production S) in and around texts and tags; LF, CRLF and CR
line ends; comments, CDATA sections and processing instructions in every
place; each encoding the game reads; and malformed texts, each fault placed
after characters of several bytes on its line. xml_read (tests/game/XmlRead.cpp)
prints what the engine and the game's text and list reading make of each;
the oracle's tree is printed the same way. Each variant must give the same
elements, attributes, texts and entries as the oracle, or be refused where
the oracle refuses: on the line it gives, and for the faults that both
readers place on one character, at its column.

Left out, as the engine reads them on purpose otherwise: characters past
ISO 8859-1 in names, values and texts (the game's texts are ISO 8859-1: they
are refused, the oracle takes them), undeclared text that is not UTF-8 (read
as ISO 8859-1), the bytes 0x80-0x9F under an ISO 8859-1 label (read as
windows-1252), a second top-level element, an XML declaration that is not
the first thing in the file, and a document type declaration with an
internal subset (refused: its entities would go unread).
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Production S [3].
WHITE_SPACE = [" ", "\t", "\n", "\r"]

# Production EntityRef [68] for the five predefined entities (section 4.6).
PREDEFINED = {"amp": "&", "lt": "<", "gt": ">", "quot": '"', "apos": "'"}

# Production CharRef [66]: decimal, decimal with leading zeros, hexadecimal
# with lower- and upper-case digits.
def char_refs(code):
    return [f"&#{code};", f"&#000{code};", f"&#x{code:x};", f"&#x{code:X};", f"&#x00{code:x};"]

# Characters referred to: letters, the markup characters, the white space
# kinds, a no-break space (not XML white space) and letters past ASCII.
REFERRED = [0x41, 0x7A, 0x3C, 0x26, 0x22, 0x27, 0x3E, 0x20, 0x09, 0x0A, 0x0D, 0xA0, 0xE9, 0xCA, 0xFF]

# Comments [15], CDATA sections [18]-[21] and processing instructions [16].
COMMENTS = ["<!-- note -->", "<!---->", "<!-- a - b -->", "<!-- <x> & ]]> ?> -->", "<!--\n-->"]
CDATA = ["<![CDATA[ab]]>", "<![CDATA[]]>", "<![CDATA[<&>?>--]]>", "<![CDATA[a]]b]>c]]>", "<![CDATA[ x\n y ]]>"]
INSTRUCTIONS = ["<?pi?>", "<?pi data?>", "<?pi > &bad; ?>", "<?pi a?b>c?>", "<?pi\n<x>?>",
                "<?xml-stylesheet href='a>b' version=\"1\"?>", "<?xml-x version=\"?>x\"?>"]

ENCODINGS = ["UTF-8", "ISO-8859-1", "windows-1252", "US-ASCII"]

# Malformed texts: what is put in place of a text, and whether the oracle
# and the engine both place the fault on one character (its column is then
# compared too).
MALFORMED = [
    ("undefined entity", "a &bad; b", True),
    ("'&' starting no reference", "a & b", False),
    ("'&' before a name without ';'", "a &amp b", False),
    ("reference without digits", "a &#; b", False),
    ("hexadecimal reference without digits", "a &#x; b", False),
    ("upper-case X in a reference", "a &#X41; b", False),
    ("reference without ';'", "a &#65 b", False),
    ("reference to U+0000", "a &#0; b", True),
    ("reference to a surrogate", "a &#xD800; b", True),
    ("reference past Unicode", "a &#x110000; b", True),
    ("']]>' in a text", "a ]]> b", False),
    ("'<' starting no tag", "a < b", False),
    ("'<' before a digit", "a <1b/> c", False),
    ("'--' in a comment", "a <!-- b -- c --> d", False),
    ("'--->' ending a comment", "a <!-- b ---> c", False),
    ("unknown '<!' markup", "a <!FOO b> c", False),
    ("instruction without a name", "a <? b?> c", False),
    ("mismatched end tag", "a <b>c</d> e", False),
    ("end tag of another element", "a </gameName2> b", False),
    ("unclosed element inside", "a <b>c", False),
    ("attribute without a value", 'a <b c/> d', False),
    ("unquoted attribute value", "a <b c=d/> e", False),
    ("'<' in an attribute value", 'a <b c="<"/> d', False),
    ("attribute given twice", 'a <b c="1" c="2"/> d', False),
    ("attributes without space", 'a <b c="1"d="2"/> e', False),
    ("unterminated attribute value", 'a <b c="1/> d', False),
    ("control character", "a \x01 b", True),
    ("DEL is allowed, form feed is not", "a \x7f \x0c b", True),
]
# Faults of the whole file, at its end or outside the root element.
MALFORMED_FILE = [
    ("text after the root element", lambda d: d + "trailing"),
    ("text before the root element", lambda d: d.replace("<content>", "x\n<content>", 1)),
    ("CDATA section after the root element", lambda d: d + "<![CDATA[x]]>"),
    ("end tag after the root element", lambda d: d + "</content>"),
    ("unclosed root element", lambda d: d[: d.rindex("</content>")]),
    ("unterminated comment", lambda d: d + "<!-- open"),
    ("unterminated instruction", lambda d: d + "<?pi open"),
    ("unterminated CDATA section", lambda d: d.replace("</instructions>", "<![CDATA[ open </instructions>", 1)),
    ("unclosed line element", lambda d: d.replace("<line>Chaque chute fait perdre une vie.</line>",
                                                  "<line>Chaque chute fait perdre une vie.", 1)),
]


def declaration(encoding):
    return f'<?xml version="1.0" encoding="{encoding}"?>'


def encoded(document, encoding, line_end="\n", mark=False, declared=True):
    """The document (a str without declaration) as the bytes of a file."""
    text = (declaration(encoding) + "\n" if declared else "") + document
    text = text.replace("\r\n", "\x00").replace("\n", line_end).replace("\x00", "\r\n")
    codec = {"UTF-8": "utf-8", "ISO-8859-1": "latin-1", "windows-1252": "cp1252", "US-ASCII": "ascii"}[encoding]
    if codec == "ascii":
        text = "".join(c if ord(c) < 0x80 else f"&#{ord(c)};" for c in text)
    return (b"\xef\xbb\xbf" if mark else b"") + text.encode(codec)


def in_text(document, text):
    """The document with the game's title replaced by `text`."""
    return document.replace("<gameName>QUORIN</gameName>", f"<gameName>{text}</gameName>", 1)


def variants(base):
    """(name, bytes, compare column) for every variant."""
    out = []

    def add(name, data, column=True):
        out.append((name, data, column))

    # Entities and character references, in a text and in an attribute value.
    references = [f"&{name};" for name in PREDEFINED]
    for code in REFERRED:
        references += char_refs(code)
    for ref in references:
        add(f"{ref} in a text", encoded(in_text(base, f"QU{ref}ORIN"), "UTF-8"))
        quote = "'" if "quot" in ref or ref in char_refs(0x22) else '"'
        add(f"{ref} in a value",
            encoded(base.replace('<ships count="3">', f"<ships count={quote}3{ref}x{quote}>", 1), "ISO-8859-1"))
    add("quotes inside the other quotes",
        encoded(base.replace('<ships count="3">', "<ships count='3\"' note=\"'\">", 1), "UTF-8"))
    add("markup characters in values",
        encoded(base.replace('<ships count="3">', "<ships count=\"3>\" a='/>' b=\"?>--]]>\">", 1), "UTF-8"))

    # White space: around and inside texts, inside tags, in values.
    for space in WHITE_SPACE + [" \t\r\n", "\r\n\r\n"]:
        label = repr(space)
        add(f"{label} around a text", encoded(in_text(base, f"{space}QUORIN{space}"), "UTF-8"))
        add(f"{label} inside a text", encoded(in_text(base, f"QU{space}{space}ORIN"), "ISO-8859-1"))
        add(f"{label} inside an entry", encoded(base.replace(
            "<item>Un joueur</item>", f"<item>{space}Un{space}joueur{space}</item>", 1), "UTF-8"))
        add(f"{label} inside tags", encoded(base.replace(
            '<ships count="3">', f"<ships{space}count{space}={space}\"3\"{space}>", 1).replace(
            "</ships>", f"</ships{space}>", 1).replace("<line/>", f"<line{space}/>", 1), "UTF-8"))
        add(f"{label} in a value", encoded(base.replace(
            '<ships count="3">', f'<ships count="{space}3{space}" note="a{space}b">', 1), "UTF-8"))
        add(f"{label} between entries", encoded(base.replace(
            "</item>\n", f"</item>{space}", 2), "UTF-8"))
        # Alone between two pieces of markup, white space is still text.
        add(f"{label} between CDATA sections", encoded(in_text(
            base, f"<![CDATA[QU]]>{space}<![CDATA[ORIN]]>"), "UTF-8"))
        add(f"{label} around a comment in a text", encoded(in_text(
            base, f"QU<!-- c -->{space}<?pi x?>{space}ORIN"), "ISO-8859-1"))
    for ref in char_refs(0x20) + char_refs(0x09):
        add(f"{ref} alone between CDATA sections", encoded(in_text(
            base, f"<![CDATA[QU]]>{ref}<![CDATA[ORIN]]>"), "UTF-8"))
    add("no-break space in a text", encoded(in_text(base, "QU\u00a0ORIN\u00a0"), "UTF-8"))

    # Line ends, in each encoding.
    for encoding in ENCODINGS:
        for line_end in ["\n", "\r\n", "\r"]:
            add(f"{encoding} with {line_end!r} line ends",
                encoded(in_text(base, "Pr\u00e9parez-vous\n\u00e0 \u00abd\u00e9coller\u00bb"), encoding, line_end))

    # Comments, CDATA sections and instructions in every place.
    places = {
        "before the root": lambda d, x: d.replace("<content>", x + "\n<content>", 1),
        "after the root": lambda d, x: d + x + "\n",
        "between entries": lambda d, x: d.replace("<item>Deux", x + "<item>Deux", 1),
        "inside a text": lambda d, x: in_text(d, f"QUO{x}RIN"),
        "at a text's start": lambda d, x: in_text(d, f"{x}QUORIN"),
        "at a text's end": lambda d, x: in_text(d, f"QUORIN {x}"),
        "in an empty entry": lambda d, x: d.replace("<line/>", f"<line>{x}</line>", 1),
        "before the first child": lambda d, x: d.replace("<common>", "<common>" + x, 1),
    }
    for construct in COMMENTS + CDATA + INSTRUCTIONS:
        for place, put in places.items():
            if construct in CDATA and place in ("before the root", "after the root"):
                continue
            # (One leaves text outside the root, where the readers stop at
            # different characters of it.)
            add(f"{construct!r} {place}", encoded(put(base, construct), "UTF-8"), False)
    # The same in the other encodings, with letters past ASCII in a comment.
    for encoding in ENCODINGS:
        add(f"everything at once in {encoding}", encoded(in_text(
            base, "Pr<!-- \u00e9t\u00e9 -->\u00e9<![CDATA[pa]]>rez<?pi x?> &amp; &#233;"), encoding))
    add("characters past ISO 8859-1 in a comment",
        encoded(base.replace("<common>", "<common><!-- \u20ac \u65e5\u672c \U0001f600 -->", 1), "UTF-8"))

    # Encodings told apart by a byte-order mark or by nothing.
    add("UTF-8 with a mark and a declaration", encoded(base, "UTF-8", mark=True))
    add("UTF-8 with a mark alone", encoded(base, "UTF-8", mark=True, declared=False))
    add("UTF-8 undeclared", encoded(base, "UTF-8", declared=False))

    # Malformed texts, after characters of several bytes on their line.
    for name, fault, column in MALFORMED:
        for encoding in ["UTF-8", "ISO-8859-1"]:
            for line_end in ["\n", "\r\n", "\r"]:
                text = "\u00e9t\u00e9<!-- \u00e0 -->" + fault
                if encoding == "UTF-8":
                    text = "\u00e9t\u00e9<!-- \u20ac\U0001f600 -->" + fault
                add(f"{name} ({encoding}, {line_end!r})", encoded(in_text(base, text), encoding, line_end), column)
    for name, fault in MALFORMED_FILE:
        add(name, encoded(fault(base), "UTF-8"), False)
        add(f"{name} (CRLF)", encoded(fault(base), "ISO-8859-1", "\r\n"), False)
        # (A text ending in a lone CR: the oracle places its end before it,
        # as a LF may still follow.)
        add(f"{name} (CR)", encoded(fault(base).rstrip("\n"), "UTF-8", "\r"), False)
    add("a byte that is not UTF-8",
        encoded(in_text(base, "\u00e9t\u00e9 X"), "UTF-8").replace(b" X", b" \xe9X"), True)
    add("a byte past US-ASCII", encoded(base, "US-ASCII").replace(b">QUORIN<", b">QU\xc9RIN<"), True)
    return out


def condensed(text):
    return " ".join(piece for piece in re.split("[ \t\n\r]+", text) if piece)


def shown(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


def oracle(data):
    """The oracle's reading, printed as xml_read prints the engine's."""
    try:
        root = ET.fromstring(data)
    except ET.ParseError as error:
        line, column = error.position
        return ("refused", line, column + 1, str(error))
    lines = []

    def walk(element, depth):
        text = (element.text or "") + "".join(child.tail or "" for child in element)
        values = "".join(f" @{name}=[{shown(value)}]" for name, value in element.attrib.items())
        lines.append(f"{depth} <{element.tag}>{values} text=[{shown(condensed(text))}] entries={len(element)}")
        for child in element:
            walk(child, depth + 1)

    walk(root, 0)
    return ("read", "\n".join(lines))


def engine(program, paths):
    result = subprocess.run([program] + paths, capture_output=True, check=True)
    readings = {}
    current = None
    for line in result.stdout.decode("utf-8").split("\n"):
        if line.startswith("== "):
            current = line[3:]
            readings[current] = []
        elif current is not None and line:
            readings[current].append(line)
    out = {}
    for path, lines in readings.items():
        if lines and lines[0].startswith("refused "):
            _, line, column, why = lines[0].split(" ", 3)
            out[path] = ("refused", int(line), int(column), why)
        else:
            out[path] = ("read", "\n".join(lines))
    return out


def main():
    program, content = sys.argv[1], sys.argv[2]
    keep = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--keep" else None
    with open(content, "rb") as f:
        raw = f.read()
    assert raw.startswith(declaration("ISO-8859-1").encode()), "content.xml is expected in ISO 8859-1"
    base = raw.decode("latin-1").split("\n", 1)[1].replace("\r\n", "\n")

    cases = variants(base)
    directory = keep or tempfile.mkdtemp(prefix="xml_differential_")
    os.makedirs(directory, exist_ok=True)
    paths = []
    for index, (name, data, _) in enumerate(cases):
        path = os.path.join(directory, f"variant{index:03}.xml")
        with open(path, "wb") as f:
            f.write(data)
        paths.append(path)
    read = engine(program, paths)

    failures = []
    refused = 0
    for (name, data, column), path in zip(cases, paths):
        expected = oracle(data)
        got = read.get(path)
        if expected[0] == "refused":
            refused += 1
            if got is None or got[0] != "refused":
                failures.append(f"{name} ({path}): the oracle refuses it at line {expected[1]} ({expected[3]}), "
                                "the engine reads it")
            elif got[1] != expected[1] or (column and got[2] != expected[2]):
                failures.append(f"{name} ({path}): refused at line {got[1]}, column {got[2]} ({got[3]}); "
                                f"the oracle says line {expected[1]}, column {expected[2]} ({expected[3]})")
        elif got is None or got[0] != "read":
            failures.append(f"{name} ({path}): the oracle reads it, the engine refuses it: {got[3] if got else '?'}")
        elif got[1] != expected[1]:
            ours = got[1].split("\n")
            theirs = expected[1].split("\n")
            first = next((i for i in range(max(len(ours), len(theirs)))
                          if i >= len(ours) or i >= len(theirs) or ours[i] != theirs[i]), 0)
            failures.append(f"{name} ({path}): the engine reads\n    {ours[first] if first < len(ours) else '(nothing)'}\n"
                            f"  the oracle reads\n    {theirs[first] if first < len(theirs) else '(nothing)'}")
    if not keep:
        for path in paths:
            os.remove(path)
        os.rmdir(directory)
    print(f"{len(cases)} variants, {refused} refused by the oracle, {len(failures)} read otherwise by the engine")
    for failure in failures:
        print("  " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
