#pragma once

// How long the UI thread is held per turn of its event loop while some work
// runs: a zero-interval timer ticks once per turn, and the time between two
// ticks is one turn. Both the wall time and the thread's own CPU time are kept:
// on a machine shared with other programs the wall time also holds the time the
// thread waited for a core, which the CPU time leaves out.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace velmo::bench {

struct TurnStats {
    int turns = 0;
    double maxWallMs = 0;
    double maxCpuMs = 0;
    double p99WallMs = 0;
    double p99CpuMs = 0;
    int wallOverFrame = 0; // turns longer than one frame (16 ms) by the clock
    int cpuOverFrame = 0;  // turns that used more than 16 ms of the thread's CPU
};

inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The machine's load average over the last minute, or -1 when unknown.
inline double loadAverage1m()
{
    double load = -1;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}

template<typename Work>
TurnStats measureTurns(Work work)
{
    constexpr double kFrameMs = 16;
    std::vector<double> wall;
    std::vector<double> cpu;
    QElapsedTimer clock;
    double cpuAtTick = 0;
    const auto endTurn = [&] {
        wall.push_back(double(clock.nsecsElapsed()) / 1e6);
        const double now = threadCpuMs();
        cpu.push_back(now - cpuAtTick);
        cpuAtTick = now;
        clock.restart();
    };
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, endTurn);
    clock.start();
    cpuAtTick = threadCpuMs();
    ticker.start();
    work();
    endTurn();

    TurnStats s;
    s.turns = int(wall.size());
    for (std::size_t i = 0; i < wall.size(); ++i) {
        s.wallOverFrame += wall[i] > kFrameMs;
        s.cpuOverFrame += cpu[i] > kFrameMs;
    }
    const auto p99 = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * 99 / 100)];
    };
    s.maxWallMs = wall.empty() ? 0 : *std::max_element(wall.begin(), wall.end());
    s.maxCpuMs = cpu.empty() ? 0 : *std::max_element(cpu.begin(), cpu.end());
    s.p99WallMs = p99(wall);
    s.p99CpuMs = p99(cpu);
    return s;
}

} // namespace velmo::bench
