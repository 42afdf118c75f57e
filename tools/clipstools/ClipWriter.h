// Film clips drawn and synthesised here and encoded with the host's ffmpeg (VP8 video and Vorbis sound in a
// WebM container, whatever the output's name): each frame one solid colour given as Y, Cb and Cr, with a
// bar of the next colour across its top eighth (optionally a moving luma pattern over it), and an optional
// sine tone, and optional subtitle tracks of timed cues (WebVTT).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CLIPCOLOUR
{
    uint8_t y;
    uint8_t cb;
    uint8_t cr;
};

// One cue of a subtitle track: its text shown from startMs up to, not including, endMs. The text is UTF-8,
// one or more lines, shown as it is (no markup: '&', '<' and '>' are written escaped); it holds no empty line
// and no "-->".
struct CLIPCUE
{
    int startMs = 0;
    int endMs = 0;
    std::string text;
};

struct CLIPDESC
{
    int width = 64;
    int height = 48;
    int framesPerSecond = 10;
    // One colour per frame.
    std::vector<CLIPCOLOUR> frames;
    // 0: no sound.
    float toneHz = 0.0f;
    // Further sound tracks after the first, each its own tone (with toneHz set).
    std::vector<float> moreTracksHz;
    int soundChannels = 1;
    // Detail over the colours (a luma pattern that moves from frame to frame), for clips that cost a decoder
    // what pictures do.
    bool textured = false;
    // Subtitle tracks in their order, each its cues (WebVTT in the container, after the sound).
    std::vector<std::vector<CLIPCUE>> subtitles;
};

// Writes the clip to `path`; false (with the reason in *why) when drawing or encoding fails.
bool WriteClip(const CLIPDESC& clip, const std::string& path, std::string* why);
