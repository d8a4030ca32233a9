/*
 * Prints each refusal reason on stderr at once, without the "file: " prefix when file is empty.
 * While keep(true) is in force it prints nothing and holds only the first reason until take()
 * hands it over.
 */
#include "LoadProblem.h"

#include <cstdio>

namespace {

bool kept = false;
std::string waiting;

} // namespace

void LoadProblem::say(const std::string& file, const std::string& why)
{
    if (!kept && file.empty())
        std::fprintf(stderr, "%s\n", why.c_str());
    else if (!kept)
        std::fprintf(stderr, "%s: %s\n", file.c_str(), why.c_str());
    else if (waiting.empty())
        waiting = why;
}

std::string LoadProblem::take()
{
    std::string why;
    // Swapping leaves waiting empty, so the next say made while kept is stored again instead of
    // being dropped.
    why.swap(waiting);
    return why;
}

void LoadProblem::keep(bool on)
{
    kept = on;
    waiting.clear();
}
