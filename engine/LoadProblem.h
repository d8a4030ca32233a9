#ifndef QUORIN_LOADPROBLEM_H
#define QUORIN_LOADPROBLEM_H

#include <string>

// Why a file was refused. The readers of outside bytes (pictures, sounds,
// meshes, archive members) say here why they refuse a file. By default the
// reason is printed on stderr at once ("<file>: <why>"). While kept (the
// game keeps them while it runs, so that one message names the file and
// its reason), the first reason since the last take waits, unprinted, for
// the message about the file: later ones are its consequences.
class LoadProblem {
public:
    // `file` names what was refused for the printed line ("image
    // menu/sky.png"; empty when `why` names it); `why` is the reason.
    static void say(const std::string& file, const std::string& why);
    // The reason waiting (empty when none), forgotten.
    static std::string take();
    static void keep(bool on);
};

#endif
