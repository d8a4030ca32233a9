#!/usr/bin/env python3
"""Rewrites quorin.zip's content.xml the way other editors and authors write
it, to check that the game reads it as the shipped one.

    python3 tools/rewrite_content.py SHIPPED.zip REWRITTEN.zip

Every member but content.xml is copied as it is. content.xml becomes:
UTF-8 with a byte-order mark and an XML declaration saying so, CRLF line
ends, a comment after every tag (so between every two entries of every list
and before every text), and every text cut in two pieces around a comment,
its second half in a CDATA section. Python's own XML parser must read the
rewritten file as the shipped one (the same elements, attributes and texts,
white space aside), or nothing is written.
"""
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

TAG = re.compile(r"<[^!?][^>]*>")


def split_text(text):
    """A text as a comment and a CDATA section inside it, where it can be."""
    if not text.strip() or "&" in text or "]]>" in text:
        return text
    middle = len(text) // 2
    return text[:middle] + "<!-- inside a text -->" + "<![CDATA[" + text[middle:] + "]]>"


def rewrite(text):
    declaration, body = text.split("?>", 1)
    if not declaration.startswith("<?xml"):
        raise ValueError("content.xml does not start with an XML declaration")
    out = []
    at = 0
    for tag in TAG.finditer(body):
        out.append(split_text(body[at:tag.start()]))
        out.append(tag.group(0) + "<!-- entry -->")
        at = tag.end()
    out.append(body[at:])
    rewritten = '<?xml version="1.0" encoding="UTF-8"?>' + "".join(out)
    return "\ufeff" + rewritten.replace("\r\n", "\n").replace("\n", "\r\n")


def shape(root):
    """Every element's name, attributes and text, white space made one."""
    return [(e.tag, sorted(e.attrib.items()), " ".join("".join(e.itertext()).split()) if len(e) == 0 else
             " ".join((e.text or "").split())) for e in root.iter()]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, target = sys.argv[1:]
    with zipfile.ZipFile(source) as shipped:
        members = [(info, shipped.read(info)) for info in shipped.infolist()]
    names = [info.filename for info, _ in members]
    if "content.xml" not in names:
        sys.exit("%s holds no content.xml" % source)
    original = dict((info.filename, data) for info, data in members)["content.xml"]
    encoding = re.search(rb'encoding="([^"]+)"', original.split(b"?>", 1)[0])
    text = original.decode(encoding.group(1).decode("ascii") if encoding else "utf-8")
    rewritten = rewrite(text).encode("utf-8")
    if shape(ET.fromstring(rewritten)) != shape(ET.fromstring(original)):
        sys.exit("the rewritten content.xml does not read as the shipped one")
    with zipfile.ZipFile(target, "w") as out:
        for info, data in members:
            out.writestr(info, rewritten if info.filename == "content.xml" else data)


if __name__ == "__main__":
    main()
