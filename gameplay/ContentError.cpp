#include "ContentError.h"

#include "LoadProblem.h"
#include "XmlAttribute.h"
#include "XmlNode.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* const prefix = "quorin: content error: ";
// Lines kept for ContentError::text; one broken element can bring a dozen
// reports, and a message box taller than the screen helps no one.
const int keptLines = 10;

std::string firstMessage;
std::vector<std::string> lines;
int reports = 0;

} // namespace

void ContentError::report(const std::string& what)
{
    // The reader's own reason for the file this is about, when it gave one.
    const std::string why = LoadProblem::take();
    const std::string message = why.empty() ? what : what + ": " + why;
    std::fprintf(stderr, "%s%s\n", prefix, message.c_str());
    if (reports == 0)
        firstMessage = message;
    if (reports < keptLines)
        lines.push_back(message);
    ++reports;
}

bool ContentError::raised()
{
    return reports > 0;
}

const std::string& ContentError::first()
{
    return firstMessage;
}

int ContentError::count()
{
    return reports;
}

std::string ContentError::text()
{
    std::string result;
    for (const std::string& line : lines) {
        if (!result.empty())
            result += '\n';
        result += line;
    }
    if (reports > keptLines)
        result += "\n(and " + std::to_string(reports - keptLines) + " more)";
    return result;
}

void ContentError::clear()
{
    LoadProblem::take();
    reports = 0;
    firstMessage.clear();
    lines.clear();
}

XmlNode* contentElement(XmlNode* from, const char* name, const std::string& where)
{
    if (!from)
        return nullptr;
    XmlNode* element = from->findElement(name);
    if (!element)
        ContentError::report("missing element \"" + std::string(name) + "\" in " + where);
    return element;
}

std::string elementText(const XmlNode* element)
{
    std::string value;
    if (!element)
        return value;
    bool space = false;
    for (int i = 0; i < element->childCount(); ++i) {
        const XmlNode* piece = element->child(static_cast<unsigned>(i));
        if (piece->type() != XmlNode::textNode)
            continue;
        for (char c : piece->text()) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                space = !value.empty();
                continue;
            }
            if (space)
                value += ' ';
            space = false;
            value += c;
        }
    }
    return value;
}

std::vector<XmlNode*> contentEntries(const XmlNode* list)
{
    std::vector<XmlNode*> entries;
    for (int i = 0; list && i < list->childCount(); ++i) {
        XmlNode* child = list->child(static_cast<unsigned>(i));
        if (child->type() == XmlNode::elementNode)
            entries.push_back(child);
    }
    return entries;
}

std::string contentText(XmlNode* from, const char* name, const std::string& where)
{
    XmlNode* element = contentElement(from, name, where);
    if (!element)
        return std::string();
    std::string value = elementText(element);
    if (value.empty())
        ContentError::report("element \"" + std::string(name) + "\" in " + where + " has no text");
    return value;
}

float contentFloat(XmlNode* from, const char* name, const std::string& where)
{
    std::string text = contentText(from, name, where);
    return static_cast<float>(std::atof(text.c_str()));
}

int contentInt(XmlNode* from, const char* name, const std::string& where)
{
    std::string text = contentText(from, name, where);
    return std::atoi(text.c_str());
}

int contentAttributeInt(XmlNode* element, const char* attribute, const std::string& where)
{
    if (!element)
        return 0;
    XmlAttribute* found = element->findAttribute(attribute);
    if (!found) {
        ContentError::report("missing attribute \"" + std::string(attribute) + "\" of " + where);
        return 0;
    }
    return found->valueAsInt();
}
