#include "SoundRefusal.h"

namespace {

// Streams are opened on the game's thread only.
std::string refusal;

} // namespace

void SoundRefusal::say(const std::string& why)
{
    refusal = why;
}

std::string SoundRefusal::take()
{
    std::string why;
    why.swap(refusal);
    return why;
}
