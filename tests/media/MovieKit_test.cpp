// The movie kit over real clips drawn and encoded by the clip writer: the header, the frames handed on in
// time as 4:2:0 planes holding the drawn colours, the end of the clip, subtitle channels with the cue due at
// the kit's clock, cut or damaged files ending in the error status with the kit's message, and the heap's
// budget.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ClipWriter.h"
#include "moviekit/MovieKit.h"

namespace
{
// Shared by the error callback and the tests. SetUp empties it, and a test that opens several
// files empties it again for each, so that an earlier message cannot pass for a new one.
std::vector<std::string> s_errors;
void RecordError(const char* message, ...)
{
    // Only the format text is kept and the variable arguments are dropped, so tests can match just
    // the fixed words of a message.
    s_errors.emplace_back(message);
}

// Reads a host file whole.
class HOSTREADER : public CriMvFileReaderInterface
{
public:
    // The open is finished when this returns, so the first status poll already gives the final
    // answer. m_file is overwritten, so a Close has to come between two Opens.
    void Open(char* path) override
    {
        m_file = std::fopen(path, "rb");
        m_open = m_file ? CRIMV_IO_COMPLETE : CRIMV_IO_ERROR;
    }
    void Close() override
    {
        // The test for null lets Close be called again, or after a failed Open. Once m_file is
        // null, a later Read reports an error.
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
    }
    void Read(unsigned char* buffer, long long size) override
    {
        // A short read near the end of the file, even one of zero bytes, still counts as complete,
        // with the real count in m_readSize. Only a missing file gives -1 and so the error status.
        m_readSize = m_file ? static_cast<long long>(std::fread(buffer, 1, size_t(size), m_file)) : -1;
        m_read = m_readSize < 0 ? CRIMV_IO_ERROR : CRIMV_IO_COMPLETE;
    }
    int GetOpenStatus() override { return m_open; }
    int GetCloseStatus() override { return CRIMV_IO_COMPLETE; }
    int GetReadStatus() override { return m_read; }
    long long GetReadSize() override { return m_readSize; }
    long long Seek(long long offset, SeekOrigin origin) override
    {
        // The origin goes to fseek as a plain number, so the SeekOrigin values have to agree with
        // SEEK_SET, SEEK_CUR and SEEK_END. The result is fseek's own: 0 for success, not the new
        // position.
        return m_file ? std::fseek(m_file, long(offset), int(origin)) : -1;
    }
    long long GetFileSize() override
    {
        if (!m_file)
            return 0;
        // The read position is saved and put back, so asking for the size between two reads does
        // not move the next one.
        const long at = std::ftell(m_file);
        std::fseek(m_file, 0, SEEK_END);
        const long size = std::ftell(m_file);
        std::fseek(m_file, at, SEEK_SET);
        return size;
    }

private:
    FILE* m_file = nullptr;
    int m_open = CRIMV_IO_NONE;
    int m_read = CRIMV_IO_NONE;
    long long m_readSize = 0;
};

// A clock the test sets, in milliseconds.
class TESTTIMER : public CriMvSystemTimerInterface
{
public:
    // Going back to zero here means that a time set before the call is lost.
    void Start() override { m_ms = 0; }
    void Stop() override { m_ms = 0; }
    void Pause(long) override {}
    // The time in seconds is count divided by unit: with m_ms at 150 it is 150 / 1000, or 0.15 s.
    // It moves only when a test writes m_ms.
    void GetTime(unsigned long long& count, unsigned long long& unit) override
    {
        count = m_ms;
        unit = 1000;
    }
    unsigned long long m_ms = 0;
};

// A sound output that hands the kit's samples to the test when it asks.
class TESTSOUND : public CriMvSoundInterface
{
public:
    bool CreateOutput(CriHeap, uint32_t channels, uint32_t) override
    {
        // The channel count decides how many planes Pull hands to the callback. The sample rate is
        // ignored, as nothing is really played.
        m_channels = channels;
        return true;
    }
    void DestroyOutput() override {}
    int GetPcmFormat() override { return 0; }
    void SetCallbackGetFloat32PcmData(void*, void*) override {}
    void SetCallbackGetSint16PcmData(CriMvPcmSint16Callback callback, void* argument) override
    {
        m_callback = callback;
        m_argument = argument;
    }
    void Start() override {}
    void Stop() override {}
    int GetStatus() override { return STATUS_EXEC; }
    void Pause(long) override {}
    // This clock stands at zero however many samples are pulled.
    void GetTime(unsigned long long& count, unsigned long long& unit) override
    {
        count = 0;
        unit = 1000;
    }
    // The first channel of the next `samples` samples.
    std::vector<int16_t> Pull(uint32_t samples)
    {
        // One plane of samples is made for each channel, and the callback fills them through the
        // pointers in buffers. The result is cut to the count the callback reports, so a shortage
        // shows as a shorter vector, and with no callback set it is empty.
        std::vector<std::vector<int16_t>> planes(m_channels, std::vector<int16_t>(samples));
        std::vector<int16_t*> buffers;
        for (auto& plane : planes)
            buffers.push_back(plane.data());
        const uint32_t got = m_callback ? m_callback(m_argument, m_channels, buffers.data(), samples) : 0;
        planes[0].resize(got);
        return planes[0];
    }
    // Starts at one so that Pull has a first plane to return even before an output is created.
    uint32_t m_channels = 1;
    CriMvPcmSint16Callback m_callback = nullptr;
    void* m_argument = nullptr;
};

// One entry for each of the clip's six frames. Neighbours in the list differ by at least 38 in
// each value, far beyond the tolerances of 4 and 6 used below, so a frame handed on too early or
// too late cannot pass for the right one.
const std::vector<CLIPCOLOUR> COLOURS = {{40, 100, 160}, {200, 60, 120}, {120, 200, 80},
                                         {80, 140, 200}, {160, 90, 90},  {100, 128, 128}};
} // namespace

class MovieKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_errors.clear();
        criHeap_Initialize();
        criErr_SetCallback(RecordError);
        m_heap = criHeap_Create(nullptr, 4718592);
        CriMv::ErrorCode error;
        CriMv::Initialize(error);
        // The running test's name is part of the path, so tests run side by side in separate
        // processes do not overwrite each other's clip.
        m_path = ::testing::TempDir() +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "_kit_clip.usm";
        CLIPDESC clip;
        clip.frames = COLOURS;
        std::string why;
        // A failure here skips the test's body, but TearDown still runs.
        ASSERT_TRUE(WriteClip(clip, m_path, &why)) << why;
    }
    void TearDown() override
    {
        CriMv::ErrorCode error;
        CriMv::Finalize(error);
        // Checked after the kit is finalized and before the heap goes: a player that a test did
        // not destroy shows here as used bytes.
        EXPECT_EQ(criHeap_GetUsedSize(m_heap), 0u);
        criHeap_Destroy(m_heap);
        criHeap_Finalize();
        std::remove(m_path.c_str());
    }
    // Runs the kit until the status is one of the two (or 1000 turns), decoding inline.
    int Pump(CriMvEasyPlayer* player, int wanted, int orElse = CriMvEasyPlayer::MVEASY_STATUS_ERROR)
    {
        // The status is read once before the first turn, so a player already in the wanted state
        // is not stepped. After 1000 turns the last status is returned, whatever it is, so callers
        // compare the result. The clock is not moved here.
        CriMv::ErrorCode error;
        int status = player->GetStatus(error);
        for (int turn = 0; turn < 1000 && status != wanted && status != orElse; ++turn)
        {
            player->Update(error);
            player->ExecuteDecode(error);
            status = player->GetStatus(error);
        }
        return status;
    }
    // Returns as soon as decoding of the header is requested, so the caller pumps to WAIT_PREP
    // before asking for movie information. The player lives in m_heap, and the test has to destroy
    // it before TearDown.
    CriMvEasyPlayer* Open(const std::string& path, CriMvSoundInterface* sound = nullptr)
    {
        CriMv::ErrorCode error;
        CriMvEasyPlayer* player = CriMvEasyPlayer::Create(m_heap, &m_reader, &m_timer, sound, error);
        player->SetNumberOfFramePools(4, error);
        player->SetBufferingTime(0.13f, error);
        player->SetFile(path.c_str(), error);
        player->SetMasterTimer(CriMvEasyPlayer::MVEASY_TIMER_AUDIO, error);
        player->DecodeHeader(error);
        return player;
    }

    CriHeap m_heap = nullptr;
    std::string m_path;
    // Players are given pointers to this reader and to the timer, which therefore have to outlive
    // them. Both are shared by the players a test opens, so these are used one after another.
    HOSTREADER m_reader;
    TESTTIMER m_timer;
};

// A heap gives blocks, aligned as asked, while their sizes (with the bookkeeping each takes) fit in it, then
// none; a block given back makes room again. A heap too small for a player refuses the player with the
// kit's error text.
TEST_F(MovieKitTest, AHeapGivesBlocksWithinItsSizeAndRefusesAPlayerItCannotHold)
{
    CriHeap heap = criHeap_Create(nullptr, 4096);
    std::vector<void*> blocks;
    // The count is tested before the allocation, so no block is taken and then lost when the limit
    // of eight ends the loop.
    for (void* block; blocks.size() < 8 && (block = criHeap_AllocFix(heap, 1000, "block", 32)) != nullptr;)
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
        blocks.push_back(block);
    }
    // Four blocks take 4000 of the 4096 bytes and leave 96 for bookkeeping and alignment, so
    // either three or four may fit.
    EXPECT_GE(blocks.size(), 3u);
    EXPECT_LE(blocks.size(), 4u) << "five blocks of 1000 bytes exceed 4096";
    EXPECT_LE(criHeap_GetUsedSize(heap), 4096u);
    EXPECT_EQ(criHeap_AllocFix(heap, 1000, "one more", 32), nullptr);
    criHeap_Free(heap, blocks.back());
    // The new block takes the freed one's place in the list, so the loop below frees each block
    // once.
    blocks.back() = criHeap_AllocFix(heap, 1000, "again", 32);
    EXPECT_NE(blocks.back(), nullptr);
    for (void* block : blocks)
        criHeap_Free(heap, block);
    EXPECT_EQ(criHeap_GetUsedSize(heap), 0u);
    criHeap_Destroy(heap);

    CriHeap tiny = criHeap_Create(nullptr, 16);
    // Set to OK first, so the ERR_NG expected below can only come from Create.
    CriMv::ErrorCode error = CriMv::ERR_OK;
    EXPECT_EQ(CriMvEasyPlayer::Create(tiny, &m_reader, &m_timer, nullptr, error), nullptr);
    EXPECT_EQ(error, CriMv::ERR_NG);
    ASSERT_FALSE(s_errors.empty());
    EXPECT_NE(s_errors.back().find("not enough heap"), std::string::npos) << s_errors.back();
    EXPECT_EQ(criHeap_GetUsedSize(tiny), 0u);
    criHeap_Destroy(tiny);
}

TEST_F(MovieKitTest, TheHeaderGivesSizeRateAndFrameCount)
{
    CriMvEasyPlayer* player = Open(m_path);
    ASSERT_EQ(Pump(player, CriMvEasyPlayer::MVEASY_STATUS_WAIT_PREP),
              CriMvEasyPlayer::MVEASY_STATUS_WAIT_PREP);
    CriMvMovieInfo info;
    CriMv::ErrorCode error;
    ASSERT_EQ(player->GetMovieInfo(info, error), 1);
    EXPECT_EQ(info.width, 64u);
    EXPECT_EQ(info.height, 48u);
    // The rate is in thousandths of a frame per second: 10000 is 10 frames a second, or 100 ms a
    // frame.
    EXPECT_EQ(info.framerate, 10000u);
    EXPECT_EQ(info.total_frames, 6u);
    EXPECT_EQ(info.num_audio, 0u);
    EXPECT_EQ(info.num_subtitle_channels, 0u);
    // Filled with a letter beforehand, so a zero in the first byte proves that the call wrote the
    // terminator.
    unsigned char text[8] = {'x', 'x'};
    player->SetSubtitleChannel(0, error);
    EXPECT_EQ(player->GetSubtitleOnTime(text, sizeof(text), error), 0u);
    EXPECT_EQ(text[0], 0) << "no subtitles: empty text";
    player->Destroy(error);
}

TEST_F(MovieKitTest, FramesComeDueInTimeWithTheDrawnColoursAndTheClipEnds)
{
    CriMvEasyPlayer* player = Open(m_path);
    CriMv::ErrorCode error;
    Pump(player, CriMvEasyPlayer::MVEASY_STATUS_WAIT_PREP);
    player->Prepare(error);
    ASSERT_EQ(Pump(player, CriMvEasyPlayer::MVEASY_STATUS_READY), CriMvEasyPlayer::MVEASY_STATUS_READY);
    player->Start(error);
    ASSERT_EQ(player->GetStatus(error), CriMvEasyPlayer::MVEASY_STATUS_PLAYING);
    for (int frame = 0; frame < 6; ++frame)
    {
        // The middle of the frame's 100 ms: frame 2 is asked for at 250 ms, between its start at
        // 200 and the next at 300.
        m_timer.m_ms = static_cast<unsigned long long>(frame * 100 + 50);
        // Decoded inline: the kit waits for a decoder only when nothing is queued.
        while (player->ExecuteDecode(error))
        {
        }
        CriMvYuvBuffers buffers;
        CriMvFrameInfo info;
        ASSERT_EQ(player->LockFrameOnTimeAsYUVBuffers(buffers, info, error), 1) << frame;
        EXPECT_EQ(info.frame_id, frame);
        EXPECT_EQ(info.time, static_cast<unsigned long long>(frame * 100));
        EXPECT_EQ(buffers.y.pitch, 64u);
        // In 4:2:0 each chroma plane has half the width and height: 64 by 48 becomes 32 by 24, or
        // 768 bytes.
        EXPECT_EQ(buffers.u.bufsize, 32u * 24u);
        // The body's colour in the middle, the next frame's bar at the top.
        const CLIPCOLOUR& body = COLOURS[size_t(frame)];
        const CLIPCOLOUR& bar = COLOURS[size_t(frame + 1) % COLOURS.size()];
        // Row 30, column 32 of the luma plane. The chroma lines below halve both, to row 15,
        // column 16, and so look at the same spot of the picture.
        EXPECT_NEAR(buffers.y.imagebuf[30 * 64 + 32], body.y, 4) << frame;
        EXPECT_NEAR(buffers.u.imagebuf[15 * 32 + 16], body.cb, 4) << frame;
        EXPECT_NEAR(buffers.v.imagebuf[15 * 32 + 16], body.cr, 4) << frame;
        EXPECT_NEAR(buffers.y.imagebuf[1 * 64 + 32], bar.y, 6) << frame;
        EXPECT_EQ(player->LockFrameOnTimeAsYUVBuffers(buffers, info, error), 0) << "one frame due at a time";
        // Open asks for four frame pools and the clip has six frames, so each locked frame has to
        // be given back for the later ones to find room.
        player->UnlockFrame(info, error);
        player->Update(error);
    }
    EXPECT_EQ(player->GetStatus(error), CriMvEasyPlayer::MVEASY_STATUS_PLAYING);
    // Six frames of 100 ms end at 600 ms. The last frame has been taken at 550 ms, yet the status
    // stays PLAYING until the clock gets here.
    m_timer.m_ms = 600;
    EXPECT_EQ(Pump(player, CriMvEasyPlayer::MVEASY_STATUS_PLAYEND), CriMvEasyPlayer::MVEASY_STATUS_PLAYEND);
    player->Destroy(error);
}

TEST_F(MovieKitTest, TheSoundTrackChosenAfterTheHeaderIsTheOneThatPlays)
{
    const float tones[] = {440.0f, 1320.0f, 2200.0f};
    CLIPDESC clip;
    clip.frames = COLOURS;
    // The first tone goes in by itself and the others follow in order, so an index into tones is
    // also the track number.
    clip.toneHz = tones[0];
    clip.moreTracksHz = {tones[1], tones[2]};
    const std::string path = m_path + ".tracks.usm";
    std::string why;
    ASSERT_TRUE(WriteClip(clip, path, &why)) << why;
    for (int track = 0; track < 3; ++track)
    {
        // Declared before the player and alive until after its Destroy, as the player holds a
        // pointer to it. A new one for each track keeps no callback from the last.
        TESTSOUND sound;
        CriMvEasyPlayer* player = Open(path, &sound);
        CriMv::ErrorCode error;
        ASSERT_EQ(Pump(player, CriMvEasyPlayer::MVEASY_STATUS_WAIT_PREP), CriMvEasyPlayer::MVEASY_STATUS_WAIT_PREP);
        CriMvMovieInfo info;
        player->GetMovieInfo(info, error);
        EXPECT_EQ(info.num_audio, 3u);
        // The track is chosen between the header and Prepare, before any sound is decoded for
        // playing.
        player->SetAudioTrack(track, error);
        player->Prepare(error);
        ASSERT_EQ(Pump(player, CriMvEasyPlayer::MVEASY_STATUS_READY), CriMvEasyPlayer::MVEASY_STATUS_READY);
        player->Start(error);
        while (player->ExecuteDecode(error))
        {
        }
        // A tenth of a second from the middle of the clip: a tone of f Hz crosses zero 2f times a second.
        sound.Pull(CriMvEasyPlayer::OUTPUT_RATE / 5);
        // The pull before this one discards the first 0.2 s, so these samples run from 0.2 to 0.3
        // s of the 0.6 s clip.
        const std::vector<int16_t> tenth = sound.Pull(CriMvEasyPlayer::OUTPUT_RATE / 10);
        ASSERT_EQ(tenth.size(), size_t(CriMvEasyPlayer::OUTPUT_RATE / 10)) << track;
        int crossings = 0;
        // A crossing is a change of sign between neighbours, with zero counted as positive: -5, 0,
        // 7 gives one crossing, not two.
        for (size_t i = 1; i < tenth.size(); ++i)
            crossings += (tenth[i - 1] < 0) != (tenth[i] < 0);
        // The expected counts are 88, 264 and 440, so a tolerance of 6 cannot confuse one track
        // with another.
        EXPECT_NEAR(crossings, 2.0f * tones[track] / 10.0f, 6.0f) << "track " << track;
        player->Destroy(error);
    }
    std::remove(path.c_str());
}

TEST_F(MovieKitTest, CutDamagedAndMissingFilesEndInTheErrorStatus)
{
    std::ifstream in(m_path, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string damaged = whole;
    // Only the first 64 bytes are overwritten. The length and the rest of the clip stay as
    // written, so this case differs from the cut one.
    for (size_t i = 0; i < damaged.size() && i < 64; ++i)
        damaged[i] = char(0x5a);
    const std::string bad = ::testing::TempDir() +
                            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                            "_kit_bad.usm";
    for (const std::string& content : {whole.substr(0, 40), damaged, std::string()})
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the player opens it.
        std::ofstream(bad, std::ios::binary) << content;
        s_errors.clear();
        CriMvEasyPlayer* player = Open(bad);
        // Waiting for WAIT_PREP means that a bad file taken as good ends the pump with that status
        // and fails the comparison.
        EXPECT_EQ(Pump(player, CriMvEasyPlayer::MVEASY_STATUS_WAIT_PREP),
                  CriMvEasyPlayer::MVEASY_STATUS_ERROR)
            << content.size();
        EXPECT_FALSE(s_errors.empty());
        CriMv::ErrorCode error;
        player->Destroy(error);
    }
    std::remove(bad.c_str());
    CriMvEasyPlayer* player = Open(::testing::TempDir() + "none.usm");
    EXPECT_EQ(Pump(player, CriMvEasyPlayer::MVEASY_STATUS_WAIT_PREP), CriMvEasyPlayer::MVEASY_STATUS_ERROR);
    CriMv::ErrorCode error;
    player->Destroy(error);
}

namespace
{
// Two subtitle tracks over the six frames (0.6 s): the first with gaps and markup characters, the second with
// two cues due together and text beyond Latin-1.
std::vector<std::vector<CLIPCUE>> SubtitleTracks()
{
    // Each cue is start, end and text, with times in milliseconds. In the second track both cues
    // are due from 300 up to 450 ms.
    return {{{100, 250, "Caf\u00e9 & <cr\u00e8me>"}, {400, 500, "Line one\nLine two"}},
            {{0, 600, "\u00dcber"}, {300, 450, "5 \u20ac"}}};
}

// The kit's text of the cue due at `ms`, read through a buffer of `size` bytes; the bytes past the terminator
// must be left as they were.
std::string SubtitleAt(CriMvEasyPlayer* player, TESTTIMER& timer, unsigned long long ms, uint32_t size = 512)
{
    // Setting the clock is enough, with no Update between, so times can be asked for in any order,
    // backwards too.
    timer.m_ms = ms;
    // One byte more than the kit is told of. With size 5 the buffer has 6 bytes: at most four
    // characters and a terminator may be written, and the last byte must still be 0xee.
    std::vector<unsigned char> buffer(size + 1, 0xee);
    CriMv::ErrorCode error;
    const uint32_t count = player->GetSubtitleOnTime(buffer.data(), size, error);
    EXPECT_LT(count, size);
    EXPECT_EQ(buffer[count], 0) << "terminated";
    EXPECT_EQ(buffer[size], 0xee) << "nothing past the buffer";
    // Built from the count and not from the terminator, so a zero inside the text would show in
    // the comparison.
    return std::string(reinterpret_cast<const char*>(buffer.data()), count);
}
} // namespace

TEST_F(MovieKitTest, TheCueDueOnTheChosenChannelComesAsLatin1AtTheKitsClock)
{
    CLIPDESC clip;
    clip.frames = COLOURS;
    clip.subtitles = SubtitleTracks();
    const std::string path = m_path + ".subtitles.usm";
    std::string why;
    ASSERT_TRUE(WriteClip(clip, path, &why)) << why;
    CriMvEasyPlayer* player = Open(path);
    CriMv::ErrorCode error;
    ASSERT_EQ(Pump(player, CriMvEasyPlayer::MVEASY_STATUS_WAIT_PREP),
              CriMvEasyPlayer::MVEASY_STATUS_WAIT_PREP);
    CriMvMovieInfo info;
    player->GetMovieInfo(info, error);
    EXPECT_EQ(info.num_subtitle_channels, 2u);
    EXPECT_EQ(info.total_frames, 6u);
    player->Prepare(error);
    ASSERT_EQ(Pump(player, CriMvEasyPlayer::MVEASY_STATUS_READY), CriMvEasyPlayer::MVEASY_STATUS_READY);
    player->Start(error);
    // The first track has a cue at 150 ms, so the empty text comes from the missing choice and not
    // from a gap.
    EXPECT_EQ(SubtitleAt(player, m_timer, 150), "") << "no channel chosen yet";

    player->SetSubtitleChannel(0, error);
    const std::string cafe = "Caf\xe9 & <cr\xe8me>";
    // Each edge is tried on both sides: a cue is due at its start time and no longer at its end,
    // so 249 ms still gives the first text and 250 ms gives none.
    const struct
    {
        unsigned long long m_ms;
        std::string m_text;
    } FIRST[] = {{0, ""},
                 {99, ""},
                 {100, cafe},
                 {249, cafe},
                 {250, ""},
                 {399, ""},
                 {400, "Line one\nLine two"},
                 {499, "Line one\nLine two"},
                 {500, ""},
                 {2000, ""}};
    for (const auto& due : FIRST)
        EXPECT_EQ(SubtitleAt(player, m_timer, due.m_ms), due.m_text) << due.m_ms << " ms";

    // The second channel: cues due together a line each, in start order; the euro sign is not Latin-1.
    player->SetSubtitleChannel(1, error);
    // The first letter is made apart because in one literal the b and e after \xdc would be read
    // as more hex digits.
    const std::string uber = std::string(1, char(0xdc)) + "ber";
    EXPECT_EQ(SubtitleAt(player, m_timer, 200), uber);
    // The euro sign takes three bytes in UTF-8 but becomes a single question mark.
    EXPECT_EQ(SubtitleAt(player, m_timer, 350), uber + "\n5 ?");
    EXPECT_EQ(SubtitleAt(player, m_timer, 599), uber);
    EXPECT_EQ(SubtitleAt(player, m_timer, 600), "");
    // One past the last channel, a negative one and a far one. Both tracks have a cue at 200 ms,
    // so the empty text is due to the channel.
    for (int channel : {2, -1, 100})
    {
        player->SetSubtitleChannel(channel, error);
        EXPECT_EQ(SubtitleAt(player, m_timer, 200), "") << "channel " << channel;
    }

    // A small buffer keeps the first characters, a one-byte one only the terminator.
    player->SetSubtitleChannel(0, error);
    // Five bytes hold four characters and the terminator. The accented letter takes one byte in
    // Latin-1, so it still fits.
    EXPECT_EQ(SubtitleAt(player, m_timer, 150, 5), "Caf\xe9");
    EXPECT_EQ(SubtitleAt(player, m_timer, 150, 1), "");
    EXPECT_EQ(player->GetSubtitleOnTime(nullptr, 64, error), 0u);
    player->Destroy(error);
    std::remove(path.c_str());
}

TEST_F(MovieKitTest, CuePayloadsAreReadWithinTheirPacketsAsShownText)
{
    CLIPDESC clip;
    clip.frames = COLOURS;
    // Both texts are 11 bytes long, and so are their replacements below, which keeps every size
    // and offset in the file valid.
    clip.subtitles = {{{100, 300, "Marker text"}, {300, 500, "Tagged word"}}};
    const std::string path = m_path + ".damaged_cue.usm";
    std::string why;
    ASSERT_TRUE(WriteClip(clip, path, &why)) << why;
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The first cue's payload (its length stays): a broken UTF-8 lead, a lone continuation byte, a zero.
    const size_t at = bytes.find("Marker text");
    // Stops the test if the text is not found, since replace would throw on npos.
    ASSERT_NE(at, std::string::npos);
    // The length is given because the string would otherwise end at the zero. It takes the
    // literal's first 11 bytes, up to "tex".
    bytes.replace(at, 11, std::string("M\xe9r\x80ke\0 text", 11));
    // The second's as a WebVTT writer with markup gives it: tags are no text.
    const size_t tagged = bytes.find("Tagged word");
    ASSERT_NE(tagged, std::string::npos);
    bytes.replace(tagged, 11, "<i>Tag</i>!");
    std::ofstream(path, std::ios::binary) << bytes;

    CriMvEasyPlayer* player = Open(path);
    CriMv::ErrorCode error;
    ASSERT_EQ(Pump(player, CriMvEasyPlayer::MVEASY_STATUS_WAIT_PREP),
              CriMvEasyPlayer::MVEASY_STATUS_WAIT_PREP);
    // Here the channel is chosen before Prepare, while the test above chooses it after Start; both
    // have to work.
    player->SetSubtitleChannel(0, error);
    player->Prepare(error);
    ASSERT_EQ(Pump(player, CriMvEasyPlayer::MVEASY_STATUS_READY), CriMvEasyPlayer::MVEASY_STATUS_READY);
    player->Start(error);
    // The byte \xe9 announces a longer sequence, but an r follows. Only the lead becomes a
    // question mark, and the r is kept.
    EXPECT_EQ(SubtitleAt(player, m_timer, 200), "M?r?ke") << "up to the zero, bad bytes as '?'";
    EXPECT_EQ(SubtitleAt(player, m_timer, 400), "Tag!");
    player->Destroy(error);
    std::remove(path.c_str());
}
