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
// more than a share of the due energy (residualShare_: a thousandth, a
// hundredth for a sound card's output), or more than a couple of steps of
// the 16-bit scale on average (quiet steps).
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

bool HeardSounds::playAlone(SoundMixer& mixer, const std::string& name) const
{
    // As the game's layer plays it: modules repeat.
    const Sound& sound = sounds_.at(name);
    const long size = static_cast<long>(sound.bytes.size());
    SoundTrack* track = sound.module ? mixer.loadModule(sound.bytes.data(), size, true)
                                     : mixer.openStream(sound.bytes.data(), size);
    return track && mixer.play(track);
}

std::vector<short> HeardSounds::render(const std::string& name, long frames) const
{
    std::vector<short>& cached = rendered_[name];
    if (static_cast<long>(cached.size() / 2) >= frames)
        return std::vector<short>(cached.begin(), cached.begin() + frames * 2);
    std::vector<short> out(static_cast<size_t>(frames) * 2, 0);
    SoundMixer mixer(kRate);
    if (!playAlone(mixer, name))
        return out;
    // Mixed a game frame at a time, from the sound's first frame that is
    // not silence when the mix heard is without its silences.
    std::vector<short> step(static_cast<size_t>(framesPerStep_) * 2);
    bool sounding = !fromFirstSound_;
    long written = 0;
    for (long mixed = 0; written < frames && mixed < frames + 10L * kRate; mixed += framesPerStep_) {
        mixer.mix(step.data(), framesPerStep_);
        int from = 0;
        while (!sounding && from < framesPerStep_ && step[from * 2] == 0 && step[from * 2 + 1] == 0)
            ++from;
        sounding = sounding || from < framesPerStep_;
        for (int i = from; i < framesPerStep_ && written < frames; ++i, ++written) {
            out[static_cast<size_t>(written) * 2] = step[static_cast<size_t>(i) * 2];
            out[static_cast<size_t>(written) * 2 + 1] = step[static_cast<size_t>(i) * 2 + 1];
        }
    }
    cached = out;
    return out;
}

long HeardSounds::leadingSilence(const std::string& name) const
{
    SoundMixer mixer(kRate);
    if (!playAlone(mixer, name))
        return 0;
    std::vector<short> step(static_cast<size_t>(framesPerStep_) * 2);
    long silent = 0;
    for (int steps = 0; steps < kRate / framesPerStep_; ++steps) {
        mixer.mix(step.data(), framesPerStep_);
        for (int i = 0; i < framesPerStep_; ++i, ++silent)
            if (step[static_cast<size_t>(i) * 2] != 0 || step[static_cast<size_t>(i) * 2 + 1] != 0)
                return silent;
    }
    return silent;
}

std::vector<long> HeardSounds::dueMix(const std::vector<Due>& due) const
{
    std::vector<long> mix(heard_.size(), 0);
    for (const Due& d : due) {
        const std::vector<short> sound = render(d.name, d.end - d.frame);
        for (long i = 0; i < (d.end - d.frame) * 2; ++i)
            mix[static_cast<size_t>(d.frame * 2 + i)] += sound[static_cast<size_t>(i)];
    }
    return mix;
}

HeardSounds::Found HeardSounds::locate(const std::vector<std::string>& names, const char* stops, long from, long to,
                                       long apart, long stopAfter) const
{
    const long total = framesHeard();
    const long window = kRate / 10;
    const long chunk = SoundTrack::kChunk;
    const long reach = apart / chunk * chunk;
    const long stopReach = stopAfter / chunk * chunk;
    // The sounds start (and stop) a whole number of chunks apart where they
    // begin, before the silence they may begin with, which is not rendered
    // when the mix heard is without its silences.
    std::vector<long> lead;
    for (const std::string& name : names)
        lead.push_back(fromFirstSound_ ? leadingSilence(name) : 0);
    const long most = reach + *std::max_element(lead.begin(), lead.end());
    // Each sound from `most` before its start: the sounds after the first
    // may start that much earlier than it.
    std::vector<std::vector<short>> sounds;
    for (const std::string& name : names) {
        std::vector<short> sound(static_cast<size_t>(most) * 2, 0);
        const std::vector<short> own = render(name, window + most);
        sound.insert(sound.end(), own.begin(), own.end());
        sounds.push_back(sound);
    }
    // The sounds these start again or stop are cut where they start: out
    // of every window looked at but the stopping one, which plays on up to
    // its stop.
    std::vector<Due> others;
    std::vector<Due> stopping;
    for (const Due& d : dueSounds()) {
        if (stops && d.name == stops)
            stopping.push_back(d);
        else if (std::find(names.begin(), names.end(), d.name) == names.end())
            others.push_back(d);
    }
    const std::vector<long> othersMix = dueMix(others);
    const std::vector<long> stoppingMix = dueMix(stopping);

    // The offsets tried: of each sound after the first, and of the stop.
    std::vector<std::vector<long>> tries(1, std::vector<long>(names.size() + 1, 0));
    for (size_t n = 1; n <= names.size(); ++n) {
        if (n == names.size() && !stops)
            break;
        std::vector<std::vector<long>> more;
        const long earliest = n == names.size() ? 0 : -reach;
        const long latest = n == names.size() ? stopReach : reach;
        for (const std::vector<long>& t : tries)
            for (long d = earliest; d <= latest; d += chunk) {
                more.push_back(t);
                more.back()[n] = d;
            }
        tries = more;
    }

    const long first = std::max(0L, from);
    const long last = std::min(total - window, to);
    Found found;
    found.starts.assign(names.size(), first);
    double least = -1.0;
    for (long at = first; at <= last; ++at) {
        for (const std::vector<long>& t : tries) {
            // Where the first sound begins, before its silence, and where
            // each rendered sound is then placed relative to `at`.
            const long begins = at - lead[0];
            const long stopAt = stops ? begins + t[names.size()] - at : 0;
            double residual = 0.0;
            for (long i = 0; i < window * 2 && (least < 0.0 || residual < least); ++i) {
                const size_t k = static_cast<size_t>(at * 2 + i);
                double d = heard_[k] - static_cast<double>(othersMix[k]);
                for (size_t n = 0; n < names.size(); ++n)
                    d -= sounds[n][static_cast<size_t>(most * 2 + i - (t[n] + lead[n] - lead[0]) * 2)];
                if (i < stopAt * 2)
                    d -= static_cast<double>(stoppingMix[k]);
                residual += d * d;
            }
            // The first of equally close frames: the same sound heard
            // again later is a later moment's.
            if (least < 0.0 || residual < least) {
                least = residual;
                for (size_t n = 0; n < names.size(); ++n)
                    found.starts[n] = begins + t[n] + lead[n];
                found.stop = stops ? begins + t[names.size()] : -1;
            }
        }
    }
    return found;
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
    const std::vector<long> expected = dueMix(due);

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
            differs = diff > residualShare_ * dueEnergy + kResidualFloor * kResidualFloor * static_cast<double>(n);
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

    // The sounds due, summed, within full scale: nothing is clipped.
    for (int side = 0; side < 2; ++side) {
        long clipped = 0, loudest = 0, loudestAt = 0;
        for (long at = 0; at < total; ++at) {
            const long value = expected[static_cast<size_t>(at * 2 + side)];
            clipped += value != clip(value) ? 1 : 0;
            if (std::labs(value) > loudest) {
                loudest = std::labs(value);
                loudestAt = at;
            }
        }
        if (clipped > 0) {
            std::snprintf(line, sizeof line,
                          "the mix clips on the %s: %ld samples beyond full scale, the loudest %.2f of it %s\n",
                          side == 0 ? "left" : "right", clipped, loudest / 32767.0, momentOf(loudestAt).c_str());
            faults += line;
        }
    }
    if (!faults.empty()) {
        faults += "what is due:\n";
        for (const Due& d : due)
            faults += "  " + d.name + " from " + d.moment + ", " + momentOf(d.frame) + "\n";
    }
    return faults;
}
