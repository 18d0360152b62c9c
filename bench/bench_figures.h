#pragma once

// What the benchmark programs share beyond their runs: the task count they are
// run with, per-iteration samples kept by name for medians, and one line per
// goal with its verdict.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace velmo::bench {

// Takes --tasks=N out of the arguments (before the benchmark library reads
// them); fallback when it is not given. A count that is not a positive number
// stops the program with a message.
inline int takeTaskCount(int &argc, char **argv, int fallback)
{
    int tasks = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tasks=", 8) == 0) {
            char *end = nullptr;
            const long n = std::strtol(argv[i] + 8, &end, 10);
            if (end == argv[i] + 8 || *end != '\0' || n <= 0 || n > 10'000'000) {
                std::fprintf(stderr, "--tasks wants a positive number of tasks, not \"%s\"\n", argv[i] + 8);
                std::exit(2);
            }
            tasks = static_cast<int>(n);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return tasks;
}

inline double threadCpuNowMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Samples in milliseconds, by name.
class Samples {
public:
    void add(const std::string &name, double ms) { m_samples[name].push_back(ms); }
    std::size_t count(const std::string &name) const
    {
        const auto it = m_samples.find(name);
        return it == m_samples.end() ? 0 : it->second.size();
    }
    double median(const std::string &name) const
    {
        const auto it = m_samples.find(name);
        if (it == m_samples.end() || it->second.empty())
            return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> m_samples;
};

// The fewest samples a median is given from.
inline constexpr std::size_t kFewestSamples = 5;

// "label: median 3.21 ms of 812 (goal < 4 ms)  met"; a figure from too few
// samples is not judged.
inline void printGoal(const Samples &samples, const std::string &name, const char *label, double goalMs)
{
    const std::size_t n = samples.count(name);
    if (n == 0)
        return;
    const double m = samples.median(name);
    const char *verdict = n < kFewestSamples ? "too few samples" : (m < goalMs ? "met" : "MISSED");
    std::printf("  %-44s median %8.3f ms of %5zu  (goal < %g ms)  %s\n", label, m, n, goalMs, verdict);
}

// The same line for a figure without a goal.
inline void printFigure(const Samples &samples, const std::string &name, const char *label)
{
    const std::size_t n = samples.count(name);
    if (n == 0)
        return;
    std::printf("  %-44s median %8.3f ms of %5zu\n", label, samples.median(name), n);
}

} // namespace velmo::bench
