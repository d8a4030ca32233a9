#include "ContentError.h"

#include "LoadProblem.h"
#include "XmlText.h"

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

// Messages are UTF-8 (stderr, the player's message box). What they quote
// of the content (names of files and ships) is in the game's character
// set, ISO 8859-1: a message that is not UTF-8 as a whole is taken as
// such and converted.
std::string inUtf8(const std::string& text)
{
    return isUtf8(text) ? text : latin1AsUtf8(text);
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
