/*
 * Writes an MP4 whose frames can be told apart by their pixels: each carries its number as five
 * digits and as the grey level of a corner square. write_numbered_clip opens the encoders, writes
 * the header, then paints, encodes and stores frame after frame, with the sound kept alongside.
 * Writer owns the FFmpeg objects, so an early return at any step frees them. The order is fixed:
 * streams and encoders before the header, packets after it, and the trailer once both encoders are
 * emptied.
 */
#include "devservice/video_clip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace velmor::devservice {

namespace {

// Segments a..g of the digits 0-9.
constexpr std::array<unsigned char, 10> SEGMENTS{0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Writes brightness only and clips to the frame's edges; x0 must lie left of the frame's right
// edge. Rows are linesize apart, which can be more than the width.
void fill(AVFrame* f, int x0, int y0, int w, int h, int luma) {
    const int x1 = std::min(f->width, x0 + w), y1 = std::min(f->height, y0 + h);
    for (int y = std::max(0, y0); y < y1; ++y)
        std::fill(f->data[0] + y * f->linesize[0] + std::max(0, x0), f->data[0] + y * f->linesize[0] + x1,
                  uint8_t(luma));
}

// Bits 0 to 5 are the outer bars, clockwise from the top, and bit 6 is the middle one. The digit
// must be 0 to 9, as it indexes the table; it is drawn size wide and twice as high.
void draw_digit(AVFrame* f, int digit, int x, int y, int size) {
    const int t = std::max(2, size / 6), w = size, h = size * 2;
    const unsigned char s = SEGMENTS[size_t(digit)];
    if (s & 0x01) fill(f, x, y, w, t, 235);
    if (s & 0x02) fill(f, x + w - t, y, t, h / 2, 235);
    if (s & 0x04) fill(f, x + w - t, y + h / 2, t, h / 2, 235);
    if (s & 0x08) fill(f, x, y + h - t, w, t, 235);
    if (s & 0x10) fill(f, x, y + h / 2, t, h / 2, 235);
    if (s & 0x20) fill(f, x, y, t, h / 2, 235);
    if (s & 0x40) fill(f, x, y + h / 2 - t / 2, w, t, 235);
}

// Repaints everything, since the caller reuses one frame that may still hold the last picture.
// Later parts cover earlier ones, so the stripe never hides the square or the digits.
void paint_frame(AVFrame* f, long long index, const ClipSpec& spec) {
    // Background: dark, with a stripe moving across once a second.
    fill(f, 0, 0, f->width, f->height, 40);
    const int stripe = std::max(8, f->width / 16);
    // At 640 pixels and 30 frames a second the stripe is 40 wide and goes from 0 at frame 0 to 600
    // at frame 29. The max avoids a division by zero at one frame a second.
    const int x = int((index % spec.fps) * (f->width - stripe) / std::max(1, spec.fps - 1));
    fill(f, x, 0, stripe, f->height, 110);
    // The two colour planes have half the width and height, and 128 means no colour.
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < f->height / 2; ++y)
            std::fill(f->data[p] + y * f->linesize[p], f->data[p] + y * f->linesize[p] + f->width / 2,
                      uint8_t(128));
    fill(f, 0, 0, 64, 64, clip_frame_level(index));
    // The frame number, five digits across the middle.
    const int size = std::max(6, f->width / 12);
    long long n = index;
    const int left = f->width / 2 - (5 * size * 3 / 2) / 2;
    // From the last digit to the first, with leading zeros: 1234 shows as 01234, and past 99999
    // only the last five digits remain.
    for (int i = 4; i >= 0; --i, n /= 10)
        draw_digit(f, int(n % 10), left + i * size * 3 / 2, f->height / 2 - size, size);
}

// Frees whatever was made so far, on success and on every failed step alike; the FFmpeg free
// functions accept members that are still null.
struct Writer {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // The sound, when the clip has one.
    AVCodecContext* audio = nullptr;
    AVFrame* audio_frame = nullptr;
    AVStream* audio_stream = nullptr;
    // Doubles as the timestamp of the next sound frame.
    long long audio_samples = 0;  // samples encoded so far
    ~Writer() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_frame_free(&audio_frame);
        avcodec_free_context(&codec);
        avcodec_free_context(&audio);
        // The file has to be closed while fmt still exists, since its handle is kept there.
        if (fmt && !(fmt->oformat->flags & AVFMT_NOFILE)) avio_closep(&fmt->pb);
        avformat_free_context(fmt);
    }
    // Moves every finished packet from an encoder to the file. Both "needs more input" and "fully
    // flushed" end it with 0, so it serves after each frame and at the end.
    int drain(AVCodecContext* from, AVStream* st) {
        for (;;) {
            const int err = avcodec_receive_packet(from, packet);
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return 0;
            if (err < 0) return err;
            if (packet->duration <= 0) packet->duration = 1;
            // The muxer may choose its own time base when the header is written: frame 30 at 1/30
            // becomes 15360 if the stream counts in 1/15360.
            av_packet_rescale_ts(packet, from->time_base, st->time_base);
            packet->stream_index = st->index;
            // The call takes over the packet's data and leaves it blank for the next round.
            if (const int w = av_interleaved_write_frame(fmt, packet); w < 0) return w;
        }
    }
    int drain(AVStream* st) { return drain(codec, st); }
    // Encodes the sound up to seconds: silence, then the tone from spec.tone_from on.
    int write_audio_until(double seconds, const ClipSpec& spec) {
        const int rate = audio->sample_rate;
        const int frame_size = audio->frame_size > 0 ? audio->frame_size : 1024;
        // Only whole frames that end by the given time are encoded. With 1024 samples at 48000 Hz,
        // the first picture at 30 frames a second (1600 samples) brings one sound frame and the
        // second (3200) two more; a rest shorter than a frame at the clip's end is left out.
        while (audio_samples + frame_size <= std::llround(seconds * rate)) {
            if (const int err = av_frame_make_writable(audio_frame); err < 0) return err;
            audio_frame->nb_samples = frame_size;
            for (int c = 0; c < audio->ch_layout.nb_channels; ++c) {
                auto* out = reinterpret_cast<float*>(audio_frame->data[c]);
                for (int i = 0; i < frame_size; ++i) {
                    // Time comes from the running sample count, so the sine goes on without a jump
                    // from one frame to the next.
                    const double t = double(audio_samples + i) / rate;
                    out[i] = t < spec.tone_from ? 0.0f : float(0.5 * std::sin(2 * M_PI * spec.tone_hz * t));
                }
            }
            audio_frame->pts = audio_samples;
            audio_samples += frame_size;
            if (const int err = avcodec_send_frame(audio, audio_frame); err < 0) return err;
            if (const int err = drain(audio, audio_stream); err < 0) return err;
        }
        return 0;
    }
};

QString error_text(const char* what, int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromUtf8(buf));
}

}  // namespace

// Seven levels a frame, so neighbours differ clearly even after lossy coding. The levels run from
// 16 to 233 and repeat every 32 frames, so the square alone tells a frame only within such a run.
// The index must not be negative.
int clip_frame_level(long long index) { return int(16 + (index * 7) % 224); }

// Returns an empty string on success, otherwise the step that failed; a failure after the file was
// opened can leave an incomplete file behind. codec_name may be null and is set as soon as an
// encoder is found.
QString write_numbered_clip(const QString& path, const ClipSpec& spec, QString* codec_name) {
    // Applies to FFmpeg's logging in the whole process, not just to this call.
    av_log_set_level(AV_LOG_QUIET);
    Writer w;
    const QByteArray file = path.toUtf8();
    int err = avformat_alloc_output_context2(&w.fmt, nullptr, "mp4", file.constData());
    if (err < 0 || !w.fmt) return error_text("no mp4 muxer", err);
    // Takes libx264 if present, then any H.264 encoder, then MPEG-4, so the codec can differ
    // between machines.
    const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder) encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!encoder) encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder) return QStringLiteral("no video encoder");
    if (codec_name) *codec_name = QString::fromLatin1(encoder->name);
    AVStream* st = avformat_new_stream(w.fmt, nullptr);
    w.codec = avcodec_alloc_context3(encoder);
    w.codec->width = spec.width;
    w.codec->height = spec.height;
    // One tick is one frame, which lets the frame index serve as the timestamp.
    w.codec->time_base = AVRational{1, spec.fps};
    w.codec->framerate = AVRational{spec.fps, 1};
    w.codec->gop_size = spec.gop;
    // Without B-frames the packets leave the encoder in display order.
    w.codec->max_b_frames = 0;
    w.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // Widened before multiplying, so that large sizes do not overflow an int; 640 x 360 gives
    // 921600.
    w.codec->bit_rate = int64_t(spec.width) * spec.height * 4;
    // MP4 keeps the codec's parameters in the file header, and the encoder must know this before
    // it is opened.
    if (w.fmt->oformat->flags & AVFMT_GLOBALHEADER) w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (QByteArray(encoder->name) == "libx264") {
        av_opt_set(w.codec->priv_data, "preset", "veryfast", 0);
        av_opt_set(w.codec->priv_data, "tune", "zerolatency", 0);
    }
    if ((err = avcodec_open2(w.codec, encoder, nullptr)) < 0) return error_text("cannot open the encoder", err);
    // Only after opening, since the encoder fills in its header data there.
    avcodec_parameters_from_context(st->codecpar, w.codec);
    st->time_base = w.codec->time_base;
    if (spec.tone_hz > 0) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac) return QStringLiteral("no audio encoder");
        w.audio_stream = avformat_new_stream(w.fmt, nullptr);
        w.audio = avcodec_alloc_context3(aac);
        w.audio->sample_rate = 48000;
        w.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        w.audio->bit_rate = 128000;
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&w.audio->ch_layout, &stereo);
        w.audio->time_base = AVRational{1, w.audio->sample_rate};
        if (w.fmt->oformat->flags & AVFMT_GLOBALHEADER) w.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((err = avcodec_open2(w.audio, aac, nullptr)) < 0) return error_text("cannot open the audio encoder", err);
        avcodec_parameters_from_context(w.audio_stream->codecpar, w.audio);
        w.audio_stream->time_base = w.audio->time_base;
        w.audio_frame = av_frame_alloc();
        w.audio_frame->format = w.audio->sample_fmt;
        // Uses the same fallback of 1024 as write_audio_until, which fills as many samples as are
        // allocated here.
        w.audio_frame->nb_samples = w.audio->frame_size > 0 ? w.audio->frame_size : 1024;
        av_channel_layout_copy(&w.audio_frame->ch_layout, &w.audio->ch_layout);
        w.audio_frame->sample_rate = w.audio->sample_rate;
        if ((err = av_frame_get_buffer(w.audio_frame, 0)) < 0) return error_text("no audio frame buffer", err);
    }
    // Opened only once the encoders are ready, so a missing or refused encoder does not touch the
    // file.
    if ((err = avio_open(&w.fmt->pb, file.constData(), AVIO_FLAG_WRITE)) < 0) return error_text("cannot write", err);
    if ((err = avformat_write_header(w.fmt, nullptr)) < 0) return error_text("cannot write the header", err);
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    w.frame->format = w.codec->pix_fmt;
    w.frame->width = spec.width;
    w.frame->height = spec.height;
    if ((err = av_frame_get_buffer(w.frame, 0)) < 0) return error_text("no frame buffer", err);
    for (int i = 0; i < spec.frames; ++i) {
        // The encoder may still hold the last picture's buffer; this gives the frame a copy of its
        // own in that case, so painting does not alter it.
        if ((err = av_frame_make_writable(w.frame)) < 0) return error_text("frame", err);
        paint_frame(w.frame, i, spec);
        w.frame->pts = i;
        if ((err = avcodec_send_frame(w.codec, w.frame)) < 0) return error_text("cannot encode", err);
        if ((err = w.drain(st)) < 0) return error_text("cannot write a frame", err);
        // The sound is brought up to the end of this picture, so both streams advance together and
        // the muxer has little to hold back for interleaving.
        if (w.audio && (err = w.write_audio_until(double(i + 1) / spec.fps, spec)) < 0)
            return error_text("cannot write the sound", err);
    }
    // A null frame tells the encoder that no more will come; the drain after it collects what it
    // still held.
    avcodec_send_frame(w.codec, nullptr);
    if ((err = w.drain(st)) < 0) return error_text("cannot write a frame", err);
    if (w.audio) {
        avcodec_send_frame(w.audio, nullptr);
        if ((err = w.drain(w.audio, w.audio_stream)) < 0) return error_text("cannot write the sound", err);
    }
    // Writes the index that players need to find the frames, so it comes after the last packet of
    // both streams.
    if ((err = av_write_trailer(w.fmt)) < 0) return error_text("cannot finish", err);
    return {};
}

}  // namespace velmor::devservice
