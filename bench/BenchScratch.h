#pragma once

// One private scratch folder per benchmark run, removed however the run ends. Made first
// thing in main(), before any thread starts: it becomes $TMPDIR, so every QTemporaryDir of the
// program (and every temporary file of a peer tool it starts) lands inside it. A watcher
// process waits for the benchmark to end (normally, by Ctrl-C, by a signal, even SIGKILL: the
// pipe closes in every case) and then removes the folder.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

class BenchScratch {
public:
    BenchScratch()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tolvane-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("benchmark scratch folder");
            std::exit(1);
        }
        m_path = pattern;
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            std::perror("benchmark scratch watcher");
            std::exit(1);
        }
        const pid_t watcher = ::fork();
        if (watcher == 0) {
            // The watcher: deaf to the terminal's signals, silent, waiting for the pipe to close.
            ::signal(SIGINT, SIG_IGN);
            ::signal(SIGTERM, SIG_IGN);
            ::signal(SIGHUP, SIG_IGN);
            ::signal(SIGQUIT, SIG_IGN);
            ::close(pipeEnds[1]);
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, STDIN_FILENO);
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            char byte;
            while (::read(pipeEnds[0], &byte, 1) > 0) {
            }
            ::execlp("rm", "rm", "-rf", "--", m_path.c_str(), static_cast<char*>(nullptr));
            ::_exit(1);
        }
        ::close(pipeEnds[0]);
        if (watcher < 0) {
            std::perror("benchmark scratch watcher");
            std::exit(1);
        }
        // Held open for the program's life, never inherited by the peers it starts.
        ::fcntl(pipeEnds[1], F_SETFD, FD_CLOEXEC);
        ::setenv("TMPDIR", m_path.c_str(), 1);
    }
    BenchScratch(const BenchScratch&) = delete;
    BenchScratch& operator=(const BenchScratch&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};
