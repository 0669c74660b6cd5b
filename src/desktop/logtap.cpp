// The log tap: glibc cookie streams take the place of stdout and stderr. Their write function
// passes the bytes on to the original file descriptor and cuts them into lines for the window.
#include "logtap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <iostream>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <streambuf>
#include <unistd.h>

namespace {

// Lines waiting for logTapTake. Never destroyed: at exit the tapped streams are flushed
// after the static destructors have run.
struct TapQueue {
    std::mutex mutex;
    std::deque<std::string> lines;
};

TapQueue &tapQueue() {
    static TapQueue *queue = new TapQueue;
    return *queue;
}

// One tapped stream's cookie. The lock keeps its splitter whole however glibc calls in.
struct TapStream {
    explicit TapStream(int fd) : fd(fd) {}
    int fd;
    std::mutex mutex;
    LineSplitter splitter;
};

void handOver(std::vector<std::string> &lines) {
    if (lines.empty())
        return;
    TapQueue &queue = tapQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    for (std::string &line : lines)
        queue.lines.push_back(std::move(line));
    while (queue.lines.size() > kLogQueueMax)
        queue.lines.pop_front();
}

// Writes all SIZE bytes to FD, through short writes, interruptions and a descriptor that
// would block. Gives up when the descriptor refuses them: the terminal loses them, nothing
// else does.
void writeThrough(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= (size_t)n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready = {fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
                return;
        } else {
            return;
        }
    }
}

// The tapped stream's write: every byte counts as written, even when the terminal refused
// it, so that stdio neither reports an error to the game nor tries again.
ssize_t tapWrite(void *cookie, const char *data, size_t size) {
    TapStream *stream = static_cast<TapStream *>(cookie);
    const int savedErrno = errno; // printing leaves errno as the game set it
    writeThrough(stream->fd, data, size);
    try {
        std::vector<std::string> lines;
        std::lock_guard<std::mutex> lock(stream->mutex);
        stream->splitter.feed(data, size, lines);
        handOver(lines);
    } catch (...) {
        // Out of memory: the lines are lost to the window, not to the terminal.
    }
    errno = savedErrno;
    return (ssize_t)size;
}

int tapClose(void *cookie) {
    TapStream *stream = static_cast<TapStream *>(cookie);
    try {
        std::vector<std::string> lines;
        std::lock_guard<std::mutex> lock(stream->mutex);
        stream->splitter.flush(lines);
        handOver(lines);
    } catch (...) {
    }
    delete stream;
    return 0;
}

// An iostream buffer that hands everything to a stdio stream at once, as libstdc++'s own
// does for std::cout when synchronised with stdio, so iostreams and printf keep their order.
class StdioBuf : public std::streambuf {
  public:
    explicit StdioBuf(FILE *file) : file_(file) {}

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return std::fflush(file_) == 0 ? traits_type::not_eof(c) : traits_type::eof();
        return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char *s, std::streamsize n) override {
        return (std::streamsize)std::fwrite(s, 1, (size_t)n, file_);
    }
    int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

  private:
    FILE *file_;
};

// What the tap replaced, to put back when it stops.
struct TapState {
    bool on = false;
    FILE *originalOut = nullptr;
    FILE *originalErr = nullptr;
    FILE *out = nullptr;
    FILE *err = nullptr;
    // Their cookies, held here too: a sanitizer's stand-in for fopencookie keeps them where
    // the leak checker does not look, and these streams stay open to the end.
    TapStream *outStream = nullptr;
    TapStream *errStream = nullptr;
    std::streambuf *originalCout = nullptr;
    std::streambuf *originalCerr = nullptr;
    std::streambuf *originalClog = nullptr;
    StdioBuf *outBuf = nullptr;
    StdioBuf *errBuf = nullptr;
};

[[maybe_unused]] TapState &tapState() {
    static TapState *state = new TapState; // iostreams may flush through it at exit
    return *state;
}

// A tapped stream for FD and its cookie; a null stream when none can be made.
FILE *openTap(int fd, int bufferMode, TapStream *&stream) {
    stream = fd < 0 ? nullptr : new TapStream(fd);
    if (!stream)
        return nullptr;
    cookie_io_functions_t io = {};
    io.write = tapWrite;
    io.close = tapClose;
    FILE *file = fopencookie(stream, "w", io);
    if (!file) {
        delete stream;
        stream = nullptr;
        return nullptr;
    }
    std::setvbuf(file, nullptr, bufferMode, 0);
    return file;
}

} // namespace

FILE *logTapOpen(int fd, int bufferMode) {
    TapStream *stream;
    return openTap(fd, bufferMode, stream);
}

void logTapStart() {
    TapState &state = tapState();
    if (state.on)
        return;
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    TapStream *outStream, *errStream;
    FILE *out = openTap(fileno(stdout), _IOLBF, outStream);
    FILE *err = openTap(fileno(stderr), _IONBF, errStream);
    if (!out || !err) {
        if (out)
            std::fclose(out);
        if (err)
            std::fclose(err);
        return;
    }
    state.on = true;
    state.originalOut = stdout;
    state.originalErr = stderr;
    state.out = out;
    state.err = err;
    state.outStream = outStream;
    state.errStream = errStream;
    stdout = out;
    stderr = err;
    state.outBuf = new StdioBuf(out);
    state.errBuf = new StdioBuf(err);
    state.originalCout = std::cout.rdbuf(state.outBuf);
    state.originalCerr = std::cerr.rdbuf(state.errBuf);
    state.originalClog = std::clog.rdbuf(state.errBuf);
}

void logTapStop() {
    TapState &state = tapState();
    if (!state.on)
        return;
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::cout.rdbuf(state.originalCout);
    std::cerr.rdbuf(state.originalCerr);
    std::clog.rdbuf(state.originalClog);
    delete state.outBuf;
    delete state.errBuf;
    stdout = state.originalOut;
    stderr = state.originalErr;
    std::fclose(state.out);
    std::fclose(state.err);
    state = TapState();
}

std::vector<std::string> logTapTake() {
    TapQueue &queue = tapQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    std::vector<std::string> lines(std::make_move_iterator(queue.lines.begin()),
                                   std::make_move_iterator(queue.lines.end()));
    queue.lines.clear();
    return lines;
}
