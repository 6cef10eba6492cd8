#pragma once
// The clocks the benchmarks read beside Google Benchmark's own: seconds of
// this thread's CPU, of the whole process's CPU, and of the wall.
#include <ctime>

namespace nuv::bench {

inline double segundos(clockid_t reloj)
{
    timespec t{};
    clock_gettime(reloj, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
inline double cpuHilo() { return segundos(CLOCK_THREAD_CPUTIME_ID); }
inline double cpuProceso() { return segundos(CLOCK_PROCESS_CPUTIME_ID); }
inline double pared() { return segundos(CLOCK_MONOTONIC); }

} // namespace nuv::bench
