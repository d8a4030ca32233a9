// What the engine and the game's text and list reading make of XML files,
// for tests/game/xml_differential.py: for each file named on the command
// line, "== <file>", then either "refused <line> <column> <why>" or every
// element in document order, one line each: its depth, its name, its
// attributes in order, its text as the game reads it (elementText) and the
// number of its entries (contentEntries), and a line for any text that does
// not know where its characters stand in the file. Texts are printed as UTF-8 with
// '\', line feed, carriage return and tab escaped.
#include "ContentText.h"

#include "DataFile.h"
#include "XmlAttribute.h"
#include "XmlDocument.h"
#include "XmlNode.h"
#include "XmlParser.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

std::string shown(const std::string& latin1)
{
    std::string out;
    for (char c : latin1) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (b < 0x80)
            out += c;
        else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

void print(const XmlNode* element, int depth)
{
    std::string line = std::to_string(depth) + " <" + shown(element->name()) + ">";
    for (int i = 0; i < element->attributeCount(); ++i) {
        const XmlAttribute* attribute = element->attribute(static_cast<unsigned>(i));
        line += " @" + shown(attribute->name()) + "=[" + shown(attribute->value()) + "]";
    }
    line += " text=[" + shown(elementText(element)) + "] entries=" +
            std::to_string(contentEntries(element).size());
    std::printf("%s\n", line.c_str());
    // Every character of a text knows its place in the file.
    for (int i = 0; i < element->childCount(); ++i) {
        const XmlNode* piece = element->child(static_cast<unsigned>(i));
        if (piece->type() != XmlNode::textNode || piece->text().empty())
            continue;
        int first, last, column;
        piece->placeOf(0, first, column);
        piece->placeOf(piece->text().size() - 1, last, column);
        if (first <= 0 || last < first)
            std::printf("a text of <%s> without its places\n", shown(element->name()).c_str());
    }
    for (const XmlNode* entry : contentEntries(element))
        print(entry, depth + 1);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "xml_read: cannot read %s\n", argv[i]);
            return 2;
        }
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        DataFile file(argv[i], bytes.data(), static_cast<int>(bytes.size()));
        std::string problem;
        std::unique_ptr<XmlDocument> document(parseXml(&file, &problem));
        std::printf("== %s\n", argv[i]);
        if (!document) {
            int line = 0;
            int column = 0;
            std::sscanf(problem.c_str(), "line %d, column %d", &line, &column);
            std::printf("refused %d %d %s\n", line, column, problem.c_str());
        } else if (document->root()) {
            print(document->root(), 0);
        }
    }
    return 0;
}
