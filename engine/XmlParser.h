#ifndef QUORIN_XMLPARSER_H
#define QUORIN_XMLPARSER_H

#include <cstddef>
#include "XmlScanner.h"

#include <string>
#include <vector>

class DataFile;
class XmlDocument;
class XmlNode;
class TiXmlNode;
struct XmlTextPlace;

class XmlParser {
public:
    virtual ~XmlParser();
    // A new document owned by the caller, or null.
    virtual XmlDocument* parse(const DataFile* file) = 0;
};

// Parses with TinyXML and copies the result into the engine's own nodes.
// Only the first top-level element reaches the tree.
class TinyXmlParser : public XmlParser {
public:
    ~TinyXmlParser() override;
    // Null for a null file and for text that is refused: not well-formed,
    // in an encoding not read (see XmlInput), or with a character that
    // ISO 8859-1 lacks in a name, a value or a text (see XmlScanner).
    // problem() then says where and why; nothing is printed, the caller
    // tells the player. Text holding no element at all gives a document
    // with a null root.
    //
    // Every name, attribute value and text of the tree is ISO 8859-1, one
    // byte a character, whatever the file's encoding; a text node keeps its
    // white space as written and knows where its characters stand in the
    // file (XmlNode::placeOf).
    XmlDocument* parse(const DataFile* file) override;
    XmlNode* convertNode(const TiXmlNode* node);
    // "line 41, column 15: undefined entity \"&eacute;\"", or empty.
    const std::string& problem() const { return problem_; }

private:
    XmlDocument* refuse(const std::string& problem);

    // The scanner's reading of the text nodes being converted, in order.
    const std::vector<XmlScanner::ScannedText>* texts_ = nullptr;
    size_t nextText_ = 0;
    std::string problem_;
};

XmlParser* createTinyXmlParser();

// The caller keeps the file and owns the document. A refused text gives
// null, with the parser's problem() in *problem when it is given.
XmlDocument* parseXml(const DataFile* file, std::string* problem = nullptr);
// Null when the path cannot be read (*problem then empty) or is refused.
XmlDocument* parseXmlFile(const std::string& path, std::string* problem = nullptr);

#endif
