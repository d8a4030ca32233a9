#ifndef QUORIN_SOUNDREFUSAL_H
#define QUORIN_SOUNDREFUSAL_H

#include <string>

// Why the sound layer refused the last stream it was asked to open, in the
// words of the decoder that read it: kept for the sound manager, which
// names the file with it (the layer's calls answer only with a null).
class SoundRefusal {
public:
    static void say(const std::string& why);
    // The reason (empty when none was given), forgotten.
    static std::string take();
};

#endif
