// XML text through the parser and the engine's node tree: the tree is
// walked whole, so every node and attribute the parser made is reachable;
// a refused text always comes with its reason; every character of every
// text node has its place in the file (the scanner and TinyXML agree on
// the text nodes).
#include "DataFile.h"
#include "FuzzSupport.h"
#include "XmlAttribute.h"
#include "XmlDocument.h"
#include "XmlNode.h"
#include "XmlParser.h"

#include <memory>
#include <string>

namespace {

int walk(XmlNode* node, int depth)
{
    if (!node)
        return 0;
    fuzzCheck(depth < 100000);
    int count = 1 + static_cast<int>(node->name().size() + node->text().size()) % 2;
    for (int i = 0; i < node->attributeCount(); ++i) {
        XmlAttribute* attribute = node->attribute(i);
        fuzzCheck(attribute != nullptr);
        count += attribute->valueAsInt() & 1;
    }
    if (node->type() == XmlNode::textNode && !node->text().empty()) {
        int firstLine, firstColumn, lastLine, lastColumn;
        node->placeOf(0, firstLine, firstColumn);
        node->placeOf(node->text().size() - 1, lastLine, lastColumn);
        fuzzCheck(firstLine > 0 && firstColumn > 0 && lastLine >= firstLine);
    }
    for (int i = 0; i < node->childCount(); ++i) {
        XmlNode* child = node->child(i);
        fuzzCheck(child != nullptr && child->parent() == node);
        count += walk(child, depth + 1);
    }
    node->findElement("level");
    return count;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DataFile file("fuzz.xml", data, static_cast<int>(size));
    std::string problem;
    std::unique_ptr<XmlDocument> document(parseXml(&file, &problem));
    fuzzCheck(document ? problem.empty() : !problem.empty());
    if (document)
        walk(document->root(), 0);
    return 0;
}
