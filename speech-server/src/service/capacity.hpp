#pragma once
// One rule sizes the server from the number of heavy jobs (transcriptions, syntheses) that run at once.
namespace corvina::speech {

struct Capacity {
    // HTTP threads for the requests answered from their head alone (/health, /v1/asr/status, preflights):
    // they never take a request with a body, so light requests never queue behind heavy ones.
    static constexpr int light_threads = 4;
    // Body threads beyond the running and waiting jobs, for the requests that are refused (busy, not
    // allowed, too large) while they read past their bodies.
    static constexpr int refusing_threads = 4;

    int running_jobs;
    int waiting_jobs;
    int body_threads;

    // N jobs run, N more wait for a worker, and each of those 2N holds one body thread while its client
    // waits for the answer; heavy requests beyond 2N are refused at once.
    static constexpr Capacity for_jobs(int jobs) { return {jobs, jobs, 2 * jobs + refusing_threads}; }
};

} // namespace corvina::speech
