#pragma once

// One private scratch folder per benchmark run, removed however the run ends. Made first
// thing in main(), before any thread starts: it becomes $TMPDIR, so every QTemporaryDir of the
// program (and every temporary file of a peer tool it starts) lands inside it. A watcher
// process waits for the benchmark to end (normally, by Ctrl-C, by a signal, even SIGKILL: the
// pipe closes in every case) and then removes the folder.
//
// A driver program given no arguments runs its small default case through runDefaultCase():
// the steps a script would run, on small generated inputs inside the scratch folder.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class BenchScratch {
public:
    // In $TMPDIR, or `fallbackBase` when that is not set.
    explicit BenchScratch(const char* fallbackBase = "/tmp")
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : fallbackBase) + "/tolvane-bench-XXXXXX";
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

    // One step of a default case: the program (this one: "self"; a sibling benchmark in the
    // same folder: its "tolvane_…" name; anything else from $PATH) and its arguments, "{}"
    // standing for the scratch folder and "{self}" for this program (for a step through sh).
    // A step with quiet set has its output dropped.
    struct Step {
        std::vector<std::string> words;
        bool quiet = false;
    };

    // Runs the steps in order, each announced on standard output; stops at the first that fails.
    int runDefaultCase(const std::vector<Step>& steps) const
    {
        std::printf("no arguments: the small default case\n");
        std::fflush(stdout);
        const std::string self = selfPath();
        const std::string folder = self.substr(0, self.rfind('/') + 1);
        for (const Step& step : steps) {
            std::vector<std::string> words;
            for (std::string word : step.words) {
                for (std::size_t at = word.find("{self}"); at != std::string::npos;
                     at = word.find("{self}", at + self.size()))
                    word.replace(at, 6, self);
                for (std::size_t at = word.find("{}"); at != std::string::npos;
                     at = word.find("{}", at + m_path.size()))
                    word.replace(at, 2, m_path);
                words.push_back(word);
            }
            const std::string& program = words.front();
            const std::string file = program == "self"                   ? self
                                     : program.rfind("tolvane_", 0) == 0 ? folder + program
                                                                         : program;
            std::string line = "$";
            for (const std::string& word : words)
                line += " " + word;
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            const pid_t child = ::fork();
            if (child == 0) {
                if (step.quiet) {
                    const int null = ::open("/dev/null", O_WRONLY);
                    if (null >= 0)
                        ::dup2(null, STDOUT_FILENO);
                }
                ::execvp(file.c_str(), argv.data());
                std::perror(file.c_str());
                ::_exit(127);
            }
            int status = 0;
            if (child < 0 || ::waitpid(child, &status, 0) != child)
                return 1;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "step failed: %s\n", line.c_str());
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
            }
        }
        return 0;
    }

private:
    static std::string selfPath()
    {
        std::string path(4096, '\0');
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
        path.resize(length > 0 ? std::size_t(length) : 0);
        return path;
    }

    std::string m_path;
};
