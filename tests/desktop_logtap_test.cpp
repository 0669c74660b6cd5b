// The log tap: byte streams cut into lines, and stdout and stderr seen line by line, from
// printf and iostreams and from any thread, while their bytes still reach the terminal as they
// were.
#include "desktop/logtap.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(LineSplitter, CutsWritesIntoLines) {
    struct Case {
        const char *name;
        Lines writes;
        Lines lines;   // handed over by the writes
        Lines flushed; // handed over by a flush after them
        size_t maxLine = kLogLineMax;
    };
    // clang-format off
    const Case cases[] = {
        {"one line",                       {"abc\n"},                     {"abc"},           {}},
        {"a line over several writes",     {"ab", "", "c\nd", "e\n"},     {"abc", "de"},     {}},
        {"several lines in one write",     {"a\nb\n\nc\n"},               {"a", "b", "", "c"}, {}},
        {"CRLF ends a line, a lone CR not", {"a\r\n", "b\r", "\n", "c\rd\n"}, {"a", "b", "c\rd"}, {}},
        {"NUL bytes stay",                 {std::string("a\0b\n", 4)},    {std::string("a\0b", 3)}, {}},
        {"an unfinished line waits",       {"x\nab", "c"},                {"x"},             {"abc"}},
        {"a long line keeps its start",    {"abcdefg\nxy\n"},             {"abcd", "xy"},    {}, 4},
        {"a long line over writes",        {"ab", "cdef", "gh", "\nxy"},  {"abcd"},          {"xy"}, 4},
        {"CRLF at the cut",                {"abcd\r\n", "abc\r\n"},       {"abcd", "abc"},   {}, 4},
        {"a long unfinished line",         {"abcdefgh"},                  {},                {"abcd"}, 4},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineSplitter splitter(c.maxLine);
        Lines lines;
        for (const std::string &w : c.writes)
            splitter.feed(w.data(), w.size(), lines);
        EXPECT_EQ(lines, c.lines);
        lines.clear();
        splitter.flush(lines);
        EXPECT_EQ(lines, c.flushed);
        // A flush leaves nothing behind.
        lines.clear();
        splitter.flush(lines);
        EXPECT_TRUE(lines.empty());
    }
}

std::string readAll(int fd) {
    std::string data;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            data.append(buffer, (size_t)n);
    return data;
}

TEST(LogTap, StreamWritesThroughAndHandsOverItsLines) {
    logTapTake();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    FILE *stream = logTapOpen(pipeFds[1]);
    ASSERT_NE(stream, nullptr);
    std::fprintf(stream, "first %d\n", 1);
    std::fputs("second\r\nthird", stream);
    std::fflush(stream);
    EXPECT_EQ(logTapTake(), (Lines{"first 1", "second"}));
    EXPECT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(logTapTake(), Lines{"third"}); // the unfinished line, when the stream ends
    close(pipeFds[1]);
    EXPECT_EQ(readAll(pipeFds[0]), "first 1\nsecond\r\nthird");
    close(pipeFds[0]);
}

TEST(LogTap, TerminalThatWouldBlockGetsEveryByte) {
    // A full non-blocking pipe makes writes come back short or refused until the reader
    // catches up; the megabyte must come out whole and in order.
    logTapTake();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(fcntl(pipeFds[1], F_SETFL, fcntl(pipeFds[1], F_GETFL) | O_NONBLOCK), 0);
    std::string sent;
    Lines sentLines;
    for (int i = 0; sent.size() < (1u << 20); i++) {
        sentLines.push_back("line " + std::to_string(i) + std::string((size_t)(i % 97), '.'));
        sent += sentLines.back() + "\n";
    }
    std::string received;
    std::thread reader([&] { received = readAll(pipeFds[0]); });
    FILE *stream = logTapOpen(pipeFds[1]);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::fwrite(sent.data(), 1, sent.size(), stream), sent.size());
    EXPECT_EQ(std::fclose(stream), 0);
    close(pipeFds[1]);
    reader.join();
    close(pipeFds[0]);
    EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
    // Nobody took the lines meanwhile: the newest are kept.
    EXPECT_EQ(logTapTake(), Lines(sentLines.end() - kLogQueueMax, sentLines.end()));
}

TEST(LogTap, TerminalThatRefusesLosesNoLine) {
    logTapTake();
    int readOnly = open("/dev/null", O_RDONLY); // every write to it fails
    ASSERT_GE(readOnly, 0);
    FILE *stream = logTapOpen(readOnly);
    ASSERT_NE(stream, nullptr);
    errno = ENOENT;
    EXPECT_GT(std::fprintf(stream, "kept\n"), 0);
    EXPECT_EQ(errno, ENOENT); // a message printed about a failure keeps its errno
    EXPECT_EQ(std::fflush(stream), 0);
    EXPECT_EQ(std::ferror(stream), 0);
    EXPECT_EQ(logTapTake(), Lines{"kept"});
    EXPECT_EQ(std::fclose(stream), 0);
    close(readOnly);
}

// Points descriptors 1 and 2 at files for the test's life, and stops the tap at its end.
class Terminal {
  public:
    explicit Terminal(const support::TempDir &dir) {
        std::cout.flush();
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_ = dup(1);
        savedErr_ = dup(2);
        point(1, dir.file("out"));
        point(2, dir.file("err"));
    }
    ~Terminal() {
        logTapStop();
        std::fflush(stdout);
        dup2(savedOut_, 1);
        dup2(savedErr_, 2);
        close(savedOut_);
        close(savedErr_);
    }

  private:
    static void point(int fd, const std::string &path) {
        int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, fd);
        close(file);
    }
    int savedOut_, savedErr_;
};

TEST(LogTap, SeesStdoutStderrAndIostreamsOfEveryThread) {
    support::TempDir dir;
    FILE *const originalOut = stdout;
    FILE *const originalErr = stderr;
    std::streambuf *const originalCout = std::cout.rdbuf();
    bool restored = false;
    {
        Terminal terminal(dir);
        logTapTake();
        logTapStart();
        logTapStart(); // the second start changes nothing
        std::printf("printf %d\n", 1);
        std::fprintf(stderr, "stderr in ");
        std::fprintf(stderr, "two writes\n");
        std::cout << "cout " << 2 << std::endl;
        std::cout << "cout without a flush\n";
        std::cerr << "cerr\n";
        std::clog << "clog\n";
        std::thread([] { std::printf("from a thread\n"); }).join();
        std::printf("unfinished");
        logTapStop();
        restored =
            stdout == originalOut && stderr == originalErr && std::cout.rdbuf() == originalCout;
        std::printf(" after\n"); // no longer seen
    }
    EXPECT_TRUE(restored);
    EXPECT_EQ(logTapTake(),
              (Lines{"printf 1", "stderr in two writes", "cout 2", "cout without a flush", "cerr",
                     "clog", "from a thread", "unfinished"}));
    EXPECT_EQ(dir.read("out"),
              "printf 1\ncout 2\ncout without a flush\nfrom a thread\nunfinished after\n");
    EXPECT_EQ(dir.read("err"), "stderr in two writes\ncerr\nclog\n");
}

TEST(LogTap, LinesPrintedAsTheProgramEndsReachTheTerminal) {
    // An exit handler registered before the tap runs after the tap's statics would have been
    // destroyed, and exit flushes the tapped streams after that.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, whatever ran before
    EXPECT_EXIT(
        {
            dup2(2, 1); // the death test reads descriptor 2
            std::atexit([] { std::printf("; a handler at exit\n"); });
            logTapStart();
            std::printf("a line\n");
            std::printf("printf left in the buffer, ");
            std::cout << "cout too";
            std::exit(0);
        },
        testing::ExitedWithCode(0), "printf left in the buffer, cout too; a handler at exit");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
