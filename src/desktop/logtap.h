// The log tap: sees every line the program writes to stdout and stderr (printf, fprintf,
// std::cout, std::cerr, std::clog), from any thread, while the bytes still reach the terminal
// unchanged. On the console a text console drew those lines on the screen; the desktop window
// shows the lines it takes from here.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// The longest line handed over: the rest of a longer line is dropped.
constexpr size_t kLogLineMax = 256;
// Lines kept for logTapTake; when nobody takes them the oldest go.
constexpr size_t kLogQueueMax = 64;

// Cuts a byte stream into lines: '\n' ends a line and a '\r' just before it is dropped; a line
// longer than MAXLINE keeps its first MAXLINE bytes.
class LineSplitter {
  public:
    explicit LineSplitter(size_t maxLine = kLogLineMax) : maxLine_(maxLine) {}
    // Appends to LINES each line that the SIZE bytes at DATA finish.
    void feed(const char *data, size_t size, std::vector<std::string> &lines);
    // Appends the unfinished line, if there is one.
    void flush(std::vector<std::string> &lines);

  private:
    void finish(std::vector<std::string> &lines);

    size_t maxLine_;
    std::string held_;
    bool cut_ = false; // held_ reached maxLine_: bytes up to the newline are dropped
};

// Puts tapped streams in place of stdout (line buffered) and stderr (unbuffered), and points
// std::cout, std::cerr and std::clog at them. Call it while no other thread prints; a second
// call does nothing. fileno() of the tapped streams is -1.
void logTapStart();
// Flushes the tapped streams and puts the original ones back; an unfinished line is handed
// over. Lines not yet taken stay for logTapTake. Call it while no other thread prints.
void logTapStop();
// The lines written since the last call, oldest first; a line without its newline is held
// until the newline comes or the tap stops.
std::vector<std::string> logTapTake();
// A stream that writes through to FD (which it leaves open) and hands its lines over like
// stdout under the tap, buffered as BUFFERMODE tells setvbuf; fclose ends it. Null when it
// cannot be made.
FILE *logTapOpen(int fd, int bufferMode = _IOLBF);
