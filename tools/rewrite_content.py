#!/usr/bin/env python3
"""Rewrites quorin.zip's content.xml the ways other editors and authors write
it without changing what it says, to check that the game reads it as the
shipped one.

    python3 tools/rewrite_content.py SHIPPED.zip VARIANT REWRITTEN.zip
    python3 tools/rewrite_content.py --variants

Every member but content.xml is copied as it is. content.xml is written
again from Python's reading of it, in one of the VARIANTS below; each
combines several of the ways an editor may write the same content:

- the encodings the game reads: UTF-8 with a byte-order mark or without,
  with a declaration or without, ISO-8859-1 and windows-1252;
- line ends LF, CRLF or CR, and indentation by tabs, by spaces or none;
- texts on lines of their own and wrapped over several lines (the game
  makes every run of white space in a text one space, none at its ends);
- attributes in single or double quotes, with white space around "=" and
  before the tag's end;
- references for plain characters: decimal and hexadecimal character
  references and the predefined entities (&apos; &quot; &amp; &lt; &gt;);
- comments and CDATA sections everywhere: before and after the root, between
  every two elements, inside every text, a text in pieces of CDATA.

Python's own XML parser must read the rewritten file as the shipped one
(the same elements, attributes and texts, white space in texts made one),
or nothing is written.
"""
import sys
import xml.etree.ElementTree as ET
import zipfile

# Each variant: how its file is encoded and laid out, and how its texts and
# attributes are written.
VARIANTS = {
    # A UTF-8 editor on Windows: byte-order mark, CRLF, four spaces;
    # comments after every tag and inside every text, its second half in
    # CDATA; attributes in single quotes.
    "utf8-bom-crlf-comments": dict(
        encoding="utf-8", bom=True, declaration='<?xml version="1.0" encoding="UTF-8"?>', newline="\r\n",
        indent="    ", text="comment-and-cdata", attribute="single", comments="everywhere"),
    # A UTF-8 file without byte-order mark or declaration, with old Mac CR
    # line ends, tabs, every text wrapped over lines below its tag.
    "utf8-cr-tabs-wrapped": dict(
        encoding="utf-8", bom=False, declaration=None, newline="\r", indent="\t", text="wrapped",
        attribute="spaced", comments="between"),
    # ISO-8859-1 on a single line, every character a reference: decimal and
    # hexadecimal in turn, the predefined entities where they apply.
    "latin1-one-line-references": dict(
        encoding="iso-8859-1", bom=False, declaration='<?xml version="1.0" encoding="ISO-8859-1" standalone="yes"?>',
        newline="", indent="", text="references", attribute="references", comments="none"),
    # windows-1252 (Notepad's "ANSI"), declared in single quotes, LF, two
    # spaces; every text in CDATA sections on lines of their own,
    # comments around the root and before every end tag.
    "windows-1252-cdata": dict(
        encoding="windows-1252", bom=False, declaration="<?xml version='1.0' encoding='windows-1252'?>",
        newline="\n", indent="  ", text="cdata", attribute="double", comments="around-and-before-end"),
}

ENTITIES = {"'": "&apos;", '"': "&quot;", "&": "&amp;", "<": "&lt;", ">": "&gt;"}


def escaped(text):
    return "".join(ENTITIES.get(c, c) if c in "&<>" else c for c in text)


def references(text):
    """Every character as a reference: an entity where one is predefined,
    else decimal and hexadecimal (upper and lower case) character references
    in turn."""
    out = []
    for turn, c in enumerate(text):
        if c in ENTITIES:
            out.append(ENTITIES[c])
        elif turn % 2 == 0:
            out.append("&#%d;" % ord(c))
        else:
            out.append(("&#x%X;" if turn % 4 == 1 else "&#x%x;") % ord(c))
    return "".join(out)


def cdata(text):
    return "<![CDATA[" + text.replace("]]>", "]]]]><![CDATA[>") + "]]>"


class Writer:
    def __init__(self, style):
        self.style = style
        self.lines = []

    def line(self, depth, text):
        self.lines.append(self.style["indent"] * depth + text)

    def attributes(self, element):
        out = ""
        for name, value in element.attrib.items():
            how = self.style["attribute"]
            if how == "single":
                out += " %s='%s'" % (name, escaped(value).replace("'", "&apos;"))
            elif how == "spaced":
                out += "  %s = \"%s\" " % (name, escaped(value).replace('"', "&quot;"))
            elif how == "references":
                out += ' %s="%s"' % (name, references(value))
            else:
                out += ' %s="%s"' % (name, escaped(value).replace('"', "&quot;"))
        return out

    def text(self, depth, text):
        """The leaf's text as lines of its own (none: on the tag's line)."""
        how = self.style["text"]
        words = text.split()
        if how == "comment-and-cdata":
            if not text:
                return None, "<!-- empty -->"
            middle = len(text) // 2
            return None, escaped(text[:middle]) + "<!-- inside a text -->" + cdata(text[middle:])
        if how == "references":
            return None, references(text)
        if how == "wrapped":
            # Two words a line, each line indented below the tag.
            return [escaped(" ".join(words[i:i + 2])) for i in range(0, len(words), 2)], None
        if how == "cdata":
            # A CDATA section of up to three words a line, the white space
            # between two sections alone making the words' space.
            return [cdata(" ".join(words[i:i + 3])) for i in range(0, len(words), 3)], None
        return None, escaped(text)

    def element(self, element, depth):
        comments = self.style["comments"]
        open_tag = "<" + element.tag + self.attributes(element)
        children = list(element)
        if comments in ("everywhere", "between"):
            self.line(depth, "<!-- " + element.tag + " -->")
        if children:
            self.line(depth, open_tag + ">" + ("<!-- entry -->" if comments == "everywhere" else ""))
            for child in children:
                self.element(child, depth + 1)
            if comments == "around-and-before-end":
                self.line(depth + 1, "<!-- the end of " + element.tag + " -->")
            self.line(depth, "</" + element.tag + ">")
            return
        text = element.text or ""
        lines, inline = self.text(depth, text)
        if not text and self.style["text"] != "comment-and-cdata":
            self.line(depth, open_tag + "/>")
            return
        if lines is None:
            end = "<!-- " + element.tag + " -->" if comments == "around-and-before-end" else ""
            self.line(depth, open_tag + ">" + inline + end + "</" + element.tag + ">")
            return
        self.line(depth, open_tag + ">")
        for piece in lines:
            self.line(depth + 1, piece)
        if comments == "around-and-before-end":
            self.line(depth + 1, "<!-- " + element.tag + " -->")
        self.line(depth, "</" + element.tag + ">")


def rewrite(root, style):
    writer = Writer(style)
    if style["declaration"]:
        writer.lines.append(style["declaration"])
    if style["comments"] in ("everywhere", "around-and-before-end"):
        writer.lines.append("<!-- Quorin's content, as another editor writes it -->")
    writer.element(root, 0)
    if style["comments"] in ("everywhere", "around-and-before-end"):
        writer.lines.append("<!-- the end -->")
    text = style["newline"].join(writer.lines) + style["newline"]
    data = text.encode(style["encoding"])
    return (b"\xef\xbb\xbf" if style["bom"] else b"") + data


def shape(root):
    """Every element's name, attributes and text, white space made one."""
    return [(e.tag, sorted(e.attrib.items()), " ".join("".join(e.itertext()).split()) if len(e) == 0 else
             " ".join((e.text or "").split())) for e in root.iter()]


def main():
    if sys.argv[1:] == ["--variants"]:
        print("\n".join(VARIANTS))
        return
    if len(sys.argv) != 4 or sys.argv[2] not in VARIANTS:
        sys.exit(__doc__ + "\nVARIANTS: " + ", ".join(VARIANTS))
    source, variant, target = sys.argv[1:]
    with zipfile.ZipFile(source) as shipped:
        members = [(info, shipped.read(info)) for info in shipped.infolist()]
    original = dict((info.filename, data) for info, data in members).get("content.xml")
    if original is None:
        sys.exit("%s holds no content.xml" % source)
    root = ET.fromstring(original)
    rewritten = rewrite(root, VARIANTS[variant])
    if shape(ET.fromstring(rewritten)) != shape(root):
        sys.exit("the content.xml rewritten as %s does not read as the shipped one" % variant)
    if rewritten == original:
        sys.exit("the content.xml rewritten as %s is the shipped one" % variant)
    with zipfile.ZipFile(target, "w") as out:
        for info, data in members:
            out.writestr(info, rewritten if info.filename == "content.xml" else data)


if __name__ == "__main__":
    main()
