#include "ContentError.h"

#include "LoadProblem.h"

#include <cstdio>
#include <vector>

namespace {

const char* const prefix = "quorin: content error: ";
// Lines kept for ContentError::text; one broken element can bring a dozen
// reports, and a message box taller than the screen helps no one.
const int keptLines = 10;

std::string firstMessage;
std::vector<std::string> lines;
int reports = 0;

bool isUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Messages are UTF-8 (stderr, the player's message box). What they quote
// of the content (names of files and ships) is in the game's character
// set, ISO 8859-1: a message that is not UTF-8 as a whole is taken as
// such and converted.
std::string inUtf8(const std::string& text)
{
    if (isUtf8(text))
        return text;
    std::string utf8;
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

} // namespace

void ContentError::report(const std::string& what)
{
    // The reader's own reason for the file this is about, when it gave one.
    const std::string why = LoadProblem::take();
    const std::string message = inUtf8(why.empty() ? what : what + ": " + why);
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
