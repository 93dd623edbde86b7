#pragma once
// Cold figures for the benchmarks: what a player waits for the first time something runs in a
// process (fresh pages from the system, empty caches and pools). The benchmark re-executes itself
// once per sample with `--cold=NAME`; the child runs that one measurement and prints its figures as
// "name value" lines, which the parent collects into medians. Header-only: each bench includes it once.
//
//   bench::ColdRuns cold(argc, argv);                 // in main, before benchmark::Initialize
//   cold.Add("read/sculpted128", [] { return bench::Figures{{"ms", ReadOnceMs()}}; });
//   if (cold.IsChild()) return cold.RunChild();      // the child measures and exits
//   ... warm benchmarks ...
//   cold.Report(7);                                   // 7 fresh processes per figure, medians printed
//
// `--benchmark_filter` picks the cold figures too: only those whose names match it are measured
// (a leading '-' keeps those that do not match, as for the warm benchmarks).
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace bench {

/// Named figures of one cold sample, in the order they are printed.
using Figures = std::vector<std::pair<std::string, double>>;

/// Cores this process may run on (taskset narrows it), which is what parallel work can use.
inline int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

class ColdRuns {
public:
    ColdRuns(int argc, char** argv) {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], "--cold=", 7) == 0)
                child = argv[i] + 7;
            else if (std::strcmp(argv[i], "--no-cold") == 0)
                skip = true;
            else if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0)
                filter = argv[i] + 19;
    }

    /// Registers a measurement; `run` does the work once and returns its figures.
    void Add(std::string name, std::function<Figures()> run) {
        order.push_back(name);
        runs[std::move(name)] = std::move(run);
    }
    /// True in a child started by Report.
    bool IsChild() const { return !child.empty(); }
    /// Runs the child's one measurement and prints it; returns the exit status.
    int RunChild() const {
        auto found = runs.find(child);
        if (found == runs.end()) return 2;
        for (const auto& [name, value] : found->second()) std::printf("%s %.6f\n", name.c_str(), value);
        return 0;
    }
    /// Removes the flags this class reads, so that benchmark::Initialize does not see them.
    static void StripFlags(int& argc, char** argv) {
        int kept = 1;
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], "--cold=", 7) != 0 && std::strcmp(argv[i], "--no-cold") != 0)
                argv[kept++] = argv[i];
        argc = kept;
    }

    /// Medians of every figure, by measurement name and figure name.
    using Medians = std::map<std::string, std::map<std::string, double>>;

    /// Starts `samples` fresh processes per measurement and prints the median of every figure
    /// (skipped with --no-cold); returns the medians printed.
    Medians Report(int samples) const {
        Medians medians;
        std::vector<std::string> picked;
        for (const std::string& name : order)
            if (Picked(name)) picked.push_back(name);
        if (skip || picked.empty()) return medians;
        std::printf("\nCold: each figure is the median of %d fresh processes (first use in the process)\n",
                    samples);
        for (const std::string& name : picked) {
            std::map<std::string, std::vector<double>> values;
            std::vector<std::string> figureOrder;
            for (int s = 0; s < samples; ++s)
                for (const auto& [figure, value] : Sample(name)) {
                    if (!values.count(figure)) figureOrder.push_back(figure);
                    values[figure].push_back(value);
                }
            std::printf("  cold %-44s", name.c_str());
            for (const std::string& figure : figureOrder) {
                auto& v = values[figure];
                std::sort(v.begin(), v.end());
                std::printf("  %s %.3f", figure.c_str(), v[v.size() / 2]);
                medians[name][figure] = v[v.size() / 2];
            }
            std::printf("\n");
        }
        return medians;
    }

private:
    bool Picked(const std::string& name) const {
        if (filter.empty() || filter == "all") return true;
        const bool negated = filter.front() == '-';
        const bool found = std::regex_search(name, std::regex(negated ? filter.substr(1) : filter));
        return found != negated;
    }

    Figures Sample(const std::string& name) const {
        std::string flag = "--cold=" + name;
        char self[] = "/proc/self/exe";
        char* args[] = {self, flag.data(), nullptr};
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        std::string out;
        char buffer[4096];
        for (ssize_t n; spawned == 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
        close(pipeFds[0]);
        if (spawned != 0) return {};
        int status = 0;
        waitpid(pid, &status, 0);
        Figures figures;
        char figure[128];
        double value = 0;
        for (const char* line = out.c_str(); *line;) {
            if (std::sscanf(line, "%127s %lf", figure, &value) == 2) figures.emplace_back(figure, value);
            const char* next = std::strchr(line, '\n');
            if (!next) break;
            line = next + 1;
        }
        return figures;
    }

    std::string child;
    std::string filter;
    bool skip = false;
    std::vector<std::string> order;
    std::map<std::string, std::function<Figures()>> runs;
};

} // namespace bench
