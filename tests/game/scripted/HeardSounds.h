#ifndef QUORIN_HEARDSOUNDS_H
#define QUORIN_HEARDSOUNDS_H

// What a scripted game should be heard playing, held against what its sound
// layer put out. Each of the game's sounds is rendered alone, from its own
// file's bytes, by a mixer of its own; the mix that is due is those
// renderings placed at the frames where the game had to start them (and
// cut where it had to stop them or start them again), summed and clipped as
// the sound layer sums them.
//
// Frames here are stereo sample frames of the mix at kRate; the mix is
// taken in steps (one step a game frame), each step with the moment of the
// game it follows, for the messages.
#include <map>
#include <string>
#include <vector>

class HeardSounds {
public:
    static const int kRate = 44100;

    explicit HeardSounds(int framesPerStep) : framesPerStep_(framesPerStep) {}

    // A sound of the game by what it is ("the jump"), from its file's bytes
    // (a music module or a sound file, as the game's sound manager takes
    // them). False when the mixer takes neither.
    bool addSound(const std::string& name, const std::string& bytes);

    // The sound is due to start from its beginning at frame, or to stop
    // there; moment says when that is in the game.
    void start(const std::string& name, long frame, const std::string& moment);
    void stop(const std::string& name, long frame);

    // The mix as heard: a step of framesPerStep frames is appended,
    // following the moment given.
    short* nextStep(const std::string& moment);
    long framesHeard() const { return static_cast<long>(heard_.size() / 2); }
    const std::vector<short>& heard() const { return heard_; }

    // Empty when every due sound is heard from its very frame, on both
    // sides, and nothing else is heard anywhere; else what is wrong, a line
    // each.
    std::string judge() const;

private:
    struct Due {
        std::string name;
        long frame;
        long end;  // exclusive; where it stops, starts again or the mix ends
        std::string moment;
    };
    struct Sound {
        std::string bytes;
        bool module = false;
    };

    // The sound alone from its beginning, frames long (interleaved, zeros
    // after its end).
    std::vector<short> render(const std::string& name, long frames) const;
    std::vector<Due> dueSounds() const;
    std::string momentOf(long frame) const;

    int framesPerStep_;
    std::map<std::string, Sound> sounds_;
    std::vector<Due> starts_;
    std::vector<std::pair<std::string, long>> stops_;
    std::vector<short> heard_;
    std::vector<std::string> moments_;
};

#endif
