#ifndef QUORIN_CONTENT_ERROR_H
#define QUORIN_CONTENT_ERROR_H

#include <string>

// Missing or malformed content. A loader that finds something missing calls
// ContentError::report, which prints "quorin: content error: <what>" on
// stderr (followed by ": <why>" when the reader of the file said why it
// refused it, LoadProblem; in UTF-8, whatever it quotes of the content)
// and marks the content as failed; the loader then returns null or an
// empty result. The game checks ContentError::raised after every load step
// and, when it is set, stops cleanly: no scene, Device::requestQuit, every
// object released by onShutdown, and a failure exit status from the program.
class ContentError {
public:
    static void report(const std::string& what);
    static bool raised();
    // The first message reported since the last clear.
    static const std::string& first();
    static int count();
    // Every report since the last clear as printed on stderr, one line each
    // without the "quorin: content error: " the title of the player's
    // message says, for a player who has no console. Bounded: past the
    // first lines it only says how many more there were.
    static std::string text();
    // Forgets earlier reports and any reason waiting (a new content load
    // starts clean).
    static void clear();
};

#endif
