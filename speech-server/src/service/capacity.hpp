#pragma once
// One rule sizes the server from the number of heavy jobs (transcriptions, syntheses) that run at once.
namespace corvina::speech {

struct Capacity {
    // HTTP threads kept for light requests (/health, /v1/asr/status, preflights) and for clients still
    // sending a request: heavy requests never hold them, so light ones never queue behind heavy ones.
    static constexpr int light_threads = 8;

    int running_jobs;
    int waiting_jobs;
    int http_threads;

    // N jobs run, N more wait for a worker, and each of those 2N holds one HTTP thread while its client
    // waits for the answer; heavy requests beyond 2N are refused at once.
    static constexpr Capacity for_jobs(int jobs) { return {jobs, jobs, 2 * jobs + light_threads}; }
};

} // namespace corvina::speech
