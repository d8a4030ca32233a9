#include "HeardSounds.h"

#include "SoundMixer.h"
#include "SoundTrack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// How much of a due sound, from its start, tells whether it is heard there:
// a quarter of a second, or more where that part is near silence.
const long kHeardWindow = HeardSounds::kRate / 4;
// A sound heard at this share of its level, on each side, is heard; the
// mix clips where loud sounds meet, which takes a little off.
const double kHeardLeast = 0.9;
const double kHeardMost = 1.1;
// A step of the mix differs from what is due when the difference holds
// more than this share of the due energy, or more than a couple of steps
// of the 16-bit scale on average (quiet steps).
const double kResidualShare = 1e-3;
const double kResidualFloor = 4.0;
// How far, in steps, a sound not heard at its frame is looked for, to say
// where it is heard instead.
const int kSearchSteps = 250;

int clip(long value)
{
    return value > 32767 ? 32767 : value < -32768 ? -32768 : static_cast<int>(value);
}

std::string seconds(long frames)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames) / HeardSounds::kRate);
    return text;
}

} // namespace

bool HeardSounds::addSound(const std::string& name, const std::string& bytes)
{
    Sound sound;
    sound.bytes = bytes;
    SoundMixer mixer(kRate);
    const long size = static_cast<long>(bytes.size());
    sound.module = mixer.loadModule(bytes.data(), size, true) != nullptr;
    if (!sound.module && !mixer.openStream(bytes.data(), size))
        return false;
    sounds_[name] = sound;
    return true;
}

void HeardSounds::start(const std::string& name, long frame, const std::string& moment)
{
    starts_.push_back({name, frame, 0, moment});
}

void HeardSounds::stop(const std::string& name, long frame)
{
    stops_.push_back({name, frame});
}

short* HeardSounds::nextStep(const std::string& moment)
{
    moments_.push_back(moment);
    heard_.resize(heard_.size() + static_cast<size_t>(framesPerStep_) * 2);
    return &heard_[heard_.size() - static_cast<size_t>(framesPerStep_) * 2];
}

std::vector<short> HeardSounds::render(const std::string& name, long frames) const
{
    // As the game's layer plays it: modules repeat, each in steps of a game
    // frame from its start.
    std::vector<short> out(static_cast<size_t>(frames) * 2, 0);
    const Sound& sound = sounds_.at(name);
    SoundMixer mixer(kRate);
    const long size = static_cast<long>(sound.bytes.size());
    SoundTrack* track = sound.module ? mixer.loadModule(sound.bytes.data(), size, true)
                                     : mixer.openStream(sound.bytes.data(), size);
    if (!track || !mixer.play(track))
        return out;
    for (long at = 0; at < frames; at += framesPerStep_)
        mixer.mix(&out[static_cast<size_t>(at) * 2], static_cast<int>(std::min<long>(framesPerStep_, frames - at)));
    return out;
}

std::vector<HeardSounds::Due> HeardSounds::dueSounds() const
{
    std::vector<Due> due = starts_;
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.frame < b.frame; });
    const long total = framesHeard();
    for (size_t i = 0; i < due.size(); ++i) {
        long end = total;
        for (size_t j = i + 1; j < due.size(); ++j) {
            if (due[j].name == due[i].name) {
                end = std::min(end, due[j].frame);
                break;
            }
        }
        for (const auto& stop : stops_)
            if (stop.first == due[i].name && stop.second >= due[i].frame)
                end = std::min(end, stop.second);
        due[i].end = std::max(due[i].frame, end);
    }
    return due;
}

std::string HeardSounds::momentOf(long frame) const
{
    const size_t step = static_cast<size_t>(frame / framesPerStep_);
    return "frame " + std::to_string(frame) + ", " + seconds(frame) + " into the mix" +
           (step < moments_.size() ? ", " + moments_[step] : std::string());
}

std::string HeardSounds::judge() const
{
    const long total = framesHeard();
    const std::vector<Due> due = dueSounds();

    std::map<std::string, std::vector<short>> alone;
    {
        std::map<std::string, long> longest;
        for (const Due& d : due)
            longest[d.name] = std::max(longest[d.name], d.end - d.frame);
        for (const auto& entry : longest)
            alone[entry.first] = render(entry.first, entry.second);
    }
    std::vector<long> expected(heard_.size(), 0);
    for (const Due& d : due) {
        const std::vector<short>& sound = alone[d.name];
        for (long i = 0; i < (d.end - d.frame) * 2; ++i)
            expected[static_cast<size_t>(d.frame * 2 + i)] += sound[static_cast<size_t>(i)];
    }

    std::string faults;
    char line[512];

    // Each due sound heard from its frame: what is heard there, less the
    // other due sounds, against the sound alone, on each side.
    for (const Due& d : due) {
        if (d.frame >= total)
            continue;
        const std::vector<short>& sound = alone[d.name];
        const long length = d.end - d.frame;
        long window = std::min(length, kHeardWindow);
        double fraction[2] = {0.0, 0.0};
        double energy[2] = {0.0, 0.0};
        for (;;) {
            for (int side = 0; side < 2; ++side) {
                double num = 0.0, den = 0.0;
                for (long i = 0; i < window; ++i) {
                    const size_t at = static_cast<size_t>((d.frame + i) * 2 + side);
                    const double own = sound[static_cast<size_t>(i * 2 + side)];
                    num += (heard_[at] - static_cast<double>(expected[at] - own)) * own;
                    den += own * own;
                }
                fraction[side] = den > 0.0 ? num / den : 0.0;
                energy[side] = den;
            }
            const double quiet = 1000.0 * 1000.0 * static_cast<double>(window) / 100.0;
            if ((energy[0] >= quiet && energy[1] >= quiet) || window >= length)
                break;
            window = std::min(length, window * 2);
        }
        if (energy[0] <= 0.0 && energy[1] <= 0.0) {
            faults += d.name + " is silent from its start (" + d.moment + "): nothing to listen for\n";
            continue;
        }
        const bool heard = fraction[0] >= kHeardLeast && fraction[0] <= kHeardMost && fraction[1] >= kHeardLeast &&
                           fraction[1] <= kHeardMost;
        if (heard)
            continue;
        std::snprintf(line, sizeof line, "%s, due from %s (%s), is not heard from there: %.0f%% of it on the left, %.0f%% on the right",
                      d.name.c_str(), d.moment.c_str(), momentOf(d.frame).c_str(), fraction[0] * 100.0,
                      fraction[1] * 100.0);
        faults += line;
        // Where it is heard instead, if near: the mix against the sound
        // alone, a step at a time.
        long nearest = 0;
        for (int k = 1; k <= kSearchSteps && !nearest; ++k) {
            for (int sign = -1; sign <= 1 && !nearest; sign += 2) {
                const long at = d.frame + sign * k * static_cast<long>(framesPerStep_);
                if (at < 0 || at + window > total)
                    continue;
                double num = 0.0, den = 0.0;
                for (long i = 0; i < window * 2; ++i) {
                    const double own = sound[static_cast<size_t>(i)];
                    num += heard_[static_cast<size_t>(at * 2 + i)] * own;
                    den += own * own;
                }
                if (den > 0.0 && std::fabs(num / den - 1.0) < 0.2)
                    nearest = at - d.frame;
            }
        }
        if (nearest)
            faults += "; it is heard from " + std::to_string(std::labs(nearest)) + " frames (" +
                      seconds(std::labs(nearest)) + ") " + (nearest < 0 ? "earlier" : "later") + ", " +
                      momentOf(d.frame + nearest);
        faults += "\n";
    }

    // Nothing heard but what is due: the mix, a step at a time, against
    // the due sounds summed and clipped.
    int reported = 0;
    long runStart = -1;
    double runDiff = 0.0, runDue = 0.0;
    const long step = framesPerStep_;
    for (long at = 0; at <= total; at += step) {
        bool differs = false;
        double diff = 0.0, dueEnergy = 0.0;
        if (at < total) {
            const long n = std::min(step, total - at) * 2;
            for (long i = 0; i < n; ++i) {
                const size_t k = static_cast<size_t>(at * 2 + i);
                const double want = clip(expected[k]);
                diff += (heard_[k] - want) * (heard_[k] - want);
                dueEnergy += want * want;
            }
            differs = diff > kResidualShare * dueEnergy + kResidualFloor * kResidualFloor * static_cast<double>(n);
        }
        if (differs) {
            if (runStart < 0) {
                runStart = at;
                runDiff = runDue = 0.0;
            }
            runDiff += diff;
            runDue += dueEnergy;
            continue;
        }
        if (runStart >= 0) {
            if (reported++ < 6) {
                const double n = static_cast<double>(at - runStart) * 2.0;
                std::snprintf(line, sizeof line,
                              "the mix differs from what is due from %s to %s (%s long): rms %.0f of difference "
                              "against rms %.0f due\n",
                              momentOf(runStart).c_str(), momentOf(at - 1).c_str(), seconds(at - runStart).c_str(),
                              std::sqrt(runDiff / n), std::sqrt(runDue / n));
                faults += line;
            }
            runStart = -1;
        }
    }
    if (reported > 6)
        faults += "(and " + std::to_string(reported - 6) + " more stretches)\n";
    if (!faults.empty()) {
        faults += "what is due:\n";
        for (const Due& d : due)
            faults += "  " + d.name + " from " + d.moment + ", " + momentOf(d.frame) + "\n";
    }
    return faults;
}
