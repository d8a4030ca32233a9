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

class SoundMixer;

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
    // Or the whole of it at once, as a sound card's output took it, without
    // its silences: each sound is then rendered from its first frame that
    // is not silence, and what is heard may differ from what is due by a
    // hundredth of its energy (the card's pieces may slip a few frames
    // where they are joined).
    void setHeardWithoutSilences(std::vector<short> frames)
    {
        heard_ = std::move(frames);
        fromFirstSound_ = true;
        residualShare_ = 1e-2;
    }
    long framesHeard() const { return static_cast<long>(heard_.size() / 2); }

    // Where the named sounds, started in one game frame (and stopping
    // another there), are heard first from frame `from` to `to`: where what
    // is heard, less the other sounds due, is closest to them. A sound
    // card's output takes the mix a piece at a time as the game goes on,
    // so the sounds after the first may start up to `apart` frames from
    // it, and the stop up to `stopAfter` frames after it, in steps of the
    // mixer's chunk.
    struct Found {
        std::vector<long> starts;  // a frame for each name
        long stop = -1;
    };
    Found locate(const std::vector<std::string>& names, const char* stops, long from, long to, long apart,
                 long stopAfter) const;

    // Empty when every due sound is heard from its very frame, on both
    // sides, nothing else is heard anywhere, and the due sounds together
    // stay within full scale (the mix never clips); else what is wrong, a
    // line each.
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

    // The sound started on a mixer of its own; false when it cannot be.
    bool playAlone(SoundMixer& mixer, const std::string& name) const;
    // The sound alone from its beginning, frames long (interleaved, zeros
    // after its end).
    std::vector<short> render(const std::string& name, long frames) const;
    // Frames of silence the sound begins with.
    long leadingSilence(const std::string& name) const;
    std::vector<Due> dueSounds() const;
    // The due sounds summed, unclipped (interleaved, as long as the mix).
    std::vector<long> dueMix(const std::vector<Due>& due) const;
    std::string momentOf(long frame) const;

    int framesPerStep_;
    std::map<std::string, Sound> sounds_;
    std::vector<Due> starts_;
    std::vector<std::pair<std::string, long>> stops_;
    std::vector<short> heard_;
    mutable std::map<std::string, std::vector<short>> rendered_;
    bool fromFirstSound_ = false;
    double residualShare_ = 1e-3;
    std::vector<std::string> moments_;
};

#endif
