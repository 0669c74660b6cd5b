/*
 * Checks a run's output files up front, then fills them as the run goes on. A file that open
 * cannot write ends the process with status 2, while a failed screenshot only prints a line. Trace
 * lines go straight to the stream, but call names gather in calls_ until writeKitLog puts them in
 * a file, one to a line.
 */
#include "runoutputs.h"

#include "hostfile.h"
#include "pngfile.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

void RunOutputs::open(const HostOptions &opts) {
    if (!opts.trace.empty()) {
        trace_ = std::fopen(opts.trace.c_str(), "w");
        if (!trace_) {
            std::cerr << "quenora: cannot write trace file '" << hostfile::printable(opts.trace)
                      << "'\n";
            std::exit(2);
        }
    }
    // The input record and the kit call log are written at the end of the run: find out
    // now, not after a long session, that they cannot be.
    if (!opts.audioOut.empty()) {
        std::string error;
        if (!soundFile_.open(opts.audioOut, kitAudioRate(), error)) {
            std::cerr << "quenora: " << error << "\n";
            std::exit(2);
        }
    }
    for (const std::string *path : {&opts.record, &opts.kitLog}) {
        if (path->empty())
            continue;
        // Mode "w" creates the file or empties an old one, so what an earlier run left at this
        // path is gone from here on.
        FILE *f = std::fopen(path->c_str(), "w");
        if (!f) {
            std::cerr << "quenora: cannot write '" << hostfile::printable(*path) << "'\n";
            std::exit(2);
        }
        std::fclose(f);
    }
}

void RunOutputs::traceLine(const std::string &json) {
    if (!trace_)
        return;
    std::fputs(json.c_str(), trace_);
    std::fputc('\n', trace_);
}

void RunOutputs::shoot(const HostOptions &opts, long frame, KitPicture &shown) {
    // The loop goes on after a match, so two screenshots asked for of the same frame are both
    // written.
    for (const auto &s : opts.screenshots) {
        if (s.first != frame)
            continue;
        shown.settle();
        std::string error;
        if (!writePng(s.second, shown.pixels.data(), shown.width, shown.height, error))
            std::cerr << "quenora: " << error << "\n";
    }
}

void RunOutputs::recordCall(const char *name) {
    std::lock_guard<std::mutex> guard(callsLock_);
    calls_.emplace_back(name);
}

void RunOutputs::closeTrace() {
    if (trace_) {
        std::fclose(trace_);
        // With the pointer null, a second closeTrace does nothing and later trace lines are
        // dropped.
        trace_ = nullptr;
    }
}

void RunOutputs::writeKitLog(const std::string &path) const {
    std::ofstream f(path, std::ios::binary);
    for (const auto &c : calls_)
        f << c << "\n";
}
