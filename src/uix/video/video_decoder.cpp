/*
 * Opens a local video file or a camera through FFmpeg's libraries, decodes its picture frame by
 * frame and, when a queue is attached, turns the file's sound into that queue's samples. One
 * demuxer feeds both: read_packet parks picture packets in pending and decodes sound packets at
 * once, so decode_next and fill_audio can both drive the reading without losing picture packets.
 * open comes first and set_audio_queue after it, since open drops an earlier queue; decode_next or
 * seek then leaves a frame that convert scales to an image. This state has no lock, so calls on
 * one decoder must not overlap.
 */
#include "uix/video/video_decoder.h"

#include "uix/video/video_audio_queue.h"
#include "uix/video/video_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

namespace velmor::uix {

namespace {

// The containers a local video may be in; anything else (playlists, concatenation lists, raw
// images of other files) is refused before its demuxer runs.
constexpr const char* FORMAT_WHITELIST = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,h264,hevc,mjpeg,flv,mpeg";
// The largest picture side accepted; a header claiming more is broken or hostile.
constexpr int MAX_SIDE = 8192;
// The most picture packets read ahead for the sound.
constexpr size_t MAX_PENDING_PACKETS = 600;
// A sound stream of more channels or a higher rate than this is broken or hostile.
constexpr int MAX_AUDIO_CHANNELS = 64;
constexpr int MAX_AUDIO_RATE = 768000;

// Guards the process-wide camera input; camera_input() returns a copy, so open() uses it without
// holding the lock.
std::mutex camera_input_mutex;
CameraInput& camera_input_ref() {
    static CameraInput input;
    return input;
}

QString av_error_text(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

// Runs once per process, whichever decoder opens first. It also silences FFmpeg's own log, so
// failures show only through the error texts built here.
void register_devices() {
    static std::once_flag once;
    std::call_once(once, [] {
        avdevice_register_all();
        av_log_set_level(AV_LOG_QUIET);
    });
}

}  // namespace

void set_camera_input(CameraInput input) {
    std::lock_guard lock(camera_input_mutex);
    camera_input_ref() = std::move(input);
}

CameraInput camera_input() {
    std::lock_guard lock(camera_input_mutex);
    return camera_input_ref();
}

// Owns the FFmpeg objects of one open source. A null codec means closed, which is what is_open()
// tests.
struct VideoDecoder::Impl {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;  // the last decoded frame
    AVFrame* next = nullptr;   // the frame being decoded
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    int stream = -1;
    double time_base = 0;
    double start = 0;
    double fps = 30;
    bool flushing = false;
    bool have_frame = false;
    // The picture's packets read ahead for the sound; the end of the file was read.
    std::deque<AVPacket*> pending;
    bool demux_end = false;
    // The sound.
    AVCodecContext* audio = nullptr;
    int audio_stream = -1;
    double audio_time_base = 0;
    SwrContext* swr = nullptr;
    AVFrame* audio_frame = nullptr;
    std::shared_ptr<VideoAudioQueue> queue;
    double audio_next = 0;  // position of the sample after the last converted

    ~Impl() { release(); }
    void drop_pending() {
        // The deque owns its packets through raw pointers, so clearing it without this loop would
        // leak them.
        for (AVPacket*& p : pending) av_packet_free(&p);
        pending.clear();
    }
    // Works on a half-opened state too, because these free functions accept null; open() relies on
    // that when it fails midway. Most of them also null the pointer, but sws_freeContext takes it
    // by value, so sws is reset by hand.
    void release() {
        drop_pending();
        demux_end = false;
        swr_free(&swr);
        av_frame_free(&audio_frame);
        avcodec_free_context(&audio);
        audio_stream = -1;
        queue.reset();
        sws_freeContext(sws);
        sws = nullptr;
        av_frame_free(&frame);
        av_frame_free(&next);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&fmt);
        stream = -1;
        flushing = false;
        have_frame = false;
    }
    // The best sound stream, its decoder and its converter to the queue's samples; a file whose
    // sound does not open plays without it.
    void open_audio() {
        const AVCodec* decoder = nullptr;
        // Passing the picture's stream makes FFmpeg prefer sound from the same program, so stream
        // must be set before this runs.
        const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, stream, &decoder, 0);
        if (index < 0 || !decoder) return;
        const AVCodecParameters* par = fmt->streams[index]->codecpar;
        if (par->sample_rate <= 0 || par->sample_rate > MAX_AUDIO_RATE || par->ch_layout.nb_channels <= 0 ||
            par->ch_layout.nb_channels > MAX_AUDIO_CHANNELS)
            return;
        audio = avcodec_alloc_context3(decoder);
        if (!audio || avcodec_parameters_to_context(audio, par) < 0) {
            avcodec_free_context(&audio);
            return;
        }
        audio->thread_count = 1;
        if (avcodec_open2(audio, decoder, nullptr) < 0) {
            avcodec_free_context(&audio);
            return;
        }
        // Set only once the decoder is open. Until then it stays -1, and open() then discards the
        // sound stream like any other unused one.
        audio_stream = index;
        audio_time_base = av_q2d(fmt->streams[index]->time_base);
        audio_frame = av_frame_alloc();
    }
    // A converter for the frame's layout, rate and format (made again when they change).
    bool ensure_swr(const AVFrame* f) {
        // An existing converter is not compared with the frame here; decode_audio frees it first
        // when the rate, format or channel count differs.
        if (swr) return true;
        AVChannelLayout in{};
        // Some streams give a channel count without saying which speaker is which; the default
        // layout for that count stands in, since the converter needs a definite layout to mix down
        // to stereo.
        if (f->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && f->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&in, &f->ch_layout);
        else
            av_channel_layout_default(&in, std::max(1, f->ch_layout.nb_channels));
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        const int err = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, VideoAudioQueue::SAMPLE_RATE, &in,
                                            AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (err < 0 || swr_init(swr) < 0) {
            swr_free(&swr);
            return false;
        }
        // Remembered from the frame, not from the stream header, so that decode_audio compares
        // like with like.
        swr_rate = f->sample_rate;
        swr_format = f->format;
        swr_channels = f->ch_layout.nb_channels;
        return true;
    }
    int swr_rate = 0, swr_format = -1, swr_channels = 0;
    void decode_audio(const AVPacket* packet) {
        if (avcodec_send_packet(audio, packet) < 0) return;  // a broken packet: its sound is skipped
        // One packet may hold several frames, so the decoder is drained before the next packet is
        // sent.
        while (avcodec_receive_frame(audio, audio_frame) == 0) {
            const AVFrame* f = audio_frame;
            if (f->nb_samples > 0 && f->sample_rate > 0 && f->sample_rate <= MAX_AUDIO_RATE) {
                if (swr && (f->sample_rate != swr_rate || f->format != swr_format || f->ch_layout.nb_channels != swr_channels))
                    swr_free(&swr);
                if (ensure_swr(f)) {
                    const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
                    // start belongs to the picture's stream, which puts sound and picture on the
                    // same time axis. A timestamp of 96000 at 1/48000 with start 0.5 gives 1.5 s.
                    // Without a timestamp the sound continues where the last converted block
                    // ended.
                    const double position = ts == AV_NOPTS_VALUE ? audio_next : ts * audio_time_base - start;
                    // An upper bound that includes samples the converter still holds from earlier
                    // input; the buffer is cut to the n frames really written afterwards.
                    const int capacity = swr_get_out_samples(swr, f->nb_samples);
                    if (capacity > 0) {
                        QByteArray pcm(qsizetype(capacity) * VideoAudioQueue::FRAME_BYTES, Qt::Uninitialized);
                        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(pcm.data())};
                        const int n = swr_convert(swr, dst, capacity, const_cast<const uint8_t**>(f->extended_data),
                                                  f->nb_samples);
                        if (n > 0) {
                            pcm.truncate(qsizetype(n) * VideoAudioQueue::FRAME_BYTES);
                            audio_next = position + double(n) / VideoAudioQueue::SAMPLE_RATE;
                            queue->push(position, std::move(pcm));
                        }
                    }
                }
            }
            av_frame_unref(audio_frame);
        }
    }
    // Reads one packet: the picture's waits in pending, the sound's is decoded into the queue.
    // False at the end of the file (or a read error).
    bool read_packet() {
        // A true result means only that a packet was consumed, not that pending grew, so callers
        // check pending themselves. Sound packets read while no queue is attached are dropped
        // undecoded.
        if (demux_end) return false;
        if (av_read_frame(fmt, packet) < 0) {
            demux_end = true;
            return false;
        }
        if (packet->stream_index == stream) {
            AVPacket* kept = av_packet_alloc();
            if (kept) {
                // Moving the reference leaves packet blank, so the unref at the end is harmless
                // for a kept packet and frees the data of the others.
                av_packet_move_ref(kept, packet);
                pending.push_back(kept);
            }
        } else if (packet->stream_index == audio_stream && queue) {
            decode_audio(packet);
        }
        av_packet_unref(packet);
        return true;
    }
    void flush_audio() {
        if (audio) avcodec_flush_buffers(audio);
        // The resampler keeps a few samples between calls; freeing it stops sound from before a
        // seek leaking into the sound after it. The next frame builds a new one.
        swr_free(&swr);
        if (queue) queue->clear();
    }
    DecodedFrame describe() const {
        DecodedFrame out;
        if (!have_frame) return out;
        const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        // Frames stamped before the stream's start are clamped to 0. The index follows from the
        // position rather than from counting, so it stays right after a seek: 2.0 s at 25 fps is
        // frame 50.
        out.position = ts == AV_NOPTS_VALUE ? 0.0 : std::max(0.0, ts * time_base - start);
        out.index = std::llround(out.position * fps);
        out.valid = true;
        return out;
    }
};

VideoDecoder::VideoDecoder() : d(std::make_unique<Impl>()) {}
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::is_open() const { return d->codec != nullptr; }

void VideoDecoder::close() {
    d->release();
    eof_ = false;
    camera_ = false;
}

QString VideoDecoder::open(const QString& source, QSize capture_size) {
    // Closing first means a reused decoder carries nothing over. An empty return value is success;
    // otherwise the text is also kept in error_.
    close();
    error_.clear();
    register_devices();
    if (QString refusal = video_source_refusal(source); !refusal.isEmpty()) return error_ = refusal;
    camera_ = is_camera_source(source);
    const QString path = video_source_path(source);
    if (!camera_ && !QFileInfo(path).isFile()) return error_ = QStringLiteral("Video file not found: %1").arg(path);

    AVDictionary* options = nullptr;
    const AVInputFormat* input = nullptr;
    // Limits FFmpeg to local files, so a container that refers to a network address cannot make it
    // connect.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    QString opened = path;
    if (camera_) {
        const CameraInput camera = camera_input();
        input = av_find_input_format(camera.format.c_str());
        if (!input) return error_ = QStringLiteral("Camera input not available");
        if (camera.map) opened = camera.map(path);
        const QByteArray size = QStringLiteral("%1x%2").arg(capture_size.width()).arg(capture_size.height()).toLatin1();
        av_dict_set(&options, "input_format", "mjpeg", 0);
        av_dict_set(&options, "video_size", size.constData(), 0);
        av_dict_set(&options, "framerate", "30", 0);
        // Trades buffering for delay: a live picture should be shown as soon as it arrives, and
        // damaged packets are dropped.
        av_dict_set(&options, "fflags", "nobuffer+genpts+discardcorrupt", 0);
        av_dict_set(&options, "avioflags", "direct", 0);
        av_dict_set(&options, "flush_packets", "1", 0);
    } else {
        av_dict_set(&options, "format_whitelist", FORMAT_WHITELIST, 0);
        av_dict_set(&options, "fflags", "+genpts", 0);
    }
    const QByteArray local = opened.toUtf8();
    // On failure FFmpeg frees the context itself. Options it did not use remain in the dictionary,
    // so that is freed on both outcomes.
    int err = avformat_open_input(&d->fmt, local.constData(), input, &options);
    av_dict_free(&options);
    if (err < 0) {
        d->fmt = nullptr;
        return error_ = QStringLiteral("Cannot open video %1: %2").arg(QFileInfo(path).fileName(), av_error_text(err));
    }
    if ((err = avformat_find_stream_info(d->fmt, nullptr)) < 0) {
        close();
        return error_ = QStringLiteral("Cannot read video %1: %2").arg(QFileInfo(path).fileName(), av_error_text(err));
    }
    const AVCodec* decoder = nullptr;
    d->stream = av_find_best_stream(d->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (d->stream < 0 || !decoder) {
        close();
        return error_ = QStringLiteral("No playable video stream in %1").arg(QFileInfo(path).fileName());
    }
    AVStream* st = d->fmt->streams[d->stream];
    const AVCodecParameters* par = st->codecpar;
    // Checked before a decoder is created, so an absurd header size does not lead to huge frame
    // buffers.
    if (par->width <= 0 || par->height <= 0 || par->width > MAX_SIDE || par->height > MAX_SIDE) {
        close();
        return error_ = QStringLiteral("Video %1 has no usable picture size").arg(QFileInfo(path).fileName());
    }
    d->codec = avcodec_alloc_context3(decoder);
    if (!d->codec || avcodec_parameters_to_context(d->codec, par) < 0) {
        close();
        return error_ = QStringLiteral("Cannot decode video %1").arg(QFileInfo(path).fileName());
    }
    // One thread: the player's worker is the decoding thread, and a step shows its frame at once.
    d->codec->thread_count = 1;
    d->codec->flags2 |= AV_CODEC_FLAG2_FAST;
    if (camera_) d->codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if ((err = avcodec_open2(d->codec, decoder, nullptr)) < 0) {
        close();
        return error_ = QStringLiteral("Cannot decode video %1: %2").arg(QFileInfo(path).fileName(), av_error_text(err));
    }
    // Must come before the discard loop, which spares the sound stream by its index.
    if (!camera_) d->open_audio();
    for (unsigned i = 0; i < d->fmt->nb_streams; ++i)
        if (int(i) != d->stream && int(i) != d->audio_stream) d->fmt->streams[i]->discard = AVDISCARD_ALL;
    d->time_base = av_q2d(st->time_base);
    // Many files do not begin at timestamp 0; subtracting this makes positions count from the
    // first picture, and seek adds it back.
    d->start = st->start_time != AV_NOPTS_VALUE ? st->start_time * d->time_base : 0.0;
    const AVRational rate = av_guess_frame_rate(d->fmt, st, nullptr);
    d->fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
    // Written as a negation so that NaN also falls back to 30. Later divisions by fps depend on it
    // being positive.
    if (!(d->fps > 0 && d->fps < 1000)) d->fps = 30.0;
    d->frame = av_frame_alloc();
    d->next = av_frame_alloc();
    d->packet = av_packet_alloc();
    return {};
}

double VideoDecoder::duration() const {
    if (!d->fmt || camera_) return 0;
    const AVStream* st = d->fmt->streams[d->stream];
    double seconds = 0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        seconds = st->duration * d->time_base;
    else if (d->fmt->duration != AV_NOPTS_VALUE && d->fmt->duration > 0)
        seconds = d->fmt->duration / double(AV_TIME_BASE);
    // A muxer that gave the last frame no duration ends the stream at that frame's start.
    if (st->nb_frames > 0) seconds = std::max(seconds, st->nb_frames / d->fps);
    return seconds;
}

double VideoDecoder::frame_rate() const { return d->fps; }

bool VideoDecoder::has_audio() const { return d->audio != nullptr; }

void VideoDecoder::set_audio_queue(std::shared_ptr<VideoAudioQueue> queue) {
    // Ignored for a source without sound. close() lets go of the queue, so it has to be set again
    // after each open.
    if (!d->audio) return;
    d->queue = std::move(queue);
}

void VideoDecoder::fill_audio(double seconds) {
    if (!d->queue || !d->fmt) return;
    // Reads on until the queued sound reaches seconds. Picture packets met on the way wait in
    // pending for decode_next; the cap bounds memory when the sound is sparse or ends early, since
    // the target might then never be reached.
    while (!d->demux_end && d->pending.size() < MAX_PENDING_PACKETS) {
        const std::optional<double> end = d->queue->end_position();
        if (end && *end >= seconds) break;
        d->read_packet();
    }
}

QSize VideoDecoder::source_size() const { return d->codec ? QSize(d->codec->width, d->codec->height) : QSize(); }

QString VideoDecoder::pixel_format() const {
    if (!d->codec) return {};
    const char* name = av_get_pix_fmt_name(d->codec->pix_fmt);
    return name ? QString::fromLatin1(name) : QString();
}

// Asks the decoder for a frame first and feeds it only when it reports EAGAIN, because one packet
// may yield no frame or several. An invalid result means the end or an error; eof_ then blocks
// further calls until a seek or open.
DecodedFrame VideoDecoder::decode_next() {
    if (!d->codec || eof_) return {};
    for (;;) {
        int err = avcodec_receive_frame(d->codec, d->next);
        if (err == 0) {
            if (d->next->width <= 0 || d->next->height <= 0) {
                av_frame_unref(d->next);
                continue;
            }
            // Swapping only on success keeps the previous picture in frame, so convert() still has
            // it after the end is reached. The unref releases the older picture, now in next.
            std::swap(d->frame, d->next);
            av_frame_unref(d->next);
            d->have_frame = true;
            return d->describe();
        }
        if (err == AVERROR_EOF) {
            eof_ = true;
            return {};
        }
        if (err != AVERROR(EAGAIN)) {
            error_ = QStringLiteral("Video decoding failed: %1").arg(av_error_text(err));
            eof_ = true;
            return {};
        }
        // No more input can come while draining, so EAGAIN here counts as the end; otherwise the
        // loop would spin.
        if (d->flushing) {
            eof_ = true;
            return {};
        }
        // Needs input: the next packet of the video stream (a broken packet is skipped).
        for (;;) {
            if (d->pending.empty() && !d->read_packet()) {
                d->flushing = true;
                // A null packet starts draining: the decoder then gives out frames it held back
                // for reordering, which would otherwise be lost at the end.
                avcodec_send_packet(d->codec, nullptr);
                break;
            }
            if (d->pending.empty()) continue;  // a packet of the sound
            AVPacket* next = d->pending.front();
            d->pending.pop_front();
            err = avcodec_send_packet(d->codec, next);
            av_packet_free(&next);
            if (err == 0 || err == AVERROR(EAGAIN)) break;
            if (err == AVERROR_EOF) {
                d->flushing = true;
                break;
            }
            // AVERROR_INVALIDDATA and the like: drop the packet, read on.
        }
    }
}

DecodedFrame VideoDecoder::seek(double seconds, bool precise) {
    if (!d->codec || camera_) return {};
    seconds = std::max(0.0, seconds);
    // Back to the stream's own units: 2 s with start 0.5 and a time base of 1/1000 gives 2500.
    const int64_t ts = int64_t((seconds + d->start) / d->time_base);
    // Tries the keyframe at or before the target, then any frame if the index offers no such
    // keyframe. When both fail, the current frame and the read-ahead are left as they were.
    if (av_seek_frame(d->fmt, d->stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(d->fmt, d->stream, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        return {};
    // Everything read or decoded before the jump has to go, or old frames and sound would appear
    // at the new position. The end flags are cleared too, so seeking back from the end works.
    avcodec_flush_buffers(d->codec);
    d->drop_pending();
    d->demux_end = false;
    d->flush_audio();
    d->flushing = false;
    eof_ = false;
    d->have_frame = false;
    // Absorbs timestamp rounding. At 25 fps it is 0.02 s: for a target of 1.0, a frame at 0.96 is
    // passed over and one at 0.99 is taken.
    const double half_frame = 0.5 / d->fps;
    DecodedFrame last;
    for (;;) {
        DecodedFrame f = decode_next();
        if (!f.valid) {
            // Past the last frame: stay on it.
            if (last.valid) d->have_frame = true;
            // eof_ remains set here. If nothing was decoded at all, last is invalid and have_frame
            // stays false, so convert() returns a null image.
            return last;
        }
        last = f;
        // Without precise the first decoded frame is enough, which is quick but may lie well
        // before the target. With it, frames are decoded and skipped up to the target.
        if (!precise || f.position + half_frame >= seconds) return f;
    }
}

// Does not consume the frame, so it can be called again for another size.
QImage VideoDecoder::convert(QSize output) {
    if (!d->have_frame) return {};
    const AVFrame* f = d->frame;
    QSize out(f->width, f->height);
    // Fits the picture inside output and keeps its shape: 1920x1080 into 640x640 gives 640x360. An
    // empty or invalid size means full size.
    if (output.isValid() && !output.isEmpty()) out = QSize(f->width, f->height).scaled(output, Qt::KeepAspectRatio);
    // A very flat or narrow picture can scale to a side of 0, which neither the scaler nor QImage
    // accepts.
    out = out.expandedTo(QSize(1, 1));
    // Reuses the scaler while sizes and format stay the same and replaces it when they change, for
    // instance when the stream switches resolution midway.
    d->sws = sws_getCachedContext(d->sws, f->width, f->height, AVPixelFormat(f->format), out.width(), out.height(),
                                  AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d->sws) return {};
    QImage image(out, QImage::Format_RGBA8888);
    if (image.isNull()) return {};
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    // Rows of a QImage may be padded, so the scaler gets its real row length. It writes straight
    // into the image, which therefore outlives the frame.
    int dst_stride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(d->sws, f->data, f->linesize, 0, f->height, dst, dst_stride);
    return image;
}

}  // namespace velmor::uix
