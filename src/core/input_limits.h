#pragma once
// The limits on input from outside the application (service answers, live frames, files) and
// on what of it reaches the log. Every reader and logger takes its limit from here, so that a
// limit is raised or lowered in one place. Each value is far above what a real input holds and
// far below what would exhaust the stack or the memory of the process.

#include <cstddef>
#include <cstdint>

namespace velmor {

// Deepest nesting of arrays and objects in JSON text: [[1]] nests 2 deep. Real documents (service
// answers, presets, the preference file, live samples) nest under 10 levels. The JSON library
// copies, writes and compares a value recursively, some hundred bytes of stack a level, so 100 KB
// of brackets (50 000 levels) overflow a thread's stack of 8 MiB; 128 levels take a few tens of KB.
inline constexpr int MAX_JSON_DEPTH = 128;

// Largest body of a REST answer, refused from its Content-Length or as its bytes arrive. The
// largest real answers (a page of 100 records with their expansions) are a few MiB; lap data,
// the one large download, is read as a stream and not through this limit.
inline constexpr std::int64_t MAX_REST_BODY_BYTES = 64LL * 1024 * 1024;

// Largest picture the QML engine fetches for a service record (an avatar, a profile or cover
// picture): real ones are some hundred KB; a larger body is aborted from its Content-Length or as
// its bytes arrive. A picture that has not arrived whole within PICTURE_FETCH_TIMEOUT_MS is
// aborted too, so a peer that sends one byte a second holds nothing for long.
inline constexpr std::int64_t MAX_PICTURE_BYTES = 16LL * 1024 * 1024;
inline constexpr int PICTURE_FETCH_TIMEOUT_MS = 30000;

// Largest body of one map tile: a tile is a 256-pixel picture (512 for a "@2x" template), some
// tens of KB as PNG or JPEG; a few MiB hold even an uncompressed one. A longer body is aborted
// from its Content-Length or as its bytes arrive, and a tile that has not arrived whole within
// TILE_FETCH_TIMEOUT_MS is aborted too (the transfer's own time-out counts only silence); either
// counts as a failed tile.
inline constexpr std::int64_t MAX_TILE_BYTES = 4LL * 1024 * 1024;
inline constexpr int TILE_FETCH_TIMEOUT_MS = 30000;

// Longest line (or CSV record, whose quoted fields may span lines) of a log file the converters
// read: the widest real logs (some thousand channels of a data logger) have lines of some
// hundred KB. A longer line is refused with an error naming it before more of it is held.
inline constexpr std::int64_t MAX_LOG_LINE_BYTES = 4LL * 1024 * 1024;

// Pages of one list a catalogue refresh reads (100 records a page): the largest catalogue, the
// service's venues, has some thousand. A list that keeps naming new pages ends there, logged,
// with what its pages held.
inline constexpr int MAX_LIST_PAGES = 1000;

// Largest WebSocket message and frame of the live streams (event bus and Socket.IO). A live
// frame holds one sample of a car (a few KB); the largest, the list of streaming sessions, stays
// under 1 MiB. A larger frame is refused before its payload is read, and the peer's connection is
// closed with the WebSocket status "too much data" (1009); the stream then reconnects as after
// any other drop.
inline constexpr std::int64_t MAX_LIVE_FRAME_BYTES = 8LL * 1024 * 1024;
inline constexpr std::int64_t MAX_LIVE_MESSAGE_BYTES = 8LL * 1024 * 1024;

// Bytes of binary attachments one Socket.IO packet may announce and send, all together: they are
// kept until the last arrives, and a live packet's attachments are no larger than one message.
// A packet beyond is dropped with its remaining attachments.
inline constexpr std::int64_t MAX_LIVE_PACKET_ATTACHMENT_BYTES = MAX_LIVE_MESSAGE_BYTES;

// Largest font file a gauge style may name: real fonts are under a few MiB (a full CJK font some
// 20 MiB); the whole file is read at once.
inline constexpr std::int64_t MAX_FONT_FILE_BYTES = 64LL * 1024 * 1024;

// Bytes a zip archive (a catalogue's default or downloaded archive) may unpack to, all members
// together: the catalogues of tracks and channel mappings hold a few MB of JSON even for every
// venue of the service. An archive stating or unpacking more is refused before it fills the disk.
inline constexpr std::int64_t MAX_ZIP_EXTRACTED_BYTES = 128LL * 1024 * 1024;

// Characters of a message shown to the user (a toast, a dialog's text): a service's error text
// may be of any length, and laying out millions of characters holds the GUI thread; a message
// that needs more than a few lines is cut with an ellipsis (the log keeps its own cut).
inline constexpr std::size_t MAX_SHOWN_TEXT_CHARS = 600;

// Live samples of one form of the live stream handed to the GUI thread and not yet delivered.
// Every sample is delivered, one call each, in order; a car sends 10 to 100 a second and a
// reconnect's backlog a few thousand, so this many waiting (30 s at 100 Hz) means a peer sending
// faster than the dashboard takes them: the socket is then read only as fast as the samples are
// delivered, and the kernel and the peer hold the rest (nothing is dropped, no connection ended).
inline constexpr long long MAX_PENDING_LIVE_SAMPLES = 30000;

// Characters of an outside payload (a frame, an answer body, an alert) shown in one log line:
// enough to recognise the message, not enough to flood the log (see log_payload in log.h).
inline constexpr std::size_t MAX_LOGGED_PAYLOAD_CHARS = 300;

// Longest log record kept or printed; a longer one is cut with a note of its length. Stack
// traces and the longest error texts of our own fit several times over.
inline constexpr std::size_t MAX_LOG_RECORD_BYTES = 16 * 1024;

// Bytes of record text the log ring buffer keeps (besides its record count, 2000 by default):
// 2000 ordinary lines take about 300 KB, so the count governs in normal use and this bound holds
// against a flood of long lines.
inline constexpr std::size_t MAX_LOG_BUFFER_BYTES = 4 * 1024 * 1024;

}  // namespace velmor
