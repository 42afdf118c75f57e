// Draws the frames as raw 4:2:0 planes and the tone as 16-bit PCM, writes each subtitle track as a WebVTT
// file, then runs ffmpeg over them all (no shell: the arguments go to the program as they are).
#include "ClipWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// Runs the program named by arguments[0] and waits for it. True only when it exits by itself with
// code 0; otherwise *why, which must not be null, says what failed.
bool Run(std::vector<std::string> arguments, std::string* why)
{
    std::vector<char*> argv;
    // The loop must take references: argv keeps pointers into the strings of "arguments", which
    // live until the function returns. Copies would leave the pointers dangling.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and standard error both go to /dev/null, so the program's own messages are
    // lost and *why holds only the short text set below.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        *why = "cannot run " + arguments[0];
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal counts as failed too, not only one with a non-zero exit code.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        *why = arguments[0] + " failed";
        return false;
    }
    return true;
}

// A WebVTT timestamp, hours:minutes:seconds.milliseconds.
std::string Timestamp(int ms)
{
    char text[32];
    // For example 3723004 ms gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 4 ms:
    // "01:02:03.004".
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

// The subtitle track as a WebVTT file's text; false when a cue cannot be written as one.
bool WebVtt(const std::vector<CLIPCUE>& cues, std::string* text, std::string* why)
{
    *text = "WEBVTT\n";
    for (const CLIPCUE& cue : cues)
    {
        // An empty line ends a cue in WebVTT and "-->" marks a timing line, so either inside the
        // text would break the cue apart. The end must lie after the start; equal times are
        // refused.
        if (cue.startMs < 0 || cue.endMs <= cue.startMs || cue.text.empty() ||
            cue.text.find("\n\n") != std::string::npos || cue.text.find("-->") != std::string::npos ||
            cue.text.find('\r') != std::string::npos || cue.text.front() == '\n' || cue.text.back() == '\n')
        {
            *why = "a subtitle cue with no time, no text, an empty line or \"-->\"";
            return false;
        }
        *text += "\n" + Timestamp(cue.startMs) + " --> " + Timestamp(cue.endMs) + "\n";
        // These characters begin or end markup and entities in cue text, so "a<b" is written as
        // "a&lt;b".
        for (char c : cue.text)
            *text += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
        *text += "\n";
    }
    return true;
}
} // namespace

// The checks and the subtitle texts come first, so a refused clip leaves no files behind. The
// intermediate files are named after the output path and removed at the end.
bool WriteClip(const CLIPDESC& clip, const std::string& path, std::string* why)
{
    std::string ignored;
    // The caller may pass null for "why"; the helpers write through it without a check, so it is
    // pointed at a local string.
    if (!why)
        why = &ignored;
    // Each chroma plane has half the width and half the height, which needs both to be even.
    if (clip.frames.empty() || clip.width % 2 || clip.height % 2)
    {
        *why = "no frames or an odd size";
        return false;
    }
    std::vector<std::string> texts(clip.subtitles.size());
    for (size_t track = 0; track < clip.subtitles.size(); ++track)
        if (!WebVtt(clip.subtitles[track], &texts[track], why))
            return false;
    const std::string video = path + ".yuv";
    const std::string sound = path + ".pcm";
    {
        // The stream lives only in this block, so the file is flushed and closed before ffmpeg
        // reads it.
        std::ofstream out(video, std::ios::binary);
        const int bar = clip.height / 8;
        for (size_t f = 0; f < clip.frames.size(); ++f)
        {
            const CLIPCOLOUR& body = clip.frames[f];
            // The last frame wraps round to the first: of three frames, frame 2 has the colour of
            // frame 0 in its bar.
            const CLIPCOLOUR& top = clip.frames[(f + 1) % clip.frames.size()];
            for (int y = 0; y < clip.height; ++y)
            {
                std::string row(size_t(clip.width), char(y < bar ? top.y : body.y));
                if (clip.textured)
                    for (int x = 0; x < clip.width; ++x)
                    {
                        // Rings drifting with the frame, and a hashed grain: +-40 around the colour.
                        const int ring = int(20.0 * std::sin((x * x + y * y) / 900.0 + double(f) * 0.7));
                        // The top five bits of a 32-bit hash give 0 to 31, so the grain runs from
                        // -16 to 15. It depends only on the position and the frame, so it repeats
                        // exactly from run to run.
                        const int grain = int((uint32_t(x * 73856093u ^ y * 19349663u ^ f * 83492791u) >> 27) & 31) - 16;
                        // The byte is read back as uint8_t because a plain char may be signed and
                        // would make 200 into -56. The clamp keeps the sum from wrapping round
                        // when it is stored as a byte again.
                        row[size_t(x)] = char(std::clamp(int(uint8_t(row[size_t(x)])) + ring + grain, 16, 235));
                    }
                out << row;
            }
            // The whole Cb plane comes before the Cr plane, both after the frame's luma rows, as
            // yuv420p expects.
            for (int plane = 0; plane < 2; ++plane)
                for (int y = 0; y < clip.height / 2; ++y)
                {
                    // The bar is halved like the plane: at height 48 it covers 6 luma rows and 3
                    // chroma rows.
                    const CLIPCOLOUR& c = y < bar / 2 ? top : body;
                    out << std::string(size_t(clip.width / 2), char(plane ? c.cr : c.cb));
                }
        }
    }
    std::vector<std::string> subtitles;
    for (size_t track = 0; track < clip.subtitles.size(); ++track)
    {
        subtitles.push_back(path + ".vtt" + std::to_string(track));
        // The temporary stream closes at the end of this statement, so the file is complete before
        // ffmpeg starts.
        std::ofstream(subtitles.back(), std::ios::binary) << texts[track];
    }
    // Raw video has no header, so the pixel format, size and rate must be given ahead of its -i.
    // The video is input 0.
    std::vector<std::string> arguments = {
        "ffmpeg",    "-y",
        "-loglevel", "error",
        "-f",        "rawvideo",
        "-pix_fmt",  "yuv420p",
        "-s",        std::to_string(clip.width) + "x" + std::to_string(clip.height),
        "-r",        std::to_string(clip.framesPerSecond),
        "-i",        video};
    std::vector<float> tracks;
    // The further tracks are used only when the first tone is set.
    if (clip.toneHz > 0.0f)
    {
        tracks.push_back(clip.toneHz);
        tracks.insert(tracks.end(), clip.moreTracksHz.begin(), clip.moreTracksHz.end());
    }
    std::vector<std::string> sounds;
    for (size_t track = 0; track < tracks.size(); ++track)
    {
        const int rate = 44100;
        // The sound lasts as long as the picture: 50 frames at 25 per second make 2 seconds, or
        // 88200 samples for each channel.
        const double seconds = double(clip.frames.size()) / clip.framesPerSecond;
        sounds.push_back(sound + std::to_string(track));
        std::ofstream out(sounds.back(), std::ios::binary);
        for (long i = 0; i < long(seconds * rate); ++i)
            for (int c = 0; c < clip.soundChannels; ++c)
            {
                // Half of full scale, a peak of about 16384. Every channel gets the same sample,
                // interleaved.
                const auto sample =
                    int16_t(std::lround(0.5 * 32767.0 * std::sin(2.0 * M_PI * tracks[track] * i / rate)));
                out.write(reinterpret_cast<const char*>(&sample), 2);
            }
        // ffmpeg applies input options to the next -i only, so they are repeated for each sound
        // file.
        for (const char* a : {"-f", "s16le", "-ar", "44100", "-ac"})
            arguments.push_back(a);
        arguments.push_back(std::to_string(clip.soundChannels));
        arguments.push_back("-i");
        arguments.push_back(sounds.back());
    }
    for (const std::string& file : subtitles)
        for (const std::string& a : {std::string("-f"), std::string("webvtt"), std::string("-i"), file})
            arguments.push_back(a);
    // Without -map ffmpeg picks at most one stream of each kind, which is enough for a single tone
    // and no subtitles. With two tones and one subtitle track the inputs are 0 to 3; the "<="
    // accounts for the video.
    if (tracks.size() > 1 || !subtitles.empty())
    {
        // Every input in the output, the sound tracks then the subtitle tracks in their order.
        for (size_t input = 0; input <= tracks.size() + subtitles.size(); ++input)
        {
            arguments.push_back("-map");
            arguments.push_back(std::to_string(input));
        }
    }
    if (!tracks.empty())
        for (const char* a : {"-c:a", "libvorbis"})
            arguments.push_back(a);
    // The cues are WebVTT already, so they go into the file without being encoded again.
    if (!subtitles.empty())
        for (const char* a : {"-c:s", "copy"})
            arguments.push_back(a);
    // Bit-exact and on one thread: the same clip gives the same bytes on every run.
    for (const char* a : {"-c:v", "libvpx", "-b:v", "2M", "-qmin", "0", "-qmax", "4", "-g", "5",
                          "-auto-alt-ref", "0", "-threads", "1", "-fflags", "+bitexact", "-flags:v", "+bitexact",
                          "-flags:a", "+bitexact", "-f", "webm"})
        arguments.push_back(a);
    // The output path comes last because the options before it apply to it.
    arguments.push_back(path);
    const bool ok = Run(arguments, why);
    // The result is kept in "ok" so that the intermediate files are removed after a failed run as
    // well.
    std::remove(video.c_str());
    for (const std::string& file : sounds)
        std::remove(file.c_str());
    for (const std::string& file : subtitles)
        std::remove(file.c_str());
    return ok;
}
